#include "core/websocket/cookie_header.hpp"

#include "utilities/environment/configuration.hpp"

namespace kavo::core {

std::map<std::string, std::string> createCookieHeader(std::string_view value) {
    return {{"Cookie", utilities::cookieName() + "=" + std::string(value)}};
}

}  // namespace kavo::core
