#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/id.hpp"
#include "kavo_core/viewmodel/naming_convention.hpp"

namespace kavo::core {
class Core;
}

namespace kavo::model {

class DataEnumCustom;

enum class ValidationResult { valid, warning, invalid };

enum class ValidationType {
    none,
    emptyName,
    startsWithNumber,
    invalidCharacters,
    reservedKeyword,
    viewModelNamingConvention,
    propertyNamingConvention,
    enumNamingConvention,
    duplicateName,
    duplicatePropertyName,
};

struct ValidationResponse {
    ValidationResult result = ValidationResult::valid;
    ValidationType type = ValidationType::none;
    std::optional<std::string> name;
    std::optional<NamingConvention> convention;
    bool operator==(const ValidationResponse&) const = default;
};

// Rates the names scripts and relative paths reach data items by.
namespace identifier_validator {

inline const ValidationResponse validResponse{};

using IsDuplicateName = std::function<bool(const std::string& name)>;
using IsDuplicateProperty = std::function<bool(const core::Id& viewModelId, const std::string&)>;

bool isReservedKeyword(std::string_view text);
// The core rule: `mismatch` is the type reported for an identifier that does
// not follow `convention`.
ValidationResponse rate(std::string_view name, NamingConvention convention, ValidationType mismatch);
ValidationResponse of(const core::Core& component, const ViewModelNamingConventions& conventions = {});
ValidationResponse ofEnum(const DataEnumCustom& dataEnum, const ViewModelNamingConventions& conventions);
// `isDuplicateProperty` must be given for a property.
ValidationResponse ofWithDuplicateCheck(const core::Core& component,
                                        const ViewModelNamingConventions& conventions,
                                        const IsDuplicateName& isDuplicateName,
                                        const IsDuplicateProperty& isDuplicateProperty = nullptr);
ValidationResponse ofEnumWithDuplicateCheck(const DataEnumCustom& dataEnum,
                                            const ViewModelNamingConventions& conventions,
                                            const IsDuplicateName& isDuplicateName);
// The localised string key that words the response; empty when nothing is shown.
std::string messageKey(const ValidationResponse& response);

}  // namespace identifier_validator
}  // namespace kavo::model
