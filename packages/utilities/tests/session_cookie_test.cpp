#include "utilities/environment/session_cookie.hpp"

#include <gtest/gtest.h>

namespace kavo::utilities {
namespace {

TEST(SessionCookieTest, HeaderValue) {
    EXPECT_EQ((SessionCookie{"_vantor_prod", "abc", "https://api.test"}).headerValue(),
              "_vantor_prod=abc");
}

TEST(SessionCookieTest, MatchesOnlySameSchemeHostAndPort) {
    struct Case {
        const char* origin;
        const char* url;
        bool matches;
    };
    for (const Case& c : {
             Case{"https://api.test", "https://api.test/api/logs", true},
             Case{"https://api.test", "https://API.test:443/x", true},
             Case{"https://api.test", "wss://api.test/socket", true},
             Case{"http://127.0.0.1:8080", "ws://127.0.0.1:8080/coop", true},
             Case{"https://api.test", "http://api.test/api/logs", false},
             Case{"https://api.test", "https://api.test:8443/", false},
             Case{"https://api.test", "https://evil.test/?h=api.test", false},
             Case{"https://api.test", "https://api.test.evil.test/", false},
             Case{"http://127.0.0.1:8080", "ws://127.0.0.1:8081/coop", false},
             Case{"", "https://api.test", false},
             Case{"https://api.test", "not a url", false},
             Case{"ftp://api.test", "ftp://api.test", false},
         }) {
        EXPECT_EQ(cookieMatchesOrigin(c.origin, c.url), c.matches) << c.origin << " -> " << c.url;
    }
}

}  // namespace
}  // namespace kavo::utilities
