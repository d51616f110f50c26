#include "utilities/formatting/axis_ticks.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using kavo::utilities::axisTickFractionDigits;
using kavo::utilities::formatAxisTickLabel;

TEST(AxisTicksTest, FractionDigits) {
    struct Case {
        double step;
        int expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& c : std::vector<Case>{{0.25, 2},
                                           {5, 0},
                                           {0.1, 1},
                                           {0.2 + 0.1, 1},
                                           {1.0 / 3.0, 8},
                                           {0.00000001, 8},
                                           {0.001, 3},
                                           {0, 0},
                                           {-0.5, 0},
                                           {inf, 0},
                                           {nan, 0}}) {
        EXPECT_EQ(axisTickFractionDigits(c.step), c.expected) << c.step;
    }
}

TEST(AxisTicksTest, Labels) {
    struct Case {
        double value;
        int digits;
        const char* expected;
    };
    for (const auto& c : std::vector<Case>{{2.5, 2, "2.5"},
                                           {3, 2, "3"},
                                           {0.125, 0, "0"},
                                           {10, 0, "10"},
                                           {100, 2, "100"},
                                           {-1.26, 1, "-1.3"},
                                           {0.30000000000000004, 8, "0.3"},
                                           {1.5, -3, "2"},
                                           {1.5, 40, "1.5"},
                                           {1e300, 20, nullptr}}) {
        const std::string label = formatAxisTickLabel(c.value, c.digits);
        if (c.expected != nullptr) {
            EXPECT_EQ(label, c.expected) << c.value << " " << c.digits;
        } else {
            EXPECT_EQ(label.size(), 301u);
        }
    }
    EXPECT_EQ(formatAxisTickLabel(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
    EXPECT_EQ(formatAxisTickLabel(-std::numeric_limits<double>::infinity(), 2), "-Infinity");
}

}  // namespace
