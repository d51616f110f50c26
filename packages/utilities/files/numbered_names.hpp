#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kavo::utilities {

/// A name for a new object among objects named `names`: `base`, a separator
/// and one more than the greatest number of the names "<base> <n>" (or
/// "<base><n>" too with `withOptionalSpace`). The separator is empty with
/// `suppressWhiteSpace`, or with `withOptionalSpace` when the numbered names
/// found had no space; else one blank.
std::string getNewComponentName(std::string_view base, std::span<const std::string> names,
                                bool suppressWhiteSpace = false, bool withOptionalSpace = false);

/// The first of base + separator + 1, 2, ... that is not among `names`.
std::string firstFreeNumberedName(std::string_view base, std::span<const std::string> names,
                                  std::string_view separator = {});

/// The name for a copy of an object called `name` among `names` ("Shape" with
/// "Shape 4" present gives "Shape 5"; "prop12" without space gives "prop13"
/// or past the highest "propN").
std::string duplicateName(std::string_view name, std::span<const std::string> names,
                          bool withoutSpace = false);

/// `name` without a trailing run of digits and the one blank before it; `name`
/// itself when nothing but white space would remain.
std::string getPrefix(std::string_view name);

/// `text` left-padded with "0" to `width` characters.
std::string padZerosString(std::string_view text, std::size_t width);

/// The number's decimal text padded to two characters.
std::string padZeros(std::int64_t number);

}  // namespace kavo::utilities
