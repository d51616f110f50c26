#include "utilities/environment/environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kavo::utilities {
namespace {

// The cache lives for the whole test program, so every test uses its own names.
void setEnv(const char* name, const char* value) {
    ::setenv(name, value, 1);
}

TEST(EnvironmentTest, GetVariableCachesFirstAnswer) {
    setEnv("KAVO_TEST_ENV_HOST", "https://example.test");
    EXPECT_EQ(getVariable("KAVO_TEST_ENV_HOST"), "https://example.test");
    setEnv("KAVO_TEST_ENV_HOST", "changed");
    EXPECT_EQ(getVariable("KAVO_TEST_ENV_HOST"), "https://example.test");
}

TEST(EnvironmentTest, FirstDefaultOfUnsetVariableSticks) {
    ::unsetenv("KAVO_TEST_ENV_UNSET");
    EXPECT_EQ(getVariable("KAVO_TEST_ENV_UNSET", "a"), "a");
    EXPECT_EQ(getVariable("KAVO_TEST_ENV_UNSET", "b"), "a");
    setEnv("KAVO_TEST_ENV_UNSET", "late");
    EXPECT_EQ(getVariable("KAVO_TEST_ENV_UNSET", "b"), "a");
}

TEST(EnvironmentTest, BoolVariableIsTrueWheneverPresent) {
    for (const char* value : {"false", "0", "", "yes"}) {
        const std::string name = std::string("KAVO_TEST_BOOL_") + (*value ? value : "EMPTY");
        setEnv(name.c_str(), value);
        EXPECT_TRUE(getBoolVariable(name, false)) << "value '" << value << "'";
    }
}

TEST(EnvironmentTest, BoolVariableFalseIsNotCached) {
    ::unsetenv("KAVO_TEST_BOOL_LATE");
    EXPECT_FALSE(getBoolVariable("KAVO_TEST_BOOL_LATE", false));
    EXPECT_TRUE(getBoolVariable("KAVO_TEST_BOOL_LATE", true));
    setEnv("KAVO_TEST_BOOL_LATE", "1");
    EXPECT_TRUE(getBoolVariable("KAVO_TEST_BOOL_LATE", false));
    ::unsetenv("KAVO_TEST_BOOL_LATE");
    EXPECT_TRUE(getBoolVariable("KAVO_TEST_BOOL_LATE", false));  // true is cached
}

TEST(EnvironmentTest, IntVariable) {
    setEnv("KAVO_TEST_INT_OK", "120");
    EXPECT_EQ(getIntVariable("KAVO_TEST_INT_OK", 5), 120);
    setEnv("KAVO_TEST_INT_NEG", "-7");
    EXPECT_EQ(getIntVariable("KAVO_TEST_INT_NEG", 5), -7);

    // A malformed value gives the default, whose text is cached for later reads.
    setEnv("KAVO_TEST_INT_BAD", "12x");
    EXPECT_EQ(getIntVariable("KAVO_TEST_INT_BAD", 3), 3);
    EXPECT_EQ(getIntVariable("KAVO_TEST_INT_BAD", 9), 3);

    setEnv("KAVO_TEST_INT_HUGE", "99999999999999999999999");
    EXPECT_EQ(getIntVariable("KAVO_TEST_INT_HUGE", 4), 4);

    ::unsetenv("KAVO_TEST_INT_UNSET");
    EXPECT_EQ(getIntVariable("KAVO_TEST_INT_UNSET", 10), 10);
    EXPECT_EQ(getIntVariable("KAVO_TEST_INT_UNSET", 11), 10);
}

TEST(EnvironmentTest, LevelFromEnvironment) {
    struct Case {
        const char* text;
        Level expected;
    };
    for (const Case& c :
         {Case{"all", Level::ALL}, Case{"INFO", Level::INFO}, Case{"Severe", Level::SEVERE},
          Case{"warning", Level::SHOUT}, Case{"", Level::SHOUT}}) {
        EXPECT_EQ(levelFromEnvironment(c.text, Level::SHOUT).value, c.expected.value) << c.text;
    }
}

}  // namespace
}  // namespace kavo::utilities
