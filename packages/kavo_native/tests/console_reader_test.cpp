#include "kavo_native/scripting/console_reader.hpp"

#include <gtest/gtest.h>

#include "console_bytes.hpp"
#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::native {
namespace {

using testing::consoleEntry;

constexpr const char* kReplacement = "\xEF\xBF\xBD";

std::vector<ConsoleEntry> readAll(const std::vector<uint8_t>& bytes, bool* appended = nullptr) {
    auto reader = BinaryReader::fromList(bytes);
    std::vector<ConsoleEntry> out;
    const bool any = readConsoleEntries(reader, out);
    if (appended != nullptr) *appended = any;
    return out;
}

TEST(ConsoleReaderTest, EntriesStopQuietlyAtTruncationOrUnknownType) {
    const auto first = consoleEntry(0, "main", 3, {"a", "b"});
    const auto second = consoleEntry(1, "lib", 70000, {"boom"});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<ConsoleEntry> expected;
    };
    auto cut = [](std::vector<uint8_t> v, std::size_t drop) {
        v.resize(v.size() - drop);
        return v;
    };
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const ConsoleEntry e1{ConsoleEntryType::print, "main", 3, {"a", "b"}};
    const ConsoleEntry e2{ConsoleEntryType::error, "lib", 70000, {"boom"}};
    const Case cases[] = {
        {"one print entry", first, {e1}},
        {"empty buffer", {}, {}},
        {"two entries", join(first, second), {e1, e2}},
        {"second entry truncated", cut(join(first, second), 3), {e1}},
        {"terminator missing", cut(join(first, second), 1), {e1}},
        {"type byte 2 ends reading",
         join(join(first, consoleEntry(2, "x", 1, {"y"})), second),
         {e1}},
        {"entry without parts", consoleEntry(0, "m", 1, {}), {{ConsoleEntryType::print, "m", 1, {}}}},
    };
    for (const Case& c : cases) {
        bool appended = false;
        EXPECT_EQ(readAll(c.bytes, &appended), c.expected) << c.name;
        EXPECT_EQ(appended, !c.expected.empty()) << c.name;
    }
}

TEST(ConsoleReaderTest, MalformedUtf8InNamesAndPartsBecomesReplacementCharacters) {
    // A name that is not valid UTF-8 once failed every read.
    const auto bytes = consoleEntry(0, "ma\xFFin", 2, {"x\xC3", "\xE2\x82\xAC"});
    const auto entries = readAll(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].scriptName, std::string("ma") + kReplacement + "in");
    EXPECT_EQ(entries[0].parts[0], std::string("x") + kReplacement);
    EXPECT_EQ(entries[0].parts[1], "\xE2\x82\xAC");
}

TEST(ConsoleReaderTest, LenientDecodingKeepsValidSequencesAndReplacesEachBadByte) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string r = kReplacement;
    const Case cases[] = {
        {"plain", "plain"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC0\xAF", r + r},           // over-long
        {"\xED\xA0\x80", r + r + r},   // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\xE2\x82", r + r},           // cut short
    };
    for (const Case& c : cases) {
        const std::span<const uint8_t> in(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size());
        EXPECT_EQ(decodeUtf8Lenient(in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace kavo::native
