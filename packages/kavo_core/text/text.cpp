#include "kavo_core/text/text.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/generated/text_style_paint.hpp"
#include "kavo_core/text/default_font.hpp"
#include "kavo_core/text/styled_text.hpp"
#include "kavo_core/text/text_style.hpp"
#include "kavo_core/text/text_value_run.hpp"
#include "kavo_native/ffi/raw_text_bindings.hpp"
#include "kavo_native/text/font.hpp"
#include "kavo_native/text/shaped_text.hpp"
#include "utilities/async/debounce.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {
namespace {

template <class E>
E textEnumOf(int64_t value, int64_t count) {
    return (value < 0 || value >= count) ? E{} : static_cast<E>(value);
}

// x of the glyph at (run, index) of a paragraph; the end index may be the run's end.
double textGlyphX(const native::ParagraphFFI& paragraph, uint32_t run, uint32_t index) {
    const auto& r = paragraph.run(run);
    const std::size_t i = std::min<std::size_t>(index, r.glyphCount());
    return r.record()->xpos != nullptr ? r.record()->xpos[i] : 0.0;
}

double textLineWidth(const native::ParagraphFFI& paragraph, const native::GlyphLine& line) {
    return textGlyphX(paragraph, line.endRun(), line.endIndex()) -
           textGlyphX(paragraph, line.startRun(), line.startIndex());
}

// Line positions of a paragraph measured from its own top: the breaker may
// place later paragraphs below earlier ones.
double textParagraphTop(const native::LineList& list) {
    return list.size() > 0 ? list[0].top() : 0.0;
}

double textLastBottom(const native::LineList& list) {
    return list.size() > 0 ? list[list.size() - 1].bottom() - textParagraphTop(list) : 0.0;
}

// The breaker takes NaN, not a negative width, for "do not wrap".
double textBreakerWidth(double width) {
    return width < 0 ? std::numeric_limits<double>::quiet_NaN() : width;
}

struct TextTrims {
    double top = 0;
    double bottom = 0;
};

TextTrims textVerticalTrim(const native::LineDoubleList& lines,
                           const native::TextShapeResultFFI& shape, TextTrimTop trimTop,
                           TextTrimBottom trimBottom) {
    TextTrims out;
    const auto& paragraphs = shape.paragraphs();
    if (paragraphs.empty() || lines.size() == 0) return out;
    if (trimTop == TextTrimTop::none && trimBottom == TextTrimBottom::none) return out;
    auto fontOf = [](const native::GlyphRunNative& run) -> native::FontFFI* {
        return native::FontFFI::lookup(run.font());
    };
    if (trimTop != TextTrimTop::none && lines[0].size() > 0) {
        const auto line = lines[0][0];
        double h = 0;
        for (uint32_t r = line.startRun(); r <= line.endRun(); ++r) {
            const auto& run = paragraphs[0].run(r);
            auto* font = fontOf(run);
            if (font == nullptr) continue;
            const double metric = trimTop == TextTrimTop::cap ? font->capHeight() : font->xHeight();
            // Metrics are distances from the baseline, whatever their sign.
            h = std::max(h, std::abs(metric) * run.fontSize());
        }
        out.top = std::max(0.0, line.baseline() - h - line.top());
    }
    if (trimBottom != TextTrimBottom::none) {
        for (std::size_t p = std::min(lines.size(), paragraphs.size()); p-- > 0;) {
            if (lines[p].size() == 0) continue;
            const auto line = lines[p][lines[p].size() - 1];
            double bottom = line.bottom() - line.baseline();
            if (trimBottom == TextTrimBottom::text) {
                double d = 0;
                for (uint32_t r = line.startRun(); r <= line.endRun(); ++r) {
                    const auto& run = paragraphs[p].run(r);
                    if (auto* font = fontOf(run)) {
                        d = std::max(d, std::abs(font->descent()) * run.fontSize());
                    }
                }
                bottom -= d;
            }
            out.bottom = std::max(0.0, bottom);
            break;
        }
    }
    return out;
}

}  // namespace

struct Text::Impl {
    ComponentLinks runs;
    ComponentLinks styles;
    int nextStyleId = 0;
    std::map<int, std::weak_ptr<core::Core>> styleById;
    utilities::ChangeNotifier stylesNotifier;
    utilities::ChangeNotifier renderChange;
    // One notification per quiet period of builds; cancelled with the text.
    utilities::DebounceCallback renderChangeLater =
        utilities::makeDebounceCallback([this] { renderChange.notifyListeners(); });
    utilities::ChangeNotifier highlight;
    struct MeasureCache {
        TextSize request;
        TextSize answer;
    };
    std::optional<MeasureCache> measureCache;
};

Text::Text() : impl_(std::make_unique<Impl>()) {}

Text::~Text() {
    utilities::cancelDebounce(impl_->renderChangeLater);
    listeners_.clear();
    if (lines_) lines_->dispose();
    for (auto& result : toDispose_) result->dispose();
}

// ---- Dirt ----

void Text::markShapeDirty(bool sendToLayout) {
    clearMeasureCache();
    disposeShape();
    addDirt(ComponentDirt::path);
    markWorldTransformDirty();
    if (sendToLayout) markLayoutNodeDirty();
}

void Text::modifierShapeDirty() {
    clearMeasureCache();
    disposeShape();
    addDirt(ComponentDirt::path);
}

void Text::markPathDirty() { addDirt(ComponentDirt::path); }
void Text::markPaintDirty() { addDirt(ComponentDirt::paint); }

void Text::disposeShape() {
    for (auto& result : toDispose_) result->dispose();
    toDispose_.clear();
    shape_ = nullptr;
}

void Text::clearMeasureCache() { impl_->measureCache.reset(); }

void Text::markLayoutNodeDirty() {
    walkAncestors([](Component& ancestor) {
        if (dynamic_cast<LayoutComponent*>(&ancestor) != nullptr) {
            ancestor.addDirt(ComponentDirt::layoutStyle);
        }
        return true;
    });
}

void Text::setIsEditing(bool value) {
    isEditing_ = value;
    markShapeDirty();
    addDirt(ComponentDirt::paint);
}

// ---- Runs and styles ----

std::vector<TextValueRun*> Text::runs() const {
    std::vector<Component*> live;
    impl_->runs.appendLive(live);
    std::vector<TextValueRun*> out;
    out.reserve(live.size());
    for (Component* c : live) out.push_back(static_cast<TextValueRun*>(c));
    return out;
}

std::vector<TextValueRun*> Text::runsInUse() const {
    auto out = runs();
    for (const auto& listener : listeners_) out.push_back(&listener->run());
    return out;
}

int Text::runIndex(const TextValueRun& run) const {
    const auto list = runsInUse();
    const auto it = std::find(list.begin(), list.end(), &run);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::string Text::text() const {
    std::string out;
    for (TextValueRun* run : runsInUse()) out += run->text();
    return out;
}

std::vector<core::Id> Text::textRunIds() const {
    std::vector<core::Id> out;
    for (TextValueRun* run : runs()) out.push_back(run->id());
    return out;
}

std::vector<TextStyle*> Text::styles() const {
    std::vector<Component*> live;
    impl_->styles.appendLive(live);
    std::vector<TextStyle*> out;
    for (Component* c : live) out.push_back(static_cast<TextStyle*>(c));
    return out;
}

TextStyle* Text::styleFromShaperId(int id) const {
    const auto list = runsInUse();
    if (id < 0 || id >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(id)]->style();
}

utilities::ChangeNotifier& Text::stylesNotifier() { return impl_->stylesNotifier; }
utilities::ChangeNotifier& Text::renderChangeNotifier() { return impl_->renderChange; }
utilities::ChangeNotifier& Text::highlightNotifier() { return impl_->highlight; }

bool Text::updateStyles() {
    std::vector<TextStyle*> found;
    for (Component* child : children()) {
        if (auto* style = dynamic_cast<TextStylePaint*>(child)) found.push_back(style);
    }
    if (found == styles()) return false;
    impl_->styles.clear();
    for (TextStyle* style : found) {
        impl_->styles.add(*style);
        if (style->styleId() == -1) {
            style->setStyleId(impl_->nextStyleId++);
            impl_->styleById[style->styleId()] = style->weak_from_this();
        }
    }
    impl_->stylesNotifier.notifyListeners();
    return true;
}

bool Text::addStyle(TextStyle& style) {
    if (impl_->styles.contains(&style)) return false;
    impl_->styles.add(style);
    if (style.styleId() == -1) {
        style.setStyleId(impl_->nextStyleId++);
        impl_->styleById[style.styleId()] = style.weak_from_this();
    }
    impl_->stylesNotifier.notifyListeners();
    return true;
}

void Text::syncRuns() {
    impl_->runs.clear();
    for (Component* child : children()) {
        if (auto* run = dynamic_cast<TextValueRun*>(child)) impl_->runs.add(*run);
    }
    updateStyles();
}

void Text::sortChildren() {
    TextBase::sortChildren();
    syncRuns();
}

void Text::childAdded(Component& child) {
    TextBase::childAdded(child);
    // Follow the children at once, in child order, not only at the next sort.
    if (dynamic_cast<TextValueRun*>(&child) != nullptr ||
        dynamic_cast<TextStylePaint*>(&child) != nullptr) {
        syncRuns();
        markShapeDirty();
    }
}

void Text::childRemoved(Component& child) {
    TextBase::childRemoved(child);
    impl_->runs.remove(&child);
    impl_->styles.remove(&child);
    if (KavoFile* doc = document()) doc->markChildSortDirty(*this);
}

void Text::updateList(const std::vector<std::shared_ptr<TextRunListItem>>& items) {
    std::size_t k = 0;
    for (const auto& item : items) {
        if (!item || !item->instance) continue;
        if (k < listeners_.size()) {
            listeners_[k]->remap(item->instance);
        } else {
            auto listener = std::make_unique<TextValueRunListener>(*this, item->instance);
            listener->createProperties();
            listeners_.push_back(std::move(listener));
        }
        ++k;
    }
    while (listeners_.size() > k) {
        listeners_.back()->deleteProperties();
        listeners_.pop_back();
    }
    markShapeDirty();
}

// ---- Effective settings ----

TextAlignValue Text::align() const {
    const auto stored = textEnumOf<TextAlignValue>(alignValue(), 3);
    if (!layoutDirection_ || stored == TextAlignValue::center) return stored;
    return *layoutDirection_ == LayoutDirectionValue::ltr ? TextAlignValue::left
                                                         : TextAlignValue::right;
}

TextSizingValue Text::sizing() const { return textEnumOf<TextSizingValue>(sizingValue(), 3); }

TextSizingValue Text::effectiveSizing() const {
    if (!layoutWidthScale_ || *layoutWidthScale_ == LayoutScaleType::hug ||
        layoutHeightScale_ == LayoutScaleType::hug) {
        return sizing();
    }
    return TextSizingValue::fixed;
}

TextOverflowValue Text::overflow() const {
    if (isEditing_) return TextOverflowValue::visible;
    return textEnumOf<TextOverflowValue>(overflowValue(), 6);
}

// Only 1 reads as baseline: every other stored value, in range or not, is top.
TextOriginValue Text::textOrigin() const {
    return originValue() == 1 ? TextOriginValue::baseline : TextOriginValue::top;
}

TextTrimTop Text::verticalTrimTop() const {
    return textEnumOf<TextTrimTop>(verticalTrimValue() & 0xFF, 3);
}

TextTrimBottom Text::verticalTrimBottom() const {
    return textEnumOf<TextTrimBottom>((verticalTrimValue() >> 8) & 0xFF, 3);
}

VerticalTextAlignValue Text::verticalAlign() const {
    return textEnumOf<VerticalTextAlignValue>(verticalAlignValue(), 3);
}

bool Text::overflowAsFixed() const {
    return effectiveSizing() == TextSizingValue::fixed || !std::isnan(layoutWidth_);
}

double Text::breakWidth() const {
    const bool inLayout = dynamic_cast<LayoutComponent*>(parent()) != nullptr &&
                          dynamic_cast<Artboard*>(parent()) == nullptr;
    if (effectiveSizing() == TextSizingValue::autoWidth && !inLayout) return -1;
    return effectiveWidth();
}

// ---- Shaping ----

StyledText Text::makeStyled(native::FontFFI* defaultFont, bool /*withModifiers*/,
                            double fontScale, bool forEditing) const {
    std::u16string string;
    std::vector<native::TextRun> shaperRuns;
    const auto inUse = runsInUse();
    for (std::size_t i = 0; i < inUse.size(); ++i) {
        const std::u16string runText = toUtf16(inUse[i]->text());
        if (runText.empty()) continue;
        string += runText;
        TextStyle* style = inUse[i]->style();
        native::TextRun run;
        const double lineHeight = style != nullptr ? style->lineHeight() : -1;
        run.lineHeight = lineHeight >= 0 ? lineHeight * fontScale : lineHeight;
        native::FontFFI* font = style != nullptr ? style->font() : nullptr;
        run.font = font != nullptr ? font : defaultFont;
        run.fontSize = (style != nullptr ? style->fontSize() : 16) * fontScale;
        run.letterSpacing = (style != nullptr ? style->letterSpacing() : 0) * fontScale;
        run.unicharCount = codePointCount(runText);
        run.styleId = static_cast<int>(i);
        shaperRuns.push_back(run);
    }
    if (shaperRuns.empty() && !inUse.empty()) {
        TextStyle* style = inUse.front()->style();
        native::TextRun run;
        native::FontFFI* font = style != nullptr ? style->font() : nullptr;
        run.font = font != nullptr ? font : defaultFont;
        run.fontSize = (style != nullptr ? style->fontSize() : 16) * fontScale;
        run.unicharCount = codePointCount(toUtf16(inUse.front()->text()));
        run.styleId = 0;
        shaperRuns.push_back(run);
    }
    if (shaperRuns.empty() || (!forEditing && !string.empty())) {
        return StyledText::plain(std::move(string), std::move(shaperRuns));
    }
    return StyledText(std::move(string), std::move(shaperRuns));
}

bool Text::computeShapeWhenNecessary(int64_t dirt) {
    if ((dirt & ComponentDirt::path) == 0) return false;
    if (text_fonts::defaultFont() != nullptr) {
        computeShape();
        return true;
    }
    if (text_fonts::loadDefaultFont()) markShapeDirty();
    return false;
}

void Text::computeShape() {
    if (isEditing_) {
        native::Font::withFallbacks([this] { shapeNow(); });
    } else {
        native::Font::withoutFallbacks([this] { shapeNow(); });
    }
}

void Text::shapeNow() {
    markPaintDirty();
    shape_ = nullptr;
    if (lines_) {
        lines_->dispose();
        lines_.reset();
    }
    if (runsInUse().empty()) {
        box_ = native::AABB(0, 0, 0, 0);
        markBoundsChanged();
        return;
    }
    native::FontFFI* font = text_fonts::defaultFont();
    if (font == nullptr) return;
    fontScale_ = overflow() == TextOverflowValue::fitFontSize ? fitFontScale() : 1;
    const StyledText styled = makeStyled(font, false, fontScale_, false);
    auto shape = native::Font::shape(styled.text(), styled.runs());
    shapedLength_ = static_cast<int>(styled.text().size());
    if (!shape) return;
    shape_ = shape.get();
    toDispose_.push_back(std::move(shape));
    lines_ = shape_->breakLines(textBreakerWidth(breakWidth()), static_cast<native::TextAlign>(align()),
                                static_cast<native::TextWrap>(wrapValue() == 1 ? 1 : 0),
                                textEnumOf<native::TextWordBreak>(wordBreakValue(), 3));
}

// ---- Sizing ----

double Text::fitFontScale() {
    if (effectiveSizing() == TextSizingValue::autoWidth && !overflowAsFixed()) return 1;
    return fitFontScaleInBox(effectiveWidth(), overflowAsFixed() ? effectiveHeight() : unbounded);
}

double Text::fitFontScaleInBox(double width, double height) {
    native::FontFFI* font = text_fonts::defaultFont();
    if (font == nullptr) return 1;
    const bool allowTrim = effectiveSizing() != TextSizingValue::fixed;
    double maxFontSize = 0;
    for (TextValueRun* run : runsInUse()) {
        if (run->text().empty()) continue;
        const double size = run->style() != nullptr ? run->style()->fontSize() : 16;
        if (std::isinf(size)) return 1;
        if (std::isnan(size)) continue;
        maxFontSize = std::max(maxFontSize, size);
    }
    if (maxFontSize <= 1) return 1;
    const auto wrap = static_cast<native::TextWrap>(wrapValue() == 1 ? 1 : 0);
    const auto wordBreak = textEnumOf<native::TextWordBreak>(wordBreakValue(), 3);
    auto fits = [&](int64_t size) {
        const double scale = static_cast<double>(size) / maxFontSize;
        const StyledText styled = makeStyled(font, true, scale);
        bool result = false;
        native::Font::withFallbacks([&] {
            auto shape = native::Font::shape(styled.text(), styled.runs());
            if (!shape) return;
            auto lines = shape->breakLines(width, static_cast<native::TextAlign>(align()), wrap,
                                           wordBreak);
            double widest = 0;
            double sum = 0;
            const auto& paragraphs = shape->paragraphs();
            for (std::size_t p = 0; p < lines->size() && p < paragraphs.size(); ++p) {
                const auto list = (*lines)[p];
                for (std::size_t l = 0; l < list.size(); ++l) {
                    widest = std::max(widest, textLineWidth(paragraphs[p], list[l]));
                }
                sum += textLastBottom(list);
                sum += paragraphSpacing() * scale;
            }
            TextTrims trims;
            if (allowTrim) {
                trims = textVerticalTrim(*lines, *shape, verticalTrimTop(), verticalTrimBottom());
            }
            lines->dispose();
            shape->dispose();
            result = widest <= width && sum - trims.top - trims.bottom <= height;
        });
        return result;
    };
    int64_t lo = 1;
    int64_t best = 1;
    int64_t hi = static_cast<int64_t>(std::floor(std::min(maxFontSize, 16777216.0)));
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (fits(mid)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return static_cast<double>(best) / maxFontSize;
}

double Text::paragraphGap() const {
    return overflow() == TextOverflowValue::fitFontSize ? paragraphSpacing() * fontScale_
                                                        : paragraphSpacing();
}

TextBoundsInfo Text::computeBoundsInfo() const {
    TextBoundsInfo info;
    if (shape_ == nullptr || !lines_) return info;
    const auto& paragraphs = shape_->paragraphs();
    if (textOrigin() == TextOriginValue::baseline && lines_->size() > 0 &&
        (*lines_)[0].size() > 0) {
        info.minY = -(*lines_)[0][0].baseline();
    }
    double y = info.minY;
    const bool check = overflow() == TextOverflowValue::ellipsis && overflowAsFixed();
    int i = -1;
    int j = -1;
    double lastFitBottom = 0;
    for (std::size_t p = 0; p < lines_->size() && p < paragraphs.size(); ++p) {
        const auto list = (*lines_)[p];
        const double top = textParagraphTop(list);
        for (std::size_t l = 0; l < list.size(); ++l) {
            const auto line = list[l];
            info.maxWidth = std::max(info.maxWidth, textLineWidth(paragraphs[p], line));
            if (check) {
                if (line.bottom() - top + y > effectiveHeight()) {
                    i += 1;
                    continue;
                }
                lastFitBottom = line.bottom() - top + y;
                j += 1;
            }
            i += 1;
        }
        y += textLastBottom(list);
        y += paragraphGap();
    }
    if (check && j == -1) j = 0;
    info.isEllipsisLineLast = i == j;
    info.ellipsisLineIndex = j;
    info.totalHeight = j <= 0 ? y : lastFitBottom;
    if (effectiveSizing() != TextSizingValue::fixed) {
        const auto trims = textVerticalTrim(*lines_, *shape_, verticalTrimTop(),
                                            verticalTrimBottom());
        info.topTrim = trims.top;
        info.bottomTrim = trims.bottom;
    }
    return info;
}

void Text::layoutBox() {
    if (shape_ == nullptr || !lines_) return;
    const TextBoundsInfo info = computeBoundsInfo();
    const auto sizingNow = effectiveSizing();
    double boxWidth = 0;
    if (sizingNow == TextSizingValue::autoWidth) {
        boxWidth = std::isnan(layoutWidth_) ? info.maxWidth : layoutWidth_;
    } else {
        boxWidth = effectiveWidth() == 0 ? info.maxWidth : effectiveWidth();
    }
    double bottom = 0;
    if (sizingNow == TextSizingValue::fixed) {
        bottom = info.minY + effectiveHeight();
    } else if (!std::isnan(layoutHeight_)) {
        bottom = info.minY + layoutHeight_;
    } else {
        bottom = std::max(info.minY, info.totalHeight - paragraphGap() - info.topTrim -
                                         info.bottomTrim);
    }
    box_ = native::AABB(0, info.minY, boxWidth, bottom);
    const double w = box_.width();
    const double h = box_.height();
    switch (verticalAlign()) {
        case VerticalTextAlignValue::top:
            verticalAlignOffset_ = 0;
            break;
        case VerticalTextAlignValue::bottom:
            verticalAlignOffset_ = info.totalHeight - h;
            break;
        case VerticalTextAlignValue::middle:
            verticalAlignOffset_ = (info.totalHeight - h) / 2;
            break;
    }
    // The smallest start of the lines drawn.
    double smallestStart = unbounded;
    for (std::size_t p = 0; p < lines_->size(); ++p) {
        const auto list = (*lines_)[p];
        for (std::size_t l = 0; l < list.size(); ++l) {
            smallestStart = std::min(smallestStart, list[l].startX());
        }
    }
    if (smallestStart == unbounded) smallestStart = 0;
    double e = -w * originX();
    double d = -h * originY();
    double s = 1;
    if (overflow() == TextOverflowValue::fit) {
        const double sx =
            ((sizingNow != TextSizingValue::autoWidth || overflowAsFixed()) && info.maxWidth > w)
                ? w / info.maxWidth
                : 1;
        double g = 0;
        if (fitFromBaseline() && lines_->size() > 0 && (*lines_)[0].size() > 0) {
            g = (*lines_)[0][0].baseline();
        }
        const double sy = (overflowAsFixed() && info.totalHeight > h)
                              ? (h - g) / (info.totalHeight - g)
                              : 1;
        if (sx != 1 || sy != 1) {
            s = std::max(0.0, std::min(sx, sy));
            if (align() == TextAlignValue::center) {
                e += (w - info.maxWidth * s) / 2 - smallestStart * s;
            } else if (align() == TextAlignValue::right) {
                e += w - info.maxWidth * s - smallestStart * s;
            }
            d += g * (1 - s);
        }
    }
    if (verticalAlignValue() != 0 && overflowAsFixed()) {
        d = -h * originY();
        if (verticalAlign() == VerticalTextAlignValue::middle) {
            d += (h - info.totalHeight * s) / 2;
        } else if (verticalAlign() == VerticalTextAlignValue::bottom) {
            d += h - info.totalHeight * s;
        }
    }
    localTransform_ = native::Mat2D(s, 0, 0, s, e, d);
}

native::AABB Text::localBounds() const {
    const double w = box_.width();
    const double h = box_.height();
    return native::AABB(box_.minX() - w * originX(), box_.minY() - h * originY(),
                        box_.maxX() - w * originX(), box_.maxY() - h * originY());
}

// ---- Layout ----

TextSize Text::measure(LayoutMeasureMode widthMode, LayoutMeasureMode heightMode, double width,
                       double height) {
    const TextSize size{widthMode == LayoutMeasureMode::undefined ? unbounded : width,
                        heightMode == LayoutMeasureMode::undefined ? unbounded : height};
    if (impl_->measureCache && impl_->measureCache->request == size) {
        return impl_->measureCache->answer;
    }
    native::FontFFI* font = text_fonts::defaultFont();
    if (font == nullptr || runsInUse().empty()) return {};
    double limit = unbounded;
    if (effectiveSizing() != TextSizingValue::autoWidth) limit = this->width();
    limit = std::min(limit, size.width);
    const double scale = (overflow() == TextOverflowValue::fitFontSize &&
                          fitFontSizeResizesBox() && limit != unbounded)
                             ? fitFontScaleInBox(limit, size.height)
                             : 1;
    const StyledText styled = makeStyled(font, false, scale);
    ++measureShapings_;
    TextSize answer;
    native::Font::withFallbacks([&] {
        auto shape = native::Font::shape(styled.text(), styled.runs());
        if (!shape) return;
        const bool wraps =
            size.width != unbounded || effectiveSizing() == TextSizingValue::autoHeight;
        auto lines = shape->breakLines(
            limit, static_cast<native::TextAlign>(align()),
            wraps ? static_cast<native::TextWrap>(wrapValue() == 1 ? 1 : 0)
                  : native::TextWrap::noWrap,
            textEnumOf<native::TextWordBreak>(wordBreakValue(), 3));
        const auto& paragraphs = shape->paragraphs();
        double d = 0;
        if (textOrigin() == TextOriginValue::baseline && lines->size() > 0 &&
            (*lines)[0].size() > 0) {
            d = -(*lines)[0][0].baseline();
        }
        const bool ellipsis =
            overflow() == TextOverflowValue::ellipsis && sizing() == TextSizingValue::fixed;
        double y = d;
        double widest = 0;
        double bottom = 0;
        bool counted = false;
        bool stop = false;
        for (std::size_t p = 0; p < lines->size() && p < paragraphs.size() && !stop; ++p) {
            const auto list = (*lines)[p];
            const double top = textParagraphTop(list);
            for (std::size_t l = 0; l < list.size(); ++l) {
                const auto line = list[l];
                widest = std::max(widest, textLineWidth(paragraphs[p], line));
                const double lineBottom = line.bottom() - top;
                if (ellipsis && lineBottom + y > size.height) {
                    if (!counted) bottom = y + lineBottom;
                    stop = true;
                    break;
                }
                bottom = lineBottom + y;
                counted = true;
            }
            if (stop) break;
            y += textLastBottom(list);
            y += paragraphSpacing() * scale;
        }
        const auto trims = textVerticalTrim(*lines, *shape, verticalTrimTop(),
                                            verticalTrimBottom());
        double boxWidth = widest;
        double maxY = std::max(d, bottom - trims.top - trims.bottom);
        if (sizing() == TextSizingValue::fixed) {
            boxWidth = this->width();
            maxY = this->height() + d;
        } else if (sizing() == TextSizingValue::autoHeight) {
            boxWidth = this->width();
        }
        lines->dispose();
        toDispose_.push_back(std::move(shape));
        answer = {std::min(size.width, std::ceil(boxWidth)), std::min(size.height, std::ceil(maxY - d))};
    });
    impl_->measureCache = Impl::MeasureCache{size, answer};
    return answer;
}

void Text::controlSize(TextSize size, std::optional<LayoutScaleType> widthScale,
                       std::optional<LayoutScaleType> heightScale,
                       std::optional<LayoutDirectionValue> direction) {
    if (size.width == layoutWidth_ && size.height == layoutHeight_ &&
        widthScale == layoutWidthScale_ && heightScale == layoutHeightScale_ &&
        direction == layoutDirection_) {
        return;
    }
    layoutWidth_ = size.width;
    layoutHeight_ = size.height;
    layoutWidthScale_ = widthScale;
    layoutHeightScale_ = heightScale;
    layoutDirection_ = direction;
    markShapeDirty(false);
}

void Text::resetLayoutSizeOverride() {
    if (!std::isnan(layoutWidth_) || !std::isnan(layoutHeight_)) markShapeDirty();
    layoutWidth_ = layoutHeight_ = std::numeric_limits<double>::quiet_NaN();
    layoutWidthScale_.reset();
    layoutHeightScale_.reset();
}

// ---- Update ----

void Text::renderBuilt() {
    ++renderBuilds_;
    utilities::debounce(impl_->renderChangeLater);
    markBoundsChanged();
    clearMeasureCache();
    markLayoutNodeDirty();
    spacingDirty_ = false;
}

void Text::update(int64_t dirt) {
    TextBase::update(dirt);
    const bool shaped = computeShapeWhenNecessary(dirt);
    // This build answers the paint dirt that shaping raised.
    if (shaped) setDirtDirectly(this->dirt() & ~ComponentDirt::paint);
    const bool rebuild = shaped || (dirt & ComponentDirt::paint) != 0;
    if (!rebuild) return;
    if (!lines_ || shape_ == nullptr) return;
    layoutBox();
    renderBuilt();
}

void Text::onDirty(int64_t /*dirt*/) {
    // Paint effects and follow-path groups are not built yet; nothing else
    // reacts to dirt here.
}

void Text::onAdded() {
    TextBase::onAdded();
    syncRuns();
}

void Text::onRemoved() {
    utilities::cancelDebounce(impl_->renderChangeLater);
    TextBase::onRemoved();
    disposeShape();
    if (lines_) {
        lines_->dispose();
        lines_.reset();
    }
    impl_->styles.clear();
    impl_->styleById.clear();
}

void Text::detachLinks() {
    listeners_.clear();
    impl_->runs.clear();
    impl_->styles.clear();
    TextBase::detachLinks();
}

std::string Text::toString() const {
    return "Text(id: " + id().toString() + ", text: " + text() + ")";
}

// ---- Property hooks ----

namespace {
Backboard* textBackboard(const Component& c) {
    KavoFile* doc = c.document();
    return doc != nullptr ? &doc->backboard() : nullptr;
}
}  // namespace

void Text::alignValueChanged(int64_t, int64_t to) {
    markShapeDirty();
    if (auto* b = textBackboard(*this)) b->setDefaultTextAlign(to);
}

void Text::sizingValueChanged(int64_t, int64_t) { markShapeDirty(); }

void Text::widthChanged(double, double) {
    if (sizing() != TextSizingValue::autoWidth) {
        markShapeDirty();
    } else {
        markLayoutNodeDirty();
    }
}

void Text::heightChanged(double, double) {
    if (sizing() == TextSizingValue::fixed) {
        markShapeDirty();
    } else {
        markLayoutNodeDirty();
    }
}

void Text::overflowValueChanged(int64_t, int64_t to) {
    if (effectiveSizing() != TextSizingValue::autoWidth || overflowAsFixed()) {
        markShapeDirty();
    } else {
        markPaintDirty();
    }
    if (auto* b = textBackboard(*this)) b->setDefaultTextOverflow(to);
}

void Text::highlightTextRunsChanged(bool, bool to) {
    impl_->highlight.notifyListeners();
    if (auto* b = textBackboard(*this)) b->setDefaultTextHighlightTextRuns(to);
}

void Text::fitFontSizeResizesBoxChanged(bool, bool) {
    if (overflow() == TextOverflowValue::fitFontSize) markShapeDirty();
}

void Text::originXChanged(double, double) {
    markPaintDirty();
    markWorldTransformDirty();
    markBoundsChanged();
}

void Text::originYChanged(double from, double to) { originXChanged(from, to); }

void Text::paragraphSpacingChanged(double, double) {
    if (overflow() == TextOverflowValue::fitFontSize) {
        markShapeDirty();
    } else {
        markPaintDirty();
    }
    makeSpacingDirty();
}

void Text::originValueChanged(int64_t, int64_t) {
    markPaintDirty();
    markWorldTransformDirty();
}

void Text::wordBreakValueChanged(int64_t, int64_t) { markShapeDirty(); }
void Text::wrapValueChanged(int64_t, int64_t) { markShapeDirty(); }
void Text::verticalAlignValueChanged(int64_t, int64_t) { markShapeDirty(); }
void Text::fitFromBaselineChanged(bool, bool) { markShapeDirty(); }
void Text::textRunListSourceChanged(const core::Id&, const core::Id&) { markShapeDirty(); }
void Text::verticalTrimValueChanged(int64_t, int64_t) { markShapeDirty(); }

}  // namespace kavo::model
