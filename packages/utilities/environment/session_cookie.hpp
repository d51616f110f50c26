#pragma once

#include <string>
#include <string_view>

namespace kavo::utilities {

// The signed-in session cookie together with the origin (scheme, host and port) it was
// issued for. It is only ever sent back to that origin.
struct SessionCookie {
    std::string name;
    std::string value;
    std::string origin;  // e.g. "https://api.example.test" or "http://127.0.0.1:7340"

    // "name=value", the text of a Cookie header.
    std::string headerValue() const { return name + "=" + value; }
    bool empty() const { return value.empty(); }
};

// Whether a request to url may carry a cookie of the given origin: same scheme, host and
// port (ws/wss count as http/https, default ports filled in). Unparseable input never matches.
bool cookieMatchesOrigin(std::string_view cookieOrigin, std::string_view url);

}  // namespace kavo::utilities
