#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/store/core_value.hpp"

namespace kavo::model {

// The converter kinds the editor offers, by index.
enum class DataConverterType : uint8_t {
    rounder,
    operation,
    group,
    trigger,
    rangeMapper,
    stringPad,
    stringTrim,
    convertToString,
    removeZeros,
    interpolator,
    colorInterpolator,
    boolNegate,
    formula,
    numberToList,
    listToLength,
    convertToNumber,
};
inline constexpr int dataConverterTypeCount = 16;

const char* dataConverterTypeName(DataConverterType type);
// The class made for the kind.
int64_t dataConverterTypeKey(DataConverterType type);
// "Round Number".
const char* dataConverterDefaultName(DataConverterType type);
// "Round".
const char* popupName(DataConverterType type);
// "DataConverterType.rounder".
std::string toString(DataConverterType type);

// The conversions the editor attaches by itself to new binds of some keys.
enum class SystemDataConverters : uint8_t { degsToRads, normalize, percentToByte, enumToUint };

const char* systemDataConverterName(SystemDataConverters converter);
// "SystemDataConverters.normalize".
std::string toString(SystemDataConverters converter);
// The system conversion a new context bind of the key receives, if any.
std::optional<SystemDataConverters> systemConverterForKey(core::PropertyKey propertyKey);

}  // namespace kavo::model
