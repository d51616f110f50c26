#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::model {

// How the names of view models, enums and properties are cased. The value
// names are the keys of the workspace settings.
enum class NamingConvention { pascalCase, camelCase, snakeCase, kebabCase, none };

namespace naming {

// The convention keyed by `key` ("snakeCase"); none for any other text.
std::optional<NamingConvention> fromKeyOrNull(std::string_view key);
const char* key(NamingConvention convention);
// "PascalCase" and "MyName"; empty for `none`.
const char* label(NamingConvention convention);
const char* example(NamingConvention convention);
// Whether `text`, leading underscores aside, follows the convention.
bool matches(NamingConvention convention, std::string_view text);
std::string withoutPrivatePrefix(std::string_view text);
// The words of `text`; any character that is no letter or digit only
// separates words ("URLValue" gives URL and Value).
std::vector<std::string> splitWords(std::string_view text);
// One name built from the words of every part, lower-cased and joined the
// convention's way.
std::string format(NamingConvention convention, const std::vector<std::string>& parts);

}  // namespace naming

// The pair in force: one for view models and enums, one for properties.
struct ViewModelNamingConventions {
    NamingConvention viewModel = NamingConvention::pascalCase;
    NamingConvention property = NamingConvention::camelCase;
};

}  // namespace kavo::model
