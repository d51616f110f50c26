#include "utilities/files/numbered_names.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace kavo::utilities {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// The value of a run of ASCII digits. Numbers too large to count one further
// are treated as no number, so that adding one can never overflow.
std::optional<std::int64_t> parseCount(std::string_view digits) {
    if (!allDigits(digits)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() || value == std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;
    }
    return value;
}

enum class Space { required, optional, none };

struct NumberedMatch {
    std::int64_t number;
    bool hadSpace;
};

// Matches "<base>< ><digits>" with the blank required, optional or absent.
std::optional<NumberedMatch> matchNumbered(std::string_view name, std::string_view base,
                                           Space space) {
    if (!name.starts_with(base)) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(base.size());
    bool hadSpace = false;
    if (space != Space::none && rest.starts_with(' ')) {
        rest.remove_prefix(1);
        hadSpace = true;
    } else if (space == Space::required) {
        return std::nullopt;
    }
    const auto number = parseCount(rest);
    if (!number) {
        return std::nullopt;
    }
    return NumberedMatch{*number, hadSpace};
}

std::int64_t highestNumber(std::string_view base, std::span<const std::string> names,
                           bool withSpace = true) {
    std::int64_t highest = 0;
    for (const auto& name : names) {
        if (auto match = matchNumbered(name, base, withSpace ? Space::required : Space::none)) {
            highest = std::max(highest, match->number);
        }
    }
    return highest;
}

std::string numbered(std::string_view base, std::string_view separator, std::int64_t number) {
    std::string result(base);
    result += separator;
    result += std::to_string(number);
    return result;
}

}  // namespace

std::string getNewComponentName(std::string_view base, std::span<const std::string> names,
                                bool suppressWhiteSpace, bool withOptionalSpace) {
    std::int64_t highest = 0;
    bool anyHadSpace = false;
    for (const auto& name : names) {
        if (auto match =
                matchNumbered(name, base, withOptionalSpace ? Space::optional : Space::required)) {
            highest = std::max(highest, match->number);
            anyHadSpace = anyHadSpace || match->hadSpace;
        }
    }
    const bool noSpace = suppressWhiteSpace || (withOptionalSpace && highest != 0 && !anyHadSpace);
    return numbered(base, noSpace ? "" : " ", highest + 1);
}

std::string firstFreeNumberedName(std::string_view base, std::span<const std::string> names,
                                  std::string_view separator) {
    // At most names.size() candidates can be taken, so this ends.
    for (std::int64_t number = 1;; ++number) {
        std::string candidate = numbered(base, separator, number);
        if (std::find(names.begin(), names.end(), candidate) == names.end()) {
            return candidate;
        }
    }
}

std::string duplicateName(std::string_view name, std::span<const std::string> names,
                          bool withoutSpace) {
    if (withoutSpace && name.size() > 1 && isDigit(name.back())) {
        // The shortest non-empty leading part, then the final run of digits.
        std::size_t digitsStart = name.size();
        while (digitsStart > 1 && isDigit(name[digitsStart - 1])) {
            --digitsStart;
        }
        const std::string_view leading = name.substr(0, digitsStart);
        const auto count = parseCount(name.substr(digitsStart));
        if (count && *count > 0) {
            const std::int64_t highest = highestNumber(leading, names, false);
            return numbered(leading, "", highest != 0 ? highest + 1 : *count + 1);
        }
    }
    const std::string_view separator = withoutSpace ? "" : " ";
    const auto lastBlank = name.rfind(' ');
    if (lastBlank == std::string_view::npos) {
        const std::int64_t highest = highestNumber(name, names, !withoutSpace);
        if (highest > 0) {
            return numbered(name, separator, highest + 1);
        }
    } else {
        const auto count = parseCount(name.substr(lastBlank + 1));
        if (count && *count > 0) {
            const std::string_view before = name.substr(0, lastBlank);
            const std::int64_t highest = highestNumber(before, names);
            return numbered(before, " ", highest != 0 ? highest + 1 : *count + 1);
        }
    }
    return numbered(name, separator, 2);
}

std::string getPrefix(std::string_view name) {
    std::size_t end = name.size();
    while (end > 0 && isDigit(name[end - 1])) {
        --end;
    }
    if (end < name.size() && end > 0 && name[end - 1] == ' ') {
        --end;
    }
    const std::string_view prefix = name.substr(0, end);
    const bool onlyWhiteSpace = std::all_of(prefix.begin(), prefix.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
    return std::string(onlyWhiteSpace ? name : prefix);
}

std::string padZerosString(std::string_view text, std::size_t width) {
    // Width counts characters, not UTF-8 bytes.
    const auto length =
        static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
        }));
    std::string result(length < width ? width - length : 0, '0');
    result += text;
    return result;
}

std::string padZeros(std::int64_t number) {
    return padZerosString(std::to_string(number), 2);
}

}  // namespace kavo::utilities
