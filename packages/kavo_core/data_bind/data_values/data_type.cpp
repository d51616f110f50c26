#include "kavo_core/data_bind/data_values/data_type.hpp"

#include <cctype>

namespace kavo::model {

const char* dataTypeName(DataType type) {
    switch (type) {
        case DataType::none: return "none";
        case DataType::string: return "string";
        case DataType::number: return "number";
        case DataType::boolean: return "boolean";
        case DataType::color: return "color";
        case DataType::list: return "list";
        case DataType::enumType: return "enumType";
        case DataType::trigger: return "trigger";
        case DataType::integer: return "integer";
        case DataType::attributeListIndex: return "attributeListIndex";
        case DataType::assetImage: return "assetImage";
        case DataType::assetFont: return "assetFont";
        case DataType::assetBlob: return "assetBlob";
        case DataType::artboard: return "artboard";
        case DataType::viewModel: return "viewModel";
        case DataType::input: return "input";
        case DataType::any: return "any";
    }
    return "none";
}

std::string dataTypeLabel(DataType type) {
    switch (type) {
        case DataType::none: return "Undefined";
        case DataType::enumType: return "Enum";
        case DataType::attributeListIndex: return "List Index";
        default: break;
    }
    std::string label = dataTypeName(type);
    label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    return label;
}

std::string toString(DataType type) { return std::string("DataType.") + dataTypeName(type); }

}  // namespace kavo::model
