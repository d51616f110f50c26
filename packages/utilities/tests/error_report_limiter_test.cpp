#include "utilities/logging/error_report_limiter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kavo::utilities {
namespace {

TEST(ErrorReportLimiterTest, FivePerKeyAndRefusalsDoNotCount) {
    ErrorReportLimiter limiter;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limiter.allow("same"));
    EXPECT_FALSE(limiter.allow("same"));
    EXPECT_FALSE(limiter.allow("same"));
    EXPECT_EQ(limiter.total(), 5);
    EXPECT_TRUE(limiter.allow("other"));
}

TEST(ErrorReportLimiterTest, KeyIsTheFirst200Characters) {
    ErrorReportLimiter limiter;
    const std::string prefix(200, 'x');
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limiter.allow(prefix + std::to_string(i)));
    EXPECT_FALSE(limiter.allow(prefix + "tail"));
    EXPECT_TRUE(limiter.allow(prefix.substr(1)));  // 199 characters: another key
}

TEST(ErrorReportLimiterTest, At200PerRunEverythingIsRefused) {
    ErrorReportLimiter limiter;
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(limiter.allow("m" + std::to_string(i)));
    EXPECT_FALSE(limiter.allow("brand new"));
    EXPECT_EQ(limiter.total(), 200);
}

}  // namespace
}  // namespace kavo::utilities
