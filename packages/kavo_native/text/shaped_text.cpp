#include "kavo_native/text/shaped_text.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/ffi/raw_text_bindings.hpp"
#include "kavo_native/text/text_bindings.hpp"

namespace kavo::native {

namespace {

[[noreturn]] void shapedOutOfRange(const char* what, std::size_t i, std::size_t count) {
    throw std::out_of_range(std::string(what) + " index " + std::to_string(i) + " not below " +
                            std::to_string(count));
}

// Glyph range of a run on a line: the first run from startIndex, the last
// up to endIndex, checked against the run's glyphs.
struct LineSpan {
    std::size_t from;
    std::size_t to;
};

LineSpan lineSpanOf(const GlyphLine& line, uint32_t run, const GlyphRunNative& r) {
    const std::size_t from = run == line.startRun() ? line.startIndex() : 0;
    const std::size_t to = run == line.endRun() ? line.endIndex() : r.glyphCount();
    if (to > r.glyphCount() || from > to) shapedOutOfRange("line glyph", to, r.glyphCount() + 1);
    return {from, to};
}

void appendGlyphs(std::vector<LineRunGlyph>& out, const GlyphRunNative* run, LineSpan span) {
    if (run->level() % 2 == 1) {
        for (std::size_t i = span.to; i > span.from; --i) out.push_back({run, i - 1});
    } else {
        for (std::size_t i = span.from; i < span.to; ++i) out.push_back({run, i});
    }
}

void checkLineRuns(const GlyphLine& line, const ParagraphFFI& paragraph) {
    const std::size_t count = paragraph.runs().size();
    if (line.endRun() >= count) shapedOutOfRange("line run", line.endRun(), count);
    if (line.startRun() > line.endRun())
        shapedOutOfRange("line run", line.startRun(), line.endRun() + 1);
}

}  // namespace

void GlyphRunNative::check(std::size_t i) const {
    if (i >= glyphCount()) shapedOutOfRange("glyph", i, glyphCount());
}

uint16_t GlyphRunNative::glyphAt(std::size_t i) const {
    check(i);
    return r_->glyphs[i];
}

uint32_t GlyphRunNative::textIndexAt(std::size_t i) const {
    check(i);
    return r_->textIndices[i];
}

double GlyphRunNative::advanceAt(std::size_t i) const {
    check(i);
    return r_->advances[i];
}

Vec2D GlyphRunNative::offsetAt(std::size_t i) const {
    check(i);
    return {r_->offsets[2 * i], r_->offsets[2 * i + 1]};
}

std::vector<const GlyphRunNative*> orderVisually(const std::vector<const GlyphRunNative*>& runs) {
    std::vector<const GlyphRunNative*> out = runs;
    int highest = 0;
    for (const auto* r : out) highest = std::max(highest, r->level());
    for (int level = highest; level >= 1; --level) {
        std::size_t i = out.size();
        while (i > 0) {
            if (out[i - 1]->level() < level) {
                --i;
                continue;
            }
            std::size_t start = i - 1;
            while (start > 0 && out[start - 1]->level() >= level) --start;
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start),
                         out.begin() + static_cast<std::ptrdiff_t>(i));
            i = start;
        }
    }
    return out;
}

ParagraphFFI::ParagraphFFI(const KavoParagraph* record)
    : direction_((record->direction & 1) != 0 ? TextDirection::rtl : TextDirection::ltr) {
    for (uint64_t i = 0; i < record->runCount; ++i) runs_.emplace_back(record->runs + i);
    std::vector<const GlyphRunNative*> logical;
    for (const auto& r : runs_) logical.push_back(&r);
    visual_ = orderVisually(logical);
}

const GlyphRunNative& ParagraphFFI::run(std::size_t i) const {
    if (i >= runs_.size()) shapedOutOfRange("run", i, runs_.size());
    return runs_[i];
}

TextShapeResultFFI::TextShapeResultFFI(TextBindings& bindings, NativeHandle result)
    : bindings_(&bindings), result_(result) {
    if (result_ == nullptr) return;
    const auto* header = static_cast<const KavoParagraphArray*>(result_);
    for (uint64_t i = 0; i < header->count; ++i) paragraphs_.emplace_back(header->paragraphs + i);
}

TextShapeResultFFI::~TextShapeResultFFI() {
    releaseFromDestructor([this] { dispose(); });
}

const ParagraphFFI& TextShapeResultFFI::paragraph(std::size_t i) const {
    if (i >= paragraphs_.size()) shapedOutOfRange("paragraph", i, paragraphs_.size());
    return paragraphs_[i];
}

std::unique_ptr<LineDoubleList> TextShapeResultFFI::breakLines(double width, TextAlign align,
                                                               TextWrap wrap,
                                                               TextWordBreak wordBreak) const {
    if (result_ == nullptr) throw std::logic_error("shape result used after dispose");
    NativeHandle lines =
        bindings_->breakLines(result_, static_cast<float>(width), static_cast<uint8_t>(align),
                              static_cast<uint8_t>(wrap), static_cast<uint8_t>(wordBreak));
    return std::make_unique<LineDoubleList>(*bindings_, lines);
}

void TextShapeResultFFI::dispose() {
    if (result_ == nullptr) return;
    NativeHandle result = result_;
    result_ = nullptr;
    paragraphs_.clear();
    bindings_->deleteShapeResult(result);
}

GlyphLineFFI LineList::operator[](std::size_t i) const {
    if (i >= size()) shapedOutOfRange("line", i, size());
    return GlyphLineFFI(h_->lines + i);
}

LineDoubleList::LineDoubleList(TextBindings& bindings, NativeHandle lines)
    : bindings_(&bindings), lines_(static_cast<const KavoLineArrays*>(lines)) {}

LineDoubleList::~LineDoubleList() {
    releaseFromDestructor([this] { dispose(); });
}

std::size_t LineDoubleList::size() const {
    return lines_ == nullptr ? 0 : static_cast<std::size_t>(lines_->count);
}

LineList LineDoubleList::operator[](std::size_t i) const {
    if (i >= size()) shapedOutOfRange("paragraph lines", i, size());
    return LineList(lines_->paragraphs + i);
}

void LineDoubleList::dispose() {
    if (lines_ == nullptr) return;
    auto* lines = const_cast<KavoLineArrays*>(lines_);
    lines_ = nullptr;
    bindings_->deleteLines(lines);
}

std::vector<LineRunGlyph> GlyphLine::glyphs(const ParagraphFFI& paragraph) const {
    checkLineRuns(*this, paragraph);
    std::vector<const GlyphRunNative*> runs;
    for (uint32_t r = startRun(); r <= endRun(); ++r) runs.push_back(&paragraph.runs()[r]);
    std::vector<LineRunGlyph> out;
    for (const GlyphRunNative* run : orderVisually(runs)) {
        const auto r = static_cast<uint32_t>(run - paragraph.runs().data());
        appendGlyphs(out, run, lineSpanOf(*this, r, *run));
    }
    return out;
}

std::vector<LineRunGlyph> GlyphLine::glyphsWithEllipsis(
    std::vector<std::unique_ptr<TextShapeResultFFI>>& keptResults, bool lastLine,
    const ParagraphFFI& paragraph, double width) const {
    checkLineRuns(*this, paragraph);
    const auto& runs = paragraph.runs();
    if (lastLine) {
        double sum = 0;
        bool over = false;
        for (uint32_t r = startRun(); r <= endRun() && !over; ++r) {
            const LineSpan span = lineSpanOf(*this, r, runs[r]);
            for (std::size_t i = span.from; i < span.to; ++i) {
                sum += runs[r].advanceAt(i);
                if (sum > width) {
                    over = true;
                    break;
                }
            }
        }
        if (!over) return glyphs(paragraph);
    }
    double taken = 0;
    double ellipsisWidth = 0;
    const GlyphRunNative* ellipsisRun = nullptr;
    std::unique_ptr<TextShapeResultFFI> ellipsisResult;
    FontFFI* lastFont = nullptr;
    double lastSize = 0;
    struct Visible {
        const GlyphRunNative* run;
        LineSpan span;
    };
    std::vector<Visible> visible;
    bool cut = false;
    for (uint32_t r = startRun(); r <= endRun() && !cut; ++r) {
        const GlyphRunNative& run = runs[r];
        FontFFI& font = FontFFI::fromAddress(run.font());
        if (&font != lastFont && run.fontSize() != lastSize) {
            lastFont = &font;
            lastSize = run.fontSize();
            TextRun dots{&font, run.fontSize(), -1, 0, 3, run.styleId(), nullptr};
            auto result = Font::shape(u"...", {&dots, 1});
            if (result->paragraphs().empty() || result->paragraphs()[0].runs().empty()) {
                throw std::logic_error("no element: the ellipsis shaped to nothing");
            }
            const GlyphRunNative* candidate = &result->paragraphs()[0].runs()[0];
            double candidateWidth = 0;
            for (std::size_t i = 0; i < candidate->glyphCount(); ++i) {
                candidateWidth += candidate->advanceAt(i);
            }
            if (ellipsisResult == nullptr || taken + candidateWidth <= width) {
                ellipsisRun = candidate;
                ellipsisWidth = candidateWidth;
                ellipsisResult = std::move(result);
            }
        }
        LineSpan span = lineSpanOf(*this, r, run);
        for (std::size_t i = span.from; i < span.to; ++i) {
            const double advance = run.advanceAt(i);
            if (taken + advance + ellipsisWidth > width) {
                span.to = i;
                cut = true;
                break;
            }
            taken += advance;
        }
        visible.push_back({&run, span});
    }
    if (ellipsisRun != nullptr) {
        visible.push_back({ellipsisRun, {0, ellipsisRun->glyphCount()}});
    }
    std::vector<const GlyphRunNative*> order;
    for (const Visible& v : visible) order.push_back(v.run);
    std::vector<LineRunGlyph> out;
    for (const GlyphRunNative* run : orderVisually(order)) {
        for (const Visible& v : visible) {
            if (v.run == run) appendGlyphs(out, run, v.span);
        }
    }
    if (ellipsisResult != nullptr) keptResults.push_back(std::move(ellipsisResult));
    return out;
}

GlyphLookup GlyphLookup::fromShape(const TextShapeResultFFI& shape, int count,
                                   std::optional<std::u16string_view> text) {
    GlyphLookup lookup;
    count = std::max(0, count);
    if (text) {
        std::vector<int> offsets;
        int offset = 0;
        for (std::size_t i = 0; i < text->size(); ++i) {
            offsets.push_back(offset);
            const char16_t u = (*text)[i];
            const bool pair = u >= 0xD800 && u < 0xDC00 && i + 1 < text->size() &&
                              (*text)[i + 1] >= 0xDC00 && (*text)[i + 1] < 0xE000;
            offset += pair ? 2 : 1;
            if (pair) ++i;
        }
        offsets.push_back(offset);
        if (offsets.size() - 1 != text->size()) lookup.utf16_ = std::move(offsets);
    }
    lookup.glyphIndices_.assign(static_cast<std::size_t>(count) + 1, 0);
    auto& g = lookup.glyphIndices_;
    int cursor = 0;
    int glyph = 0;
    for (const ParagraphFFI& p : shape.paragraphs()) {
        for (const GlyphRunNative& run : p.runs()) {
            for (std::size_t i = 0; i < run.glyphCount(); ++i) {
                int position = static_cast<int>(std::min<uint32_t>(run.textIndexAt(i), INT32_MAX));
                if (lookup.utf16_) {
                    position = position < static_cast<int>(lookup.utf16_->size())
                                   ? (*lookup.utf16_)[static_cast<std::size_t>(position)]
                                   : count;
                }
                position = std::min(position, count);
                for (int k = cursor; k < position; ++k) g[static_cast<std::size_t>(k)] = glyph - 1;
                cursor = position;
                ++glyph;
            }
        }
    }
    for (int k = cursor; k < count; ++k) g[static_cast<std::size_t>(k)] = glyph - 1;
    g[static_cast<std::size_t>(count)] =
        count == 0 ? 0 : g[static_cast<std::size_t>(count) - 1] + 1;
    return lookup;
}

int GlyphLookup::toUtf16(int index) const {
    if (!utf16_) return index;
    if (index >= 0 && index < static_cast<int>(utf16_->size())) {
        return (*utf16_)[static_cast<std::size_t>(index)];
    }
    return static_cast<int>(glyphIndices_.size()) - 1;
}

bool GlyphLookup::isGlyphBoundary(int i) const {
    const int l = static_cast<int>(glyphIndices_.size());
    if (i <= 0 || i >= l) return true;
    return glyphIndices_[static_cast<std::size_t>(i)] !=
           glyphIndices_[static_cast<std::size_t>(i) - 1];
}

int GlyphLookup::count(int i) const {
    const int l = static_cast<int>(glyphIndices_.size());
    if (i < 0 || i >= l) return 1;
    const int value = glyphIndices_[static_cast<std::size_t>(i)];
    int n = 1;
    for (int k = i + 1; k < l - 1 && glyphIndices_[static_cast<std::size_t>(k)] == value; ++k) ++n;
    return n;
}

int GlyphLookup::glyphStart(int i) const {
    const int l = static_cast<int>(glyphIndices_.size());
    if (i <= 0 || i >= l) return i;
    const int value = glyphIndices_[static_cast<std::size_t>(i)];
    int j = i;
    while (j > 0 && glyphIndices_[static_cast<std::size_t>(j) - 1] == value) --j;
    return j;
}

double GlyphLookup::advanceFactor(int i, bool inverse) const {
    const int l = static_cast<int>(glyphIndices_.size());
    if (i >= l) return 0;
    if (i < 0) i = 0;
    const int s = glyphStart(i);
    const int value = glyphIndices_[static_cast<std::size_t>(i)];
    int e = i;
    while (e + 1 < l - 1 && glyphIndices_[static_cast<std::size_t>(e) + 1] == value) ++e;
    const double f = static_cast<double>(i - s) / static_cast<double>(e - s + 1);
    return inverse ? 1 - f : f;
}

}  // namespace kavo::native
