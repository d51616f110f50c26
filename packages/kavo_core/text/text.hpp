// A drawable of styled text: it follows its value runs and styles, keeps its
// dirt and reshapes, sizes and fits itself in its update.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_core/generated/text_base.hpp"
#include "kavo_core/text/text_interface.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::utilities {
class ChangeNotifier;
}

namespace kavo::native {
class FontFFI;
class TextShapeResultFFI;
class LineDoubleList;
}  // namespace kavo::native

namespace kavo::model {

class StyledText;
class TextStyle;
class TextValueRun;
class TextValueRunListener;
class TextRunListItem;

enum class TextAlignValue { left, right, center };
enum class TextSizingValue { autoWidth, autoHeight, fixed };
enum class TextOverflowValue { visible, hidden, clipped, ellipsis, fit, fitFontSize };
enum class VerticalTextAlignValue { top, bottom, middle };
enum class TextOriginValue { top, baseline };
enum class TextTrimTop { none, cap, ex };
enum class TextTrimBottom { none, alphabetic, text };
enum class LayoutScaleType { fixed, fill, hug };
enum class LayoutDirectionValue { ltr, rtl };
enum class LayoutMeasureMode { undefined, exactly, atMost };

struct TextBoundsInfo {
    double minY = 0;
    double maxWidth = 0;
    double totalHeight = 0;
    int ellipsisLineIndex = -1;
    bool isEllipsisLineLast = false;
    double topTrim = 0;
    double bottomTrim = 0;
};

struct TextSize {
    double width = 0;
    double height = 0;
    bool operator==(const TextSize&) const = default;
};

class Text : public TextBase, public TextInterface {
public:
    static constexpr double unbounded = std::numeric_limits<double>::max();

    Text();
    ~Text() override;

    // ---- Dirt ----
    void markShapeDirty(bool sendToLayout = true) override;
    void modifierShapeDirty();
    void markPathDirty();
    void markPaintDirty() override;
    void makeSpacingDirty() override { spacingDirty_ = true; }
    bool spacingDirty() const { return spacingDirty_; }

    // ---- Runs and styles ----
    // Child runs, then runs made for a bound list.
    std::vector<TextValueRun*> runsInUse() const;
    std::vector<TextValueRun*> runs() const;
    int runIndex(const TextValueRun& run) const;
    bool isEmpty() const { return runsInUse().empty(); }
    std::string text() const;
    std::vector<core::Id> textRunIds() const;
    std::vector<TextStyle*> styles() const;
    TextStyle* styleFromShaperId(int id) const;
    // Re-collects the style children; true when the list changed.
    bool updateStyles();
    bool addStyle(TextStyle& style);
    utilities::ChangeNotifier& stylesNotifier();
    // Runs for the items of a bound list; generated runs are reused in order.
    void updateList(const std::vector<std::shared_ptr<TextRunListItem>>& items);
    std::size_t listListenerCount() const { return listeners_.size(); }

    // ---- Effective settings ----
    TextAlignValue align() const;
    TextSizingValue sizing() const;
    TextSizingValue effectiveSizing() const;
    TextOverflowValue overflow() const;
    TextOriginValue textOrigin() const;
    TextTrimTop verticalTrimTop() const;
    TextTrimBottom verticalTrimBottom() const;
    VerticalTextAlignValue verticalAlign() const;
    double effectiveWidth() const { return std::isnan(layoutWidth_) ? width() : layoutWidth_; }
    double effectiveHeight() const { return std::isnan(layoutHeight_) ? height() : layoutHeight_; }
    bool overflowAsFixed() const;
    double breakWidth() const;
    bool isEditing() const { return isEditing_; }
    void setIsEditing(bool value);
    void setAlign(TextAlignValue v) { setAlignValue(static_cast<int64_t>(v)); }
    void setSizing(TextSizingValue v) { setSizingValue(static_cast<int64_t>(v)); }
    void setOverflow(TextOverflowValue v) { setOverflowValue(static_cast<int64_t>(v)); }

    // ---- Shaping ----
    StyledText makeStyled(native::FontFFI* defaultFont, bool withModifiers, double fontScale = 1,
                          bool forEditing = false) const;
    void computeShape();
    bool hasShape() const { return shape_ != nullptr; }
    native::LineDoubleList* lines() const { return lines_.get(); }
    double fontScale() const { return fontScale_; }
    int shapedLength() const { return shapedLength_; }
    // Shape results waiting for the next dispose (display, measure).
    std::size_t pendingShapeResults() const { return toDispose_.size(); }

    // ---- Sizing ----
    double fitFontScaleInBox(double width, double height);
    TextBoundsInfo computeBoundsInfo() const;
    // Lays out the box, the vertical-align offset and the local transform
    // from the current shape (what the render build does first).
    void layoutBox();
    const native::AABB& box() const { return box_; }
    double verticalAlignOffset() const { return verticalAlignOffset_; }
    const native::Mat2D& localTransform() const { return localTransform_; }
    native::AABB localBounds() const override;

    // ---- Layout ----
    TextSize measure(LayoutMeasureMode widthMode, LayoutMeasureMode heightMode, double width,
                     double height);
    void controlSize(TextSize size, std::optional<LayoutScaleType> widthScale,
                     std::optional<LayoutScaleType> heightScale,
                     std::optional<LayoutDirectionValue> direction);
    void resetLayoutSizeOverride();
    double layoutWidth() const { return layoutWidth_; }
    double layoutHeight() const { return layoutHeight_; }
    int measureShapings() const { return measureShapings_; }
    utilities::ChangeNotifier& renderChangeNotifier();
    utilities::ChangeNotifier& highlightNotifier();
    int renderBuilds() const { return renderBuilds_; }

    std::string toString() const override;
    std::string defaultName() const override { return "Text"; }

    void update(int64_t dirt) override;
    void onDirty(int64_t dirt) override;
    void onAdded() override;
    void onRemoved() override;
    void sortChildren() override;
    void childRemoved(Component& child) override;
    void childAdded(Component& child) override;
    void detachLinks() override;

protected:
    void alignValueChanged(int64_t from, int64_t to) override;
    void sizingValueChanged(int64_t from, int64_t to) override;
    void widthChanged(double from, double to) override;
    void heightChanged(double from, double to) override;
    void overflowValueChanged(int64_t from, int64_t to) override;
    void highlightTextRunsChanged(bool from, bool to) override;
    void fitFontSizeResizesBoxChanged(bool from, bool to) override;
    void originXChanged(double from, double to) override;
    void originYChanged(double from, double to) override;
    void paragraphSpacingChanged(double from, double to) override;
    void originValueChanged(int64_t from, int64_t to) override;
    void wordBreakValueChanged(int64_t from, int64_t to) override;
    void wrapValueChanged(int64_t from, int64_t to) override;
    void verticalAlignValueChanged(int64_t from, int64_t to) override;
    void fitFromBaselineChanged(bool from, bool to) override;
    void textRunListSourceChanged(const core::Id& from, const core::Id& to) override;
    void verticalTrimValueChanged(int64_t from, int64_t to) override;

private:
    struct Impl;
    void syncRuns();
    void disposeShape();
    bool computeShapeWhenNecessary(int64_t dirt);
    void shapeNow();
    double fitFontScale();
    void markLayoutNodeDirty();
    void clearMeasureCache();
    void renderBuilt();
    double paragraphGap() const;

    std::unique_ptr<Impl> impl_;
    // Owned by toDispose_.
    native::TextShapeResultFFI* shape_ = nullptr;
    std::unique_ptr<native::LineDoubleList> lines_;
    std::vector<std::unique_ptr<native::TextShapeResultFFI>> toDispose_;
    std::vector<std::unique_ptr<TextValueRunListener>> listeners_;
    int shapedLength_ = 0;
    double fontScale_ = 1;
    double verticalAlignOffset_ = 0;
    native::AABB box_{0, 0, 0, 0};
    native::Mat2D localTransform_;
    bool isEditing_ = false;
    bool spacingDirty_ = false;
    double layoutWidth_ = std::numeric_limits<double>::quiet_NaN();
    double layoutHeight_ = std::numeric_limits<double>::quiet_NaN();
    std::optional<LayoutScaleType> layoutWidthScale_;
    std::optional<LayoutScaleType> layoutHeightScale_;
    std::optional<LayoutDirectionValue> layoutDirection_;
    int measureShapings_ = 0;
    int renderBuilds_ = 0;
};

}  // namespace kavo::model
