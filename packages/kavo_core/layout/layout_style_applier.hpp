// What every object that hands native layout nodes or settings to a layout
// shares: the four ordered passes that write a native style, the facts about
// the layout parent they read, and the model-side layout enumerations.
#pragma once

#include <cstdint>
#include <vector>

#include "kavo_native/layout/layout_types.hpp"

namespace kavo::native {
class LayoutStyleFFI;
}

namespace kavo::model {

enum class ScaleType { fixed, fill, hug };
enum class LayoutType { flex, grid, stack };
enum class LayoutOverflow { visible, hidden, scroll };
enum class LayoutAlignmentType {
    topLeft, topCenter, topRight, centerLeft, center, centerRight, bottomLeft, bottomCenter,
    bottomRight, spaceBetweenStart, spaceBetweenCenter, spaceBetweenEnd
};
enum class LayoutStyleInterpolation { hold, linear, cubic, elastic, scripted };
enum class LayoutAnimationStyle { none, inherit, custom };
enum class LayoutCrossAlign { start, center, end };
enum class LayoutMainDistribute { start, center, end, spaceBetween };

// Member counts, for reading stored positions (past the end reads as the first).
namespace LayoutEnumCount {
inline constexpr int64_t scaleType = 3, layoutType = 3, unit = 4, flexDirection = 4, wrap = 3,
                         direction = 3, position = 3, display = 3, justify = 10, align = 11,
                         alignmentType = 12, interpolation = 5, animationStyle = 3;
}

// Facts about a provider's layout parent, built afresh for each sync.
struct LayoutSyncContext {
    bool parentIsGridLike = false;
    bool parentIsStack = false;
    int64_t parentJustifyItems = 7;
    bool widthIsHug = false;
    bool widthIsFill = false;
    bool isLtr = true;
    bool hasLayoutParent = false;
};

// Writes settings into a provider's native style; a pass it does not need is
// left empty.
class LayoutStyleApplier {
public:
    virtual ~LayoutStyleApplier() = default;
    virtual void applyBaseStyle(native::LayoutStyleFFI& /*style*/) {}
    virtual void applyContainerStyle(native::LayoutStyleFFI& /*style*/,
                                     const LayoutSyncContext& /*context*/) {}
    virtual void applyItemStyle(native::LayoutStyleFFI& /*style*/,
                                const LayoutSyncContext& /*context*/) {}
    virtual void applyPlacementStyle(native::LayoutStyleFFI& /*style*/,
                                     const LayoutSyncContext& /*context*/) {}
};

// Every base pass, then every container pass, then item, then placement, each
// over the whole list in order. Appliers must not join or leave meanwhile.
void applyLayoutStyles(const std::vector<LayoutStyleApplier*>& appliers,
                       native::LayoutStyleFFI& style, const LayoutSyncContext& context);

// Content that a hugging layout measures (shapes, images, text).
class IntrinsicallySizeable {
public:
    virtual ~IntrinsicallySizeable() = default;
    virtual native::LayoutSize measureLayout(double width, native::LayoutMeasureMode widthMode,
                                             double height,
                                             native::LayoutMeasureMode heightMode) = 0;
};

}  // namespace kavo::model
