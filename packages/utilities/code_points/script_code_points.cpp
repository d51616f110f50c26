#include "utilities/code_points/script_code_points.hpp"

#include "utilities/files/numbered_names.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

namespace kavo::utilities {

namespace {

CodePointRange asRange(const CodePointEntry& entry) {
    if (const auto* single = std::get_if<std::int32_t>(&entry)) {
        return {*single, *single};
    }
    return std::get<CodePointRange>(entry);
}

void checkCodePoint(std::int32_t value) {
    if (value < 0 || value > ScriptCodePoints::maxCodePoint) {
        throw std::invalid_argument("Code point out of range [0..10ffff]: " +
                                    std::to_string(value));
    }
}

// Compacts sorted values into single code points and runs.
std::vector<CodePointEntry> toEntries(const std::vector<std::int32_t>& sorted) {
    std::vector<CodePointEntry> entries;
    if (sorted.empty()) {
        return entries;
    }
    auto close = [&entries](std::int32_t start, std::int32_t previous) {
        if (start == previous) {
            entries.emplace_back(start);
        } else {
            entries.emplace_back(CodePointRange{start, previous});
        }
    };
    std::int32_t start = sorted.front();
    std::int32_t previous = start;
    for (std::int32_t value : sorted) {
        if (value > previous + 1) {
            close(start, previous);
            start = value;
        }
        previous = value;
    }
    close(start, previous);
    return entries;
}

ScriptCodePoints fromSortedUnique(std::vector<std::int32_t> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return ScriptCodePoints(toEntries(values));
}

std::string_view trimWhiteSpace(std::string_view text) {
    constexpr std::string_view whiteSpace = " \t\n\r\f\v";
    const auto start = text.find_first_not_of(whiteSpace);
    if (start == std::string_view::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(whiteSpace);
    return text.substr(start, end - start + 1);
}

// A hexadecimal code point; absent when empty, malformed or beyond Unicode.
std::optional<std::int32_t> parseHex(std::string_view text) {
    text = trimWhiteSpace(text);
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0 ||
        value > ScriptCodePoints::maxCodePoint) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

std::string hexText(std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return "U+" + padZerosString(
                      std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), 4);
}

}  // namespace

ScriptCodePoints::ScriptCodePoints(std::vector<CodePointEntry> entries)
    : entries_(std::move(entries)) {
    // Entries may repeat or overlap (text from outside): each code point is
    // expanded once, in entry order, so the list never exceeds Unicode's size.
    std::map<std::int32_t, std::int32_t> covered;  // first -> last, disjoint
    for (const auto& entry : entries_) {
        const auto range = asRange(entry);
        checkCodePoint(range.first);
        checkCodePoint(range.last);
        if (range.last < range.first) {
            continue;
        }
        std::int32_t value = range.first;
        auto next = covered.upper_bound(value);
        if (next != covered.begin() && std::prev(next)->second >= value) {
            value = std::prev(next)->second + 1;
        }
        while (value <= range.last) {
            const std::int32_t gapEnd =
                next == covered.end() ? range.last : std::min(range.last, next->first - 1);
            for (; value <= gapEnd; ++value) {
                codePoints_.push_back(value);
            }
            if (next == covered.end()) {
                break;
            }
            value = std::max(value, next->second + 1);
            ++next;
        }
        // Record the range, merged with every interval it touches.
        std::int32_t first = range.first;
        std::int32_t last = range.last;
        auto it = covered.upper_bound(first);
        if (it != covered.begin() && std::prev(it)->second >= first - 1) {
            --it;
        }
        while (it != covered.end() && it->first <= last + 1) {
            first = std::min(first, it->first);
            last = std::max(last, it->second);
            it = covered.erase(it);
        }
        covered.emplace(first, last);
    }
}

ScriptCodePoints ScriptCodePoints::fromCodePointValues(std::span<const std::int32_t> values) {
    return fromSortedUnique({values.begin(), values.end()});
}

ScriptCodePoints ScriptCodePoints::fromCodePointValues(std::initializer_list<std::int32_t> values) {
    return fromSortedUnique(values);
}

ScriptCodePoints ScriptCodePoints::combine(std::span<const ScriptCodePoints> sets) {
    std::vector<std::int32_t> values;
    for (const auto& set : sets) {
        values.insert(values.end(), set.codePoints_.begin(), set.codePoints_.end());
    }
    return fromSortedUnique(std::move(values));
}

ScriptCodePoints ScriptCodePoints::operator+(const ScriptCodePoints& other) const {
    const ScriptCodePoints sets[] = {*this, other};
    return combine(sets);
}

ScriptCodePoints ScriptCodePoints::fromUnicodes(std::string_view text) {
    std::vector<CodePointEntry> entries;
    for (std::string_view part : split(text, ',')) {
        part = trimWhiteSpace(part);
        if (part.starts_with('U')) {
            part.remove_prefix(std::min<std::size_t>(2, part.size()));
        }
        if (part.empty()) {
            continue;
        }
        const auto pieces = split(part, '-');
        if (pieces.size() > 2) {
            continue;
        }
        const auto first = parseHex(pieces.front());
        const auto last = parseHex(pieces.back());
        if (!first || !last) {
            continue;
        }
        if (*first == *last) {
            entries.emplace_back(*first);
        } else {
            entries.emplace_back(CodePointRange{*first, *last});
        }
    }
    return ScriptCodePoints(std::move(entries));
}

std::string ScriptCodePoints::asUnicodesString() const {
    std::string result;
    for (const auto& entry : entries_) {
        if (!result.empty()) {
            result += ',';
        }
        if (const auto* single = std::get_if<std::int32_t>(&entry)) {
            result += hexText(*single);
        } else {
            const auto& range = std::get<CodePointRange>(entry);
            result += hexText(range.first);
            result += '-';
            result += hexText(range.last).substr(2);
        }
    }
    return result;
}

bool ScriptCodePoints::hasOverlaps(const ScriptCodePoints& other) const {
    return std::any_of(other.entries_.begin(), other.entries_.end(),
                       [this](const CodePointEntry& entry) {
                           const auto range = asRange(entry);
                           return intersects(range.first, range.last);
                       });
}

bool ScriptCodePoints::intersects(std::int32_t a, std::int32_t b) const {
    for (const auto& entry : entries_) {
        if (const auto* single = std::get_if<std::int32_t>(&entry)) {
            const std::int32_t c = *single;
            if (a <= c && c <= b) {
                return true;
            }
            if (b < c) {
                return false;
            }
            continue;
        }
        const auto [c, d] = std::get<CodePointRange>(entry);
        if ((c <= a && a <= d) || (c <= b && b <= d) || (a <= c && c <= b) || (a <= d && d <= b)) {
            return true;
        }
        if (b < c) {
            return false;
        }
    }
    return false;
}

}  // namespace kavo::utilities
