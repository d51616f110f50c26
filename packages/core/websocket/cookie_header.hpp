#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kavo::core {

// {"Cookie": "<session cookie name>=<value>"}, the header the collaboration socket sends.
std::map<std::string, std::string> createCookieHeader(std::string_view value);

}  // namespace kavo::core
