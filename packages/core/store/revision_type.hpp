#pragma once

#include <string_view>

namespace kavo::core {

// Kind of a stored file revision (`auto` is spelled auto_).
enum class RevisionType { auto_, user, unknown };

// Case-insensitive; any other text is unknown.
RevisionType revisionTypeFromString(std::string_view text);

}  // namespace kavo::core
