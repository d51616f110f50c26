// Read-only views of shaped text and broken lines in native memory, the
// glyph walks of a line in visual order, and the map from text positions to
// glyph clusters. Every index is checked against its count (a range error):
// nothing reads past a native array.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kavo_native/kavo_native_abi.h"
#include "kavo_native/math/vec2d.hpp"
#include "kavo_native/text/font.hpp"

namespace kavo::native {

// One 144-byte glyph run record.
class GlyphRunNative {
public:
    explicit GlyphRunNative(const KavoGlyphRun* record) : r_(record) {}
    NativeHandle font() const { return r_->font; }
    double fontSize() const { return r_->size; }
    std::size_t glyphCount() const { return static_cast<std::size_t>(r_->glyphCount); }
    uint16_t glyphAt(std::size_t i) const;
    uint32_t textIndexAt(std::size_t i) const;
    double advanceAt(std::size_t i) const;
    Vec2D offsetAt(std::size_t i) const;
    int styleId() const { return r_->styleId; }
    int level() const { return r_->level; }
    const KavoGlyphRun* record() const { return r_; }

private:
    void check(std::size_t i) const;
    const KavoGlyphRun* r_;
};

// Runs by bidi level into visual order (rule L2 over whole runs).
std::vector<const GlyphRunNative*> orderVisually(const std::vector<const GlyphRunNative*>& runs);

class ParagraphFFI {
public:
    explicit ParagraphFFI(const KavoParagraph* record);
    const std::vector<GlyphRunNative>& runs() const { return runs_; }
    const std::vector<const GlyphRunNative*>& visualRuns() const { return visual_; }
    TextDirection direction() const { return direction_; }
    const GlyphRunNative& run(std::size_t i) const;

private:
    std::vector<GlyphRunNative> runs_;
    std::vector<const GlyphRunNative*> visual_;
    TextDirection direction_;
};

class LineDoubleList;
enum class TextAlign : uint8_t;

// A shape result: owns the native result until dispose (or destruction).
class TextShapeResultFFI {
public:
    TextShapeResultFFI(TextBindings& bindings, NativeHandle result);
    ~TextShapeResultFFI();
    TextShapeResultFFI(const TextShapeResultFFI&) = delete;
    TextShapeResultFFI& operator=(const TextShapeResultFFI&) = delete;

    const std::vector<ParagraphFFI>& paragraphs() const { return paragraphs_; }
    const ParagraphFFI& paragraph(std::size_t i) const;
    std::unique_ptr<LineDoubleList> breakLines(double width, TextAlign align, TextWrap wrap,
                                               TextWordBreak wordBreak) const;
    void dispose();
    bool disposed() const { return result_ == nullptr; }

private:
    TextBindings* bindings_;
    NativeHandle result_;
    std::vector<ParagraphFFI> paragraphs_;
};

struct LineRunGlyph {
    const GlyphRunNative* run = nullptr;
    std::size_t index = 0;
    double center() const { return run->advanceAt(index) / 2; }
    bool operator==(const LineRunGlyph& o) const { return run == o.run && index == o.index; }
};

class GlyphLine {
public:
    virtual ~GlyphLine() = default;
    virtual uint32_t startRun() const = 0;
    virtual uint32_t startIndex() const = 0;
    virtual uint32_t endRun() const = 0;
    virtual uint32_t endIndex() const = 0;
    virtual double startX() const = 0;
    virtual double top() const = 0;
    virtual double baseline() const = 0;
    virtual double bottom() const = 0;

    // The line's glyphs in visual order (odd levels backwards).
    std::vector<LineRunGlyph> glyphs(const ParagraphFFI& paragraph) const;
    // Cut to the width with an ellipsis; its shape result goes to keptResults.
    std::vector<LineRunGlyph> glyphsWithEllipsis(
        std::vector<std::unique_ptr<TextShapeResultFFI>>& keptResults, bool lastLine,
        const ParagraphFFI& paragraph, double width) const;
};

// One 32-byte line record, copied.
class GlyphLineFFI : public GlyphLine {
public:
    explicit GlyphLineFFI(const KavoGlyphLine* record) : l_(*record) {}
    uint32_t startRun() const override { return l_.startRun; }
    uint32_t startIndex() const override { return l_.startIndex; }
    uint32_t endRun() const override { return l_.endRun; }
    uint32_t endIndex() const override { return l_.endIndex; }
    double startX() const override { return l_.startX; }
    double top() const override { return l_.top; }
    double baseline() const override { return l_.baseline; }
    double bottom() const override { return l_.bottom; }

private:
    KavoGlyphLine l_;
};

class LineList {
public:
    explicit LineList(const KavoLineArray* header) : h_(header) {}
    std::size_t size() const { return static_cast<std::size_t>(h_->count); }
    GlyphLineFFI operator[](std::size_t i) const;

private:
    const KavoLineArray* h_;
};

// The lines of every paragraph; owns the native arrays until dispose.
class LineDoubleList {
public:
    LineDoubleList(TextBindings& bindings, NativeHandle lines);
    ~LineDoubleList();
    LineDoubleList(const LineDoubleList&) = delete;
    LineDoubleList& operator=(const LineDoubleList&) = delete;
    std::size_t size() const;
    LineList operator[](std::size_t i) const;
    void dispose();

private:
    TextBindings* bindings_;
    const KavoLineArrays* lines_;
};

class GlyphLookup {
public:
    // count: the number of text positions (the UTF-16 length of text when given).
    static GlyphLookup fromShape(const TextShapeResultFFI& shape, int count,
                                 std::optional<std::u16string_view> text = std::nullopt);
    int toUtf16(int index) const;
    bool isGlyphBoundary(int i) const;
    int count(int i) const;
    int glyphStart(int i) const;
    double advanceFactor(int i, bool inverse) const;
    const std::vector<int>& glyphIndices() const { return glyphIndices_; }
    const std::optional<std::vector<int>>& utf16Offsets() const { return utf16_; }

private:
    std::vector<int> glyphIndices_;
    std::optional<std::vector<int>> utf16_;
};

}  // namespace kavo::native
