// A string with the shaper runs that cover it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kavo_native/text/font.hpp"

namespace kavo::model {

class StyledText {
public:
    // Appends a zero-width space, counted by the last run; runs must not be empty.
    StyledText(std::u16string text, std::vector<native::TextRun> runs);
    static StyledText empty(const native::TextRun& run) { return StyledText(u"", {run}); }
    // Keeps text and runs as given.
    static StyledText plain(std::u16string text, std::vector<native::TextRun> runs);

    const std::u16string& text() const { return text_; }
    const std::vector<native::TextRun>& runs() const { return runs_; }
    StyledText withoutLastCharacter() const;

    bool operator==(const StyledText& other) const;
    std::size_t hash() const;

private:
    StyledText() = default;
    std::u16string text_;
    std::vector<native::TextRun> runs_;
};

// Number of code points of UTF-16 text (an unpaired surrogate counts one).
int codePointCount(std::u16string_view text);
std::u16string toUtf16(const std::string& utf8);

}  // namespace kavo::model
