#include "kavo_core/data_convert/data_converter_type.hpp"

#include <array>

namespace kavo::model {

namespace {

struct ConverterTypeRow {
    const char* name;
    int64_t typeKey;
    const char* defaultName;
    const char* popupName;
};

constexpr std::array<ConverterTypeRow, dataConverterTypeCount> converterTypeRows{{
    {"rounder", 489, "Round Number", "Round"},
    {"operation", 500, "Calculate", "Calculate"},
    {"group", 499, "Converter Group", "Group"},
    {"trigger", 504, "Trigger", "Trigger"},
    {"rangeMapper", 519, "Range Map", "Range Map"},
    {"stringPad", 530, "Pad String", "Pad"},
    {"stringTrim", 532, "Trim String", "Trim"},
    {"convertToString", 490, "Convert to String", "Convert to String"},
    {"removeZeros", 531, "Remove Trailing Zeroes", "Remove Trailing Zeroes"},
    {"interpolator", 534, "Interpolator", "Interpolator"},
    {"colorInterpolator", 534, "Interpolator", "Interpolator"},
    {"boolNegate", 535, "Toggle", "Toggle"},
    {"formula", 536, "Formula", "Formula"},
    {"numberToList", 568, "Number to List", "Number to List"},
    {"listToLength", 591, "List to Length", "List to Length"},
    {"convertToNumber", 617, "Convert to Number", "Convert to Number"},
}};

const ConverterTypeRow& converterTypeRow(DataConverterType type) {
    return converterTypeRows[static_cast<std::size_t>(type)];
}

constexpr std::array<const char*, 4> systemConverterNames{"degsToRads", "normalize",
                                                          "percentToByte", "enumToUint"};

struct SystemKeyRow {
    core::PropertyKey key;
    SystemDataConverters converter;
};

constexpr SystemKeyRow systemKeyRows[] = {
    {761, SystemDataConverters::normalize},     {762, SystemDataConverters::normalize},
    {16, SystemDataConverters::normalize},      {17, SystemDataConverters::normalize},
    {114, SystemDataConverters::normalize},     {115, SystemDataConverters::normalize},
    {172, SystemDataConverters::normalize},     {123, SystemDataConverters::normalize},
    {124, SystemDataConverters::normalize},     {363, SystemDataConverters::normalize},
    {372, SystemDataConverters::normalize},     {373, SystemDataConverters::normalize},
    {15, SystemDataConverters::degsToRads},     {79, SystemDataConverters::degsToRads},
    {450, SystemDataConverters::percentToByte}, {452, SystemDataConverters::percentToByte},
    {218, SystemDataConverters::percentToByte}, {281, SystemDataConverters::enumToUint},
    {685, SystemDataConverters::enumToUint},    {222, SystemDataConverters::enumToUint},
    {1094, SystemDataConverters::enumToUint},   {683, SystemDataConverters::enumToUint},
    {446, SystemDataConverters::enumToUint},    {284, SystemDataConverters::enumToUint},
    {287, SystemDataConverters::enumToUint},    {1027, SystemDataConverters::enumToUint},
    {1028, SystemDataConverters::enumToUint},   {598, SystemDataConverters::enumToUint},
    {604, SystemDataConverters::enumToUint},    {599, SystemDataConverters::enumToUint},
    {632, SystemDataConverters::enumToUint},    {597, SystemDataConverters::enumToUint},
    {621, SystemDataConverters::enumToUint},    {622, SystemDataConverters::enumToUint},
    {624, SystemDataConverters::enumToUint},    {623, SystemDataConverters::enumToUint},
    {596, SystemDataConverters::enumToUint},    {655, SystemDataConverters::enumToUint},
    {656, SystemDataConverters::enumToUint},    {722, SystemDataConverters::enumToUint},
    {998, SystemDataConverters::enumToUint},    {470, SystemDataConverters::enumToUint},
};
static_assert(std::size(systemKeyRows) == 42);

}  // namespace

const char* dataConverterTypeName(DataConverterType type) { return converterTypeRow(type).name; }
int64_t dataConverterTypeKey(DataConverterType type) { return converterTypeRow(type).typeKey; }
const char* dataConverterDefaultName(DataConverterType type) {
    return converterTypeRow(type).defaultName;
}
const char* popupName(DataConverterType type) { return converterTypeRow(type).popupName; }
std::string toString(DataConverterType type) {
    return std::string("DataConverterType.") + dataConverterTypeName(type);
}

const char* systemDataConverterName(SystemDataConverters converter) {
    return systemConverterNames[static_cast<std::size_t>(converter)];
}
std::string toString(SystemDataConverters converter) {
    return std::string("SystemDataConverters.") + systemDataConverterName(converter);
}

std::optional<SystemDataConverters> systemConverterForKey(core::PropertyKey propertyKey) {
    for (const auto& row : systemKeyRows) {
        if (row.key == propertyKey) return row.converter;
    }
    return std::nullopt;
}

}  // namespace kavo::model
