#include "kavo_core/viewmodel/identifier_validator.hpp"

#include <QRegularExpression>
#include <QString>
#include <array>
#include <cctype>
#include <stdexcept>

#include "kavo_core/viewmodel/data_enum_custom.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/generated/view_model_property_symbol_list_index.hpp"

namespace kavo::model::identifier_validator {

namespace {

constexpr std::array<std::string_view, 24> luauKeywords{
    "and",   "break", "do",    "else",  "elseif", "end",    "false", "for",
    "function", "goto", "if",  "in",    "local",  "nil",    "not",   "or",
    "repeat", "return", "then", "true", "until",  "while",  "type",  "typeof"};

bool isPlainIdentifier(std::string_view name) {
    static const QRegularExpression identifier(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    return identifier.match(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
        .hasMatch();
}

ValidationResponse invalidNamed(ValidationType type, std::string_view name) {
    return {ValidationResult::invalid, type, std::string(name), std::nullopt};
}

}  // namespace

bool isReservedKeyword(std::string_view text) {
    for (auto keyword : luauKeywords)
        if (keyword == text) return true;
    return false;
}

ValidationResponse rate(std::string_view name, NamingConvention convention, ValidationType mismatch) {
    if (name.empty()) return {ValidationResult::invalid, ValidationType::emptyName, {}, {}};
    if (name[0] >= '0' && name[0] <= '9') return invalidNamed(ValidationType::startsWithNumber, name);
    if (isReservedKeyword(name)) return invalidNamed(ValidationType::reservedKeyword, name);
    if (convention != NamingConvention::none && naming::matches(convention, name))
        return validResponse;
    if (isPlainIdentifier(name)) {
        if (convention == NamingConvention::none) return validResponse;
        return {ValidationResult::warning, mismatch, std::string(name), convention};
    }
    return {ValidationResult::warning, ValidationType::invalidCharacters, std::string(name), {}};
}

ValidationResponse of(const core::Core& component, const ViewModelNamingConventions& conventions) {
    if (dynamic_cast<const ViewModelPropertySymbolListIndex*>(&component) != nullptr)
        return validResponse;
    if (const auto* viewModel = dynamic_cast<const ViewModel*>(&component))
        return rate(viewModel->name(), conventions.viewModel,
                    ValidationType::viewModelNamingConvention);
    if (const auto* property = dynamic_cast<const ViewModelProperty*>(&component))
        return rate(property->name(), conventions.property, ValidationType::propertyNamingConvention);
    const auto* named = dynamic_cast<const ViewModelComponent*>(&component);
    return rate(named != nullptr ? named->name() : std::string(), NamingConvention::none,
                ValidationType::none);
}

ValidationResponse ofEnum(const DataEnumCustom& dataEnum, const ViewModelNamingConventions& conventions) {
    return rate(dataEnum.name(), conventions.viewModel, ValidationType::enumNamingConvention);
}

ValidationResponse ofWithDuplicateCheck(const core::Core& component,
                                        const ViewModelNamingConventions& conventions,
                                        const IsDuplicateName& isDuplicateName,
                                        const IsDuplicateProperty& isDuplicateProperty) {
    if (const auto* viewModel = dynamic_cast<const ViewModel*>(&component)) {
        if (isDuplicateName(viewModel->name()))
            return invalidNamed(ValidationType::duplicateName, viewModel->name());
    } else if (const auto* property = dynamic_cast<const ViewModelProperty*>(&component)) {
        if (!isDuplicateProperty)
            throw std::invalid_argument("a property's rating needs its duplicate test");
        if (isDuplicateProperty(property->viewModelId(), property->name()))
            return invalidNamed(ValidationType::duplicatePropertyName, property->name());
    }
    return of(component, conventions);
}

ValidationResponse ofEnumWithDuplicateCheck(const DataEnumCustom& dataEnum,
                                            const ViewModelNamingConventions& conventions,
                                            const IsDuplicateName& isDuplicateName) {
    if (isDuplicateName(dataEnum.name()))
        return invalidNamed(ValidationType::duplicateName, dataEnum.name());
    return ofEnum(dataEnum, conventions);
}

std::string messageKey(const ValidationResponse& response) {
    if (response.result == ValidationResult::valid) return {};
    const std::string name = response.name.value_or(std::string());
    switch (response.type) {
        case ValidationType::none: return {};
        case ValidationType::invalidCharacters:
            if (name.find(' ') != std::string::npos) return "validation_invalid_characters_space";
            if (name.find('-') != std::string::npos) return "validation_invalid_characters_hyphen";
            for (char c : name)
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
                    return "validation_invalid_characters_other";
            return "validation_invalid_characters";
        case ValidationType::emptyName: return "validation_empty_name";
        case ValidationType::startsWithNumber: return "validation_starts_with_number";
        case ValidationType::reservedKeyword: return "validation_reserved_keyword";
        case ValidationType::viewModelNamingConvention: return "validation_viewmodel_naming_convention";
        case ValidationType::propertyNamingConvention: return "validation_property_naming_convention";
        case ValidationType::enumNamingConvention: return "validation_enum_naming_convention";
        case ValidationType::duplicateName: return "validation_duplicate_name";
        case ValidationType::duplicatePropertyName: return "validation_duplicate_property_name";
    }
    return {};
}

}  // namespace kavo::model::identifier_validator
