#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavo::utilities {

/// An inclusive range of code points; one given backwards holds none.
struct CodePointRange {
    std::int32_t first;
    std::int32_t last;

    bool operator==(const CodePointRange&) const = default;
};

/// One code point, or a range of them.
using CodePointEntry = std::variant<std::int32_t, CodePointRange>;

/// A set of script code points, as chosen for a font export: a compact list of
/// entries and every code point they hold, with the "U+0041-005A,U+00e9" text
/// form. Indexing and the size act on the expanded code points; assigning
/// through an index does not change the entries.
///
/// Code points outside 0 to 10FFFF are refused, so that no entry can expand
/// into more values than Unicode has.
class ScriptCodePoints {
public:
    static constexpr std::int32_t maxCodePoint = 0x10ffff;

    ScriptCodePoints() = default;
    /// Throws std::invalid_argument for a value outside the Unicode range.
    explicit ScriptCodePoints(std::vector<CodePointEntry> entries);

    /// Removes duplicates, sorts and compacts the values into entries.
    static ScriptCodePoints fromCodePointValues(std::span<const std::int32_t> values);
    static ScriptCodePoints fromCodePointValues(std::initializer_list<std::int32_t> values);
    /// The union of the sets, compacted.
    static ScriptCodePoints combine(std::span<const ScriptCodePoints> sets);
    /// Parses the text form; parts that do not parse are skipped. The entries
    /// keep the text's order, neither sorted nor merged.
    static ScriptCodePoints fromUnicodes(std::string_view text);

    ScriptCodePoints operator+(const ScriptCodePoints& other) const;

    /// "U+0041-0043,U+0046": lower-case hexadecimal, at least four digits.
    std::string asUnicodesString() const;

    /// Whether any entry of `other` intersects this set's entries (which are
    /// taken to be sorted ascending).
    bool hasOverlaps(const ScriptCodePoints& other) const;

    const std::vector<CodePointEntry>& entries() const { return entries_; }
    const std::vector<std::int32_t>& codePoints() const { return codePoints_; }

    std::size_t size() const { return codePoints_.size(); }
    bool empty() const { return codePoints_.empty(); }
    std::int32_t& operator[](std::size_t index) { return codePoints_[index]; }
    std::int32_t operator[](std::size_t index) const { return codePoints_[index]; }
    auto begin() { return codePoints_.begin(); }
    auto end() { return codePoints_.end(); }
    auto begin() const { return codePoints_.begin(); }
    auto end() const { return codePoints_.end(); }

private:
    bool intersects(std::int32_t first, std::int32_t last) const;

    std::vector<CodePointEntry> entries_;
    std::vector<std::int32_t> codePoints_;
};

}  // namespace kavo::utilities
