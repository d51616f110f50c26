#include <gtest/gtest.h>

#include "code_test_support.hpp"

namespace kavo::model {
namespace {

using code_test::CodeFixture;
using code_test::RunMode;

TEST(CodeTextFromText, SplitsAtLineFeedsOnly) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        const char* readBack;
    };
    const Case cases[] = {
        {"", {""}, ""},
        {"a\nb", {"a", "b"}, "a\nb"},
        {"a\n", {"a"}, "a"},
        {"a\rb\nc", {"a\rb", "c"}, "a\rb\nc"},
        {"h\xC3\xA9llo \xF0\x9F\x98\x80", {"h\xC3\xA9llo \xF0\x9F\x98\x80"}, "h\xC3\xA9llo \xF0\x9F\x98\x80"},
    };
    for (bool runs : {true, false}) {
        RunMode mode(runs);
        for (const auto& c : cases) {
            CodeFixture f(c.text);
            ASSERT_EQ(f.code->lines().size(), c.lines.size()) << c.text;
            for (size_t i = 0; i < c.lines.size(); i++) {
                EXPECT_EQ(f.line(static_cast<int64_t>(i)).text(), c.lines[i]);
            }
            EXPECT_EQ(f.code->text(), c.readBack);
        }
    }
}

TEST(CodeTextTyping, KeystrokesAtTheEndOfOwnRunExtendIt) {
    CodeFixture f("ab");
    auto* run = f.line(0).sortedRuns().front();
    for (int i = 0; i < 3; i++) f.type({0, 2 + i}, std::string(1, static_cast<char>('c' + i)));
    EXPECT_EQ(f.line(0).text(), "abcde");
    ASSERT_EQ(f.line(0).sortedRuns().size(), 1U);
    EXPECT_EQ(f.line(0).sortedRuns().front(), run);
}

}  // namespace
}  // namespace kavo::model
