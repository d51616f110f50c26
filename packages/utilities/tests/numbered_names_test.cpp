#include "utilities/files/numbered_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kavo::utilities::duplicateName;
using kavo::utilities::firstFreeNumberedName;
using kavo::utilities::getNewComponentName;
using kavo::utilities::getPrefix;
using kavo::utilities::padZeros;
using kavo::utilities::padZerosString;

using Names = std::vector<std::string>;

TEST(NumberedNamesTest, NewComponentName) {
    struct Case {
        const char* base;
        Names names;
        bool suppressWhiteSpace;
        bool withOptionalSpace;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"Artboard", {}, false, false, "Artboard 1"},
        {"Artboard", {"Artboard 1", "Artboard 4", "Other 9"}, false, false, "Artboard 5"},
        {"Artboard", {"Artboard4", "Artboard 4x", "My Artboard 7"}, false, false, "Artboard 1"},
        {"Artboard", {"Artboard 2"}, true, false, "Artboard3"},
        {"Spine", {"Spine2"}, false, true, "Spine3"},
        {"Spine", {"Spine2", "Spine 1"}, false, true, "Spine 3"},
        {"Spine", {}, false, true, "Spine 1"},
        // The base is taken literally, never as a pattern.
        {"a.b", {"axb 3", "a.b 2"}, false, false, "a.b 3"},
        // A number too large to count further is not a number.
        {"Shape",
         {"Shape 9223372036854775807", "Shape 99999999999999999999"},
         false,
         false,
         "Shape 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getNewComponentName(c.base, c.names, c.suppressWhiteSpace, c.withOptionalSpace),
                  c.expected)
            << c.base << " " << c.expected;
    }
}

TEST(NumberedNamesTest, FirstFreeNumberedName) {
    EXPECT_EQ(firstFreeNumberedName("property", Names{}), "property1");
    EXPECT_EQ(firstFreeNumberedName("property", Names{"property1", "property3"}), "property2");
    EXPECT_EQ(firstFreeNumberedName("Layer", Names{"Layer 1"}, " "), "Layer 2");
}

TEST(NumberedNamesTest, DuplicateName) {
    struct Case {
        const char* name;
        Names names;
        bool withoutSpace;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"Shape", {"Shape", "Shape 4"}, false, "Shape 5"},
        {"Shape", {"Shape"}, false, "Shape 2"},
        {"Shape 2", {"Shape 2"}, false, "Shape 3"},
        {"Shape 2", {"Shape 2", "Shape 7"}, false, "Shape 8"},
        {"Shape 2", {"Other"}, false, "Shape 3"},
        {"prop12", {"prop12", "prop13"}, true, "prop14"},
        {"prop12", {}, true, "prop13"},
        {"prop0", {"prop0"}, true, "prop02"},
        {"prop", {"prop", "prop3"}, true, "prop4"},
        {"My Shape", {"My Shape", "My Shape 5"}, false, "My Shape 2"},
        {"My Shape", {}, true, "My Shape2"},
        {"Shape 0", {"Shape 0"}, false, "Shape 0 2"},
        {"12", {"12"}, true, "13"},
        {"Shape 99999999999999999999", {}, false, "Shape 99999999999999999999 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(duplicateName(c.name, c.names, c.withoutSpace), c.expected) << c.name;
    }
}

TEST(NumberedNamesTest, GetPrefix) {
    struct Case {
        const char* name;
        const char* expected;
    };
    for (const auto& c :
         {Case{"Shape 12", "Shape"}, Case{"Shape12", "Shape"}, Case{"12", "12"}, Case{" 12", " 12"},
          Case{"Shape", "Shape"}, Case{"Shape  3", "Shape "}, Case{"", ""}}) {
        EXPECT_EQ(getPrefix(c.name), c.expected) << c.name;
    }
}

TEST(NumberedNamesTest, PadZeros) {
    EXPECT_EQ(padZeros(7), "07");
    EXPECT_EQ(padZeros(12), "12");
    EXPECT_EQ(padZeros(123), "123");
    EXPECT_EQ(padZerosString("abc", 2), "abc");
    EXPECT_EQ(padZerosString("41", 4), "0041");
    EXPECT_EQ(padZerosString("é", 3), "00é");
}

}  // namespace
