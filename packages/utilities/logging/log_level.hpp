#pragma once

#include <string_view>

namespace kavo::utilities {

// A logging level: a name and an ordering value. A level is at or above another
// when its value is greater or equal.
struct Level {
    std::string_view name;
    int value = 0;

    static const Level ALL;
    static const Level FINE;
    static const Level INFO;
    static const Level WARNING;
    static const Level SEVERE;
    static const Level SHOUT;
    static const Level OFF;

    friend constexpr bool operator==(const Level& a, const Level& b) { return a.value == b.value; }
    friend constexpr auto operator<=>(const Level& a, const Level& b) {
        return a.value <=> b.value;
    }
};

inline constexpr Level Level::ALL{"ALL", 0};
inline constexpr Level Level::FINE{"FINE", 500};
inline constexpr Level Level::INFO{"INFO", 800};
inline constexpr Level Level::WARNING{"WARNING", 900};
inline constexpr Level Level::SEVERE{"SEVERE", 1000};
inline constexpr Level Level::SHOUT{"SHOUT", 1200};
inline constexpr Level Level::OFF{"OFF", 2000};

}  // namespace kavo::utilities
