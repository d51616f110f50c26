#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavo::utilities {

// Helpers that keep secrets out of log lines and error reports.

// The URL without user info, query string and fragment: share-link ids, search text and
// tokens travel in those parts.
std::string redactUrl(std::string_view url);

// At most maxLength characters of a body or message, marked when cut.
std::string truncateForLog(std::string_view text, std::size_t maxLength = 200);

}  // namespace kavo::utilities
