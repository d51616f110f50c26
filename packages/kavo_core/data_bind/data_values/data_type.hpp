#pragma once

#include <cstdint>
#include <string>

namespace kavo::model {

// The type of a value moving along a data bind. Binds and context values
// switch on the index, so the order is fixed.
enum class DataType : uint8_t {
    none,
    string,
    number,
    boolean,
    color,
    list,
    enumType,
    trigger,
    integer,
    attributeListIndex,
    assetImage,
    assetFont,
    assetBlob,
    artboard,
    viewModel,
    input,
    any,
};

inline constexpr int dataTypeCount = 17;

// The member's name ("assetImage").
const char* dataTypeName(DataType type);
// What menus and messages show ("AssetImage", "List Index").
std::string dataTypeLabel(DataType type);
// "DataType.assetImage".
std::string toString(DataType type);

}  // namespace kavo::model
