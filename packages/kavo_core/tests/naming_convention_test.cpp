#include <gtest/gtest.h>

#include <memory>

#include "kavo_core/viewmodel/data_enum_custom.hpp"
#include "kavo_core/generated/view_model_property_number.hpp"
#include "kavo_core/generated/view_model_property_symbol_list_index.hpp"
#include "kavo_core/viewmodel/identifier_validator.hpp"
#include "kavo_core/viewmodel/naming_convention.hpp"
#include "kavo_core/viewmodel/view_model.hpp"

namespace kavo::model {
namespace {

using NC = NamingConvention;
using VT = ValidationType;
using VR = ValidationResult;

TEST(NamingConventionTest, SplitsWords) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(naming::splitWords("numberProperty"), (Words{"number", "Property"}));
    EXPECT_EQ(naming::splitWords("URLValue"), (Words{"URL", "Value"}));
    EXPECT_EQ(naming::splitWords("ViewModel1"), (Words{"View", "Model1"}));
    EXPECT_EQ(naming::splitWords("my-enum value"), (Words{"my", "enum", "value"}));
}

TEST(NamingConventionTest, FormatsUnderEachConvention) {
    struct Row {
        NC convention;
        std::vector<std::string> parts;
        const char* expected;
    };
    const Row rows[] = {
        {NC::camelCase, {"numberProperty"}, "numberProperty"},
        {NC::pascalCase, {"numberProperty"}, "NumberProperty"},
        {NC::snakeCase, {"numberProperty"}, "number_property"},
        {NC::kebabCase, {"numberProperty"}, "number-property"},
        {NC::none, {"URLValue"}, "urlValue"},
        {NC::snakeCase, {"propertyOf", "ViewModel1"}, "property_of_view_model1"},
        {NC::pascalCase, {}, ""},
        {NC::camelCase, {"__ -"}, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(naming::format(row.convention, row.parts), row.expected) << row.expected;
}

TEST(NamingConventionTest, KeysAndMatching) {
    EXPECT_EQ(naming::fromKeyOrNull("snakeCase"), NC::snakeCase);
    EXPECT_EQ(naming::fromKeyOrNull("PascalCase"), std::nullopt);
    EXPECT_TRUE(naming::matches(NC::camelCase, "_privateName"));
    EXPECT_FALSE(naming::matches(NC::camelCase, "__"));
    EXPECT_TRUE(naming::matches(NC::none, "any thing"));
    EXPECT_TRUE(naming::matches(NC::kebabCase, "my-name2"));
    EXPECT_FALSE(naming::matches(NC::snakeCase, "my__name"));
}

TEST(IdentifierValidatorTest, RatesNames) {
    struct Row {
        const char* name;
        NC convention;
        ValidationResponse expected;
    };
    const auto warn = [](VT type, const char* name, std::optional<NC> convention = std::nullopt) {
        return ValidationResponse{VR::warning, type, std::string(name), convention};
    };
    const auto bad = [](VT type, const char* name) {
        return ValidationResponse{VR::invalid, type, std::string(name), std::nullopt};
    };
    const Row rows[] = {
        {"", NC::none, {VR::invalid, VT::emptyName, {}, {}}},
        {"2d", NC::none, bad(VT::startsWithNumber, "2d")},
        {"end", NC::camelCase, bad(VT::reservedKeyword, "end")},
        {"End", NC::pascalCase, identifier_validator::validResponse},
        {"_privateName", NC::camelCase, identifier_validator::validResponse},
        {"__", NC::camelCase, warn(VT::propertyNamingConvention, "__", NC::camelCase)},
        {"my_value", NC::camelCase, warn(VT::propertyNamingConvention, "my_value", NC::camelCase)},
        {"my_value", NC::none, identifier_validator::validResponse},
        {"my value", NC::camelCase, warn(VT::invalidCharacters, "my value")},
        {"my-value", NC::none, warn(VT::invalidCharacters, "my-value")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(identifier_validator::rate(row.name, row.convention, VT::propertyNamingConvention),
                  row.expected)
            << row.name;
}

TEST(IdentifierValidatorTest, WordsInvalidCharactersByTheFirstProblem) {
    const auto key = [](const char* name) {
        return identifier_validator::messageKey(
            identifier_validator::rate(name, NC::camelCase, VT::propertyNamingConvention));
    };
    EXPECT_EQ(key("a b-c"), "validation_invalid_characters_space");
    EXPECT_EQ(key("a-b"), "validation_invalid_characters_hyphen");
    EXPECT_EQ(key("a$"), "validation_invalid_characters_other");
    EXPECT_EQ(key("myName"), "");
}

TEST(IdentifierValidatorTest, EntryPointsPickConventionAndDuplicates) {
    ViewModel viewModel;
    viewModel.setName("my_model");
    ViewModelPropertyNumber property;
    property.setName("Count");
    ViewModelPropertySymbolListIndex listIndex;
    listIndex.setName("not valid!");
    DataEnumCustom dataEnum;
    dataEnum.setName("mood");

    EXPECT_EQ(identifier_validator::of(viewModel).type, VT::viewModelNamingConvention);
    EXPECT_EQ(identifier_validator::of(property).type, VT::propertyNamingConvention);
    EXPECT_EQ(identifier_validator::of(listIndex), identifier_validator::validResponse);
    EXPECT_EQ(identifier_validator::ofEnum(dataEnum, {}).type, VT::enumNamingConvention);

    const auto always = [](const std::string&) { return true; };
    const auto never = [](const std::string&) { return false; };
    const auto propertyTaken = [](const core::Id&, const std::string&) { return true; };
    EXPECT_EQ(identifier_validator::ofWithDuplicateCheck(viewModel, {}, always).type,
              VT::duplicateName);
    EXPECT_EQ(identifier_validator::ofWithDuplicateCheck(property, {}, never, propertyTaken).type,
              VT::duplicatePropertyName);
    EXPECT_THROW(identifier_validator::ofWithDuplicateCheck(property, {}, never),
                 std::invalid_argument);
    EXPECT_EQ(identifier_validator::ofEnumWithDuplicateCheck(dataEnum, {}, always).type,
              VT::duplicateName);
}

}  // namespace
}  // namespace kavo::model
