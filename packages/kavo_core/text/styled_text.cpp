#include "kavo_core/text/styled_text.hpp"

#include <functional>
#include <stdexcept>
#include <utility>

namespace kavo::model {
namespace {

bool sameTextRun(const native::TextRun& a, const native::TextRun& b) {
    return a.font == b.font && a.fontSize == b.fontSize && a.lineHeight == b.lineHeight &&
           a.letterSpacing == b.letterSpacing && a.unicharCount == b.unicharCount &&
           a.styleId == b.styleId && a.userData == b.userData;
}

std::size_t hashTextRun(const native::TextRun& r) {
    std::size_t h = std::hash<const void*>()(r.font);
    for (double v : {r.fontSize, r.lineHeight, r.letterSpacing}) {
        h = h * 31 + std::hash<double>()(v);
    }
    h = h * 31 + static_cast<std::size_t>(r.unicharCount);
    return h * 31 + static_cast<std::size_t>(r.styleId);
}

}  // namespace

StyledText::StyledText(std::u16string text, std::vector<native::TextRun> runs)
    : text_(std::move(text)), runs_(std::move(runs)) {
    if (runs_.empty()) throw std::invalid_argument("styled text needs a run");
    text_.push_back(u'\u200B');
    runs_.back().unicharCount += 1;
}

StyledText StyledText::plain(std::u16string text, std::vector<native::TextRun> runs) {
    StyledText out;
    out.text_ = std::move(text);
    out.runs_ = std::move(runs);
    return out;
}

StyledText StyledText::withoutLastCharacter() const {
    StyledText out;
    out.text_ = text_.empty() ? text_ : text_.substr(0, text_.size() - 1);
    out.runs_ = runs_;
    if (!out.runs_.empty()) {
        if (out.runs_.back().unicharCount > 1) {
            out.runs_.back().unicharCount -= 1;
        } else {
            out.runs_.pop_back();
        }
    }
    return out;
}

bool StyledText::operator==(const StyledText& other) const {
    if (text_ != other.text_ || runs_.size() != other.runs_.size()) return false;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (!sameTextRun(runs_[i], other.runs_[i])) return false;
    }
    return true;
}

std::size_t StyledText::hash() const {
    std::size_t h = std::hash<std::u16string>()(text_);
    for (const auto& run : runs_) h = h * 131 + hashTextRun(run);
    return h;
}

int codePointCount(std::u16string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            ++i;
        }
        ++count;
    }
    return count;
}

std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                 (s[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace kavo::model
