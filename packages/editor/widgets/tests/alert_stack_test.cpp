// The alerts display's stack: order, slides, the retained set and presses.
#include <gtest/gtest.h>

#include "editor/kavo/editor_alert.hpp"
#include "editor/widgets/alert_stack.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {
namespace {

using std::chrono::milliseconds;

class PressAlert : public EditorAlert {
public:
    explicit PressAlert(bool dismissOnPress) : dismissOnPress_(dismissOnPress) {}
    bool dismissesOnPress() const override { return dismissOnPress_; }

private:
    bool dismissOnPress_;
};

class AlertStackTest : public ::testing::Test {
protected:
    void SetUp() override { utilities::setTimerSource(&timers); }
    void TearDown() override { utilities::setTimerSource(nullptr); }

    std::shared_ptr<EditorAlert> add(bool dismissOnPress = true) {
        auto alert = std::make_shared<PressAlert>(dismissOnPress);
        // As the file does: a dismissed alert leaves the list.
        subscriptions.push_back(alert->onDismiss([this](EditorAlert& gone) { remove(gone); }));
        auto next = list.value();
        next.push_back(alert);
        list.setValue(next);
        return alert;
    }
    void remove(EditorAlert& alert) {
        auto next = list.value();
        std::erase_if(next, [&](const auto& item) { return item.get() == &alert; });
        list.setValue(next);
    }
    // Advances the stack's frames and the timers together.
    void run(AlertStack& stack, milliseconds total, milliseconds frame = milliseconds(16)) {
        for (milliseconds done{0}; done < total; done += frame) {
            stack.advance(frame);
            timers.advance(frame);
        }
    }

    utilities::FakeTimers timers;
    utilities::ValueNotifier<AlertStack::Alerts> list;
    std::vector<utilities::Subscription> subscriptions;
};

TEST_F(AlertStackTest, NewestFirstInBothDisplays) {
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        list.setValue({});
        AlertStack stack(list, animated ? AlertsDirection::fromBottom : AlertsDirection::fromTop,
                         animated);
        EXPECT_TRUE(stack.entries().empty());
        EXPECT_FALSE(stack.castsShadow());
        auto older = add();
        auto newer = add();
        ASSERT_EQ(stack.entries().size(), 2u);
        EXPECT_EQ(stack.entries()[0].alert, newer);
        EXPECT_EQ(stack.entries()[1].alert, older);
        EXPECT_EQ(stack.castsShadow(), animated);
    }
}

TEST_F(AlertStackTest, NotAnimatedShowsTheListAsItIs) {
    AlertStack stack(list, AlertsDirection::fromTop, false);
    auto alert = add();
    EXPECT_EQ(stack.entries()[0].factor, 1);
    EXPECT_FALSE(stack.entries()[0].clipped());
    EXPECT_FALSE(stack.animating());
    alert->dismiss();
    EXPECT_TRUE(stack.entries().empty());
    EXPECT_EQ(stack.retainedCount(), 0u);
}

TEST_F(AlertStackTest, AnimatedPanelOpensAndStaysWhileItSlidesShut) {
    AlertStack stack(list, AlertsDirection::fromBottom, true);
    auto alert = add();
    ASSERT_EQ(stack.entries().size(), 1u);
    EXPECT_EQ(stack.entries()[0].factor, 0);
    EXPECT_TRUE(stack.entries()[0].clipped());
    run(stack, milliseconds(150));
    const double half = stack.entries()[0].factor;
    EXPECT_GT(half, 0.3);
    EXPECT_LT(half, 0.7);
    run(stack, milliseconds(200));
    EXPECT_EQ(stack.entries()[0].factor, 1);
    EXPECT_FALSE(stack.animating());

    alert->dismiss();
    ASSERT_EQ(stack.entries().size(), 1u);
    EXPECT_FALSE(stack.entries()[0].active);
    EXPECT_EQ(stack.entries()[0].factor, 1);
    run(stack, milliseconds(240));
    ASSERT_EQ(stack.entries().size(), 1u) << "still sliding shut";
    EXPECT_GT(stack.entries()[0].factor, 0);
    // Shut at 300 ms; the rebuild that drops it waits 15 ms.
    stack.advance(milliseconds(60));
    EXPECT_EQ(stack.retainedCount(), 0u);
    EXPECT_EQ(stack.entries().size(), 1u);
    timers.advance(AlertStack::kRebuildDelay);
    EXPECT_TRUE(stack.entries().empty());
}

TEST_F(AlertStackTest, AlertBackInTheListBeforeItShutOpensAgain) {
    AlertStack stack(list, AlertsDirection::fromBottom, true);
    auto alert = add();
    run(stack, milliseconds(320));
    remove(*alert);
    run(stack, milliseconds(100));
    auto next = list.value();
    next.push_back(alert);
    list.setValue(next);
    ASSERT_EQ(stack.entries().size(), 1u);
    EXPECT_TRUE(stack.entries()[0].active);
    run(stack, milliseconds(320));
    EXPECT_EQ(stack.entries()[0].factor, 1);
    EXPECT_EQ(stack.retainedCount(), 1u);
}

TEST_F(AlertStackTest, PressDismissesOnlyWhenTheKindAllowsIt) {
    AlertStack stack(list, AlertsDirection::fromTop, false);
    auto stays = add(false);
    auto goes = add(true);
    EXPECT_FALSE(stack.press(*stays));
    EXPECT_FALSE(stays->dismissed());
    EXPECT_TRUE(stack.press(*goes));
    EXPECT_FALSE(stack.press(*goes)) << "dismissed once";
    ASSERT_EQ(stack.entries().size(), 1u);
    EXPECT_EQ(stack.entries()[0].alert, stays);
}

TEST_F(AlertStackTest, DisposeCancelsThePendingRebuildAndStopsListening) {
    auto stack = std::make_unique<AlertStack>(list, AlertsDirection::fromBottom, true);
    auto alert = add();
    run(*stack, milliseconds(320));
    alert->dismiss();
    stack->advance(milliseconds(320));
    ASSERT_EQ(timers.timers.size(), 1u) << "the rebuild is pending";
    stack.reset();
    EXPECT_TRUE(timers.timers.empty());
    add();  // no listener left on the list
    EXPECT_EQ(list.listenerCount(), 0u);
}

TEST_F(AlertStackTest, SlideCurveEasesInAndOut) {
    EXPECT_EQ(alertSlideCurve(0), 0);
    EXPECT_EQ(alertSlideCurve(1), 1);
    EXPECT_DOUBLE_EQ(alertSlideCurve(0.5), 0.5);
    EXPECT_LT(alertSlideCurve(0.1), 0.1);
    EXPECT_GT(alertSlideCurve(0.9), 0.9);
    EXPECT_EQ(alertSlideCurve(-1), 0);
    EXPECT_EQ(alertSlideCurve(2), 1);
}

}  // namespace
}  // namespace kavo::editor
