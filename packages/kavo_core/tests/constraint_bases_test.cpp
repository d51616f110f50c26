#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "announcement_test_support.hpp"
#include "kavo_core/constraints/scrolling/scroll_constraint.hpp"

namespace kavo::model {
namespace {

using announcement_test::animated;
using announcement_test::bound;
using announcement_test::Heard;
using announcement_test::local;
using announcement_test::sent;
using core::CoreValue;

CoreValue flagWord(int64_t value) {
    return CoreValue(value);
}
CoreValue wheelBit(bool value) {
    return CoreValue(value);
}

// Keeps the horizontal percentage as plain layers, so that the base's
// routing shows apart from the scroll constraint's own targets.
class LayeredPercentScroll : public ScrollConstraint {
public:
    using ScrollConstraint::scrollPercentXCore;
    double scrollPercentXCore() const override { return percent.stored; }
    std::optional<double> scrollPercentXAnimated() const override { return percent.animated; }
    std::optional<double> scrollPercentXBound() const override { return percent.bound; }
    void setScrollPercentXValue(double value) override { percent.stored = value; }
    void setScrollPercentXAnimatedValue(std::optional<double> value) override {
        percent.animated = value;
    }
    void setScrollPercentXBoundValue(std::optional<double> value) override {
        percent.bound = value;
    }

    AnimatableSlot<double> percent{0.0};
};

class ScrollConstraintTest : public announcement_test::LoggedObjectTest<LayeredPercentScroll> {
protected:
    ScrollConstraintTest() : LoggedObjectTest({467, 761}) {}

    LayeredPercentScroll& constraint = object;
};

// The wheel flag is bit 0 of the flags word: only the word's stored changes
// are journaled and sent; the flag's own announcements, and the word's while
// an animated or bound bit covers it, are neither.
TEST_F(ScrollConstraintTest, WheelFlagSequences) {
    struct Step {
        const char* name;
        std::function<void(ScrollConstraint&)> act;
        std::vector<Heard> heard;
        int64_t stored;
        int64_t effective;
    };
    const std::vector<Step> steps = {
        {"set the flag",
         [](ScrollConstraint& c) { c.setWheelInteractive(false); },
         {local(467, wheelBit(true), wheelBit(false)), sent(466, flagWord(1), flagWord(0))},
         0,
         0},
        {"set the word",
         [](ScrollConstraint& c) { c.setScrollFlags(1); },
         {sent(466, flagWord(0), flagWord(1)), local(467, wheelBit(false), wheelBit(true))},
         1,
         1},
        {"set the flag while animating",
         [this](ScrollConstraint& c) {
             log.startAnimating();
             c.setWheelInteractive(false);
         },
         {animated(467, true), local(466, flagWord(1), flagWord(0))},
         1,
         0},
        {"bind the flag",
         [](ScrollConstraint& c) { c.wheelInteractiveBind(true); },
         {bound(467, wheelBit(true)), local(466, flagWord(0), flagWord(1))},
         1,
         1},
        {"clear the binding",
         [](ScrollConstraint& c) { c.wheelInteractiveBind(std::nullopt); },
         {bound(467, CoreValue{})},
         1,
         1},
        {"animate without auto-key",
         [](ScrollConstraint& c) { c.setWheelInteractiveAnimated(false); },
         {animated(467, false), local(466, flagWord(1), flagWord(0))},
         1,
         0},
        {"set the word to the stored one",
         [](ScrollConstraint& c) { c.setScrollFlags(1); },
         {local(466, flagWord(0), flagWord(1)), local(467, wheelBit(false), wheelBit(true))},
         1,
         1},
        {"set the word while animating",
         [](ScrollConstraint& c) { c.setScrollFlags(3); },
         {sent(466, flagWord(1), flagWord(3))},
         3,
         3},
        {"key the flag",
         [](ScrollConstraint& c) { c.setWheelInteractiveKeyState(KeyState::keyframe); },
         {animated(467, false)},
         3,
         3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(constraint);
        EXPECT_EQ(log.take(), step.heard);
        EXPECT_EQ(constraint.scrollFlagsCore(), step.stored);
        EXPECT_EQ(constraint.scrollFlags(), step.effective);
        EXPECT_EQ(constraint.wheelInteractive(), (step.effective & 1) != 0);
    }
    log.stopAnimating();
}

// The scroll percentages keep their values in the scroll constraint's class;
// the base routes the writes and announces them.
TEST_F(ScrollConstraintTest, ComputedPercentagesRouteTheirLayers) {
    constraint.scrollPercentXBind(0.3);
    EXPECT_TRUE(log.take().empty());  // a binding is not announced
    constraint.setScrollPercentX(0.3);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(constraint.scrollPercentXBound(), std::optional<double>(0.3));

    constraint.setScrollPercentX(0.5);  // kept under the binding, which stays
    EXPECT_EQ(log.take(), std::vector<Heard>{sent(761, CoreValue(0.3), CoreValue(0.5))});
    EXPECT_EQ(constraint.scrollPercentXCore(), 0.5);
    EXPECT_EQ(constraint.scrollPercentX(), 0.3);
    constraint.scrollPercentXCore(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(log.take().empty());

    log.startAnimating();
    constraint.setScrollPercentX(0.7);
    EXPECT_EQ(log.take(), std::vector<Heard>{animated(761, true)});
    EXPECT_EQ(constraint.scrollPercentXCore(), 0.5);
    constraint.scrollPercentXBind(std::nullopt);
    EXPECT_EQ(constraint.scrollPercentX(), 0.7);
    KavoCoreContext::setKeyState(constraint, 761, KeyState::interpolated);
    EXPECT_EQ(log.take(), std::vector<Heard>{animated(761, false)});
    log.resetAnimated(constraint, 761);
    EXPECT_EQ(constraint.scrollPercentX(), 0.5);
    EXPECT_EQ(constraint.scrollPercentXKeyState(), KeyState::none);
    log.stopAnimating();

    ScrollConstraint copy;
    copy.copy(constraint);
    EXPECT_EQ(copy.scrollPercentX(), 0.0);
}

// Velocities and the active flag are read only; the content size announces a
// differing value but keeps what the layout measured.
TEST_F(ScrollConstraintTest, ReadOnlyValuesStoreNothing) {
    constraint.setVelocityX(3.0);
    constraint.velocityYBind(4.0);
    constraint.setScrollActive(true);
    constraint.scrollActiveBind(true);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(constraint.velocityX(), 0.0);
    EXPECT_FALSE(constraint.scrollActive());

    constraint.setComputedContentWidth(40.0);
    EXPECT_EQ(log.take(), std::vector<Heard>{sent(1069, CoreValue(0.0), CoreValue(40.0))});
    EXPECT_EQ(constraint.computedContentWidth(), 0.0);
    constraint.setComputedContentHeight(0.0);
    constraint.setComputedContentHeight(std::numeric_limits<double>::quiet_NaN());
    constraint.computedContentHeightBind(9.0);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(constraint.computedContentHeight(), 0.0);
}

}  // namespace
}  // namespace kavo::model
