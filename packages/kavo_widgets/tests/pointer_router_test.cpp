#include "kavo_widgets/framework/pointer_router.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::ui {
namespace {

using testing::ViewTester;

class PointerRouterTest : public ::testing::Test {
protected:
    ViewTester tester{QSize(200, 100)};
    std::vector<std::string> log;

    PointerListenerSettings listener(const std::string& name, HitTestBehavior behavior,
                                     ViewBuilder child = {}) {
        PointerListenerSettings s;
        s.child = std::move(child);
        s.behavior = behavior;
        s.onPointerDown = [this, name](const PointerEvent&) { log.push_back(name); };
        return s;
    }
};

struct BehaviorCase {
    HitTestBehavior top;
    std::vector<std::string> expected;
};

class HitBehaviorTest : public PointerRouterTest,
                        public ::testing::WithParamInterface<BehaviorCase> {};

TEST_P(HitBehaviorTest, DecidesWhatBehindIsHit) {
    tester.mount([this](Build& b) {
        b.add<PointerListener>(listener("below", HitTestBehavior::opaque));
        b.add<PointerListener>(listener("top", GetParam().top));
    });
    tester.down({10, 10});
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Behaviors, HitBehaviorTest,
                         ::testing::Values(BehaviorCase{HitTestBehavior::opaque, {"top"}},
                                           BehaviorCase{HitTestBehavior::translucent,
                                                        {"top", "below"}},
                                           BehaviorCase{HitTestBehavior::deferToChild, {"below"}}));

TEST_F(PointerRouterTest, NestedListenersGetTheEventInnermostFirstWithOneId) {
    std::vector<std::uint64_t> ids;
    tester.mount([&](Build& b) {
        auto outer = listener("outer", HitTestBehavior::deferToChild, [&](Build& b) {
            auto inner = listener("inner", HitTestBehavior::opaque);
            inner.onPointerMove = [&](const PointerEvent& e) { ids.push_back(e.eventId); };
            b.add<PointerListener>(inner);
        });
        outer.onPointerMove = [&](const PointerEvent& e) { ids.push_back(e.eventId); };
        b.add<PointerListener>(outer);
    });
    tester.down({10, 10});
    tester.move({300, 10});  // moves and releases follow the press's path, even outside
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]);
}

TEST_F(PointerRouterTest, MouseRegionsEnterOutermostFirstAndExitWhenLeft) {
    tester.mount([&](Build& b) {
        MouseRegionSettings outer;
        outer.opaque = false;
        outer.onEnter = [&](const PointerEvent&) { log.push_back("enter outer"); };
        outer.onExit = [&](const PointerEvent&) { log.push_back("exit outer"); };
        outer.child = [&](Build& b) {
            b.add<Padding>(
                {.padding = QMargins(0, 0, 100, 0), .child = [&](Build& b) {
                     MouseRegionSettings inner;
                     inner.onEnter = [&](const PointerEvent&) { log.push_back("enter inner"); };
                     inner.onExit = [&](const PointerEvent&) { log.push_back("exit inner"); };
                     inner.onHover = [&](const PointerEvent& e) {
                         log.push_back("hover inner " + std::to_string(int(e.localPosition.x())));
                     };
                     b.add<MouseRegion>(inner);
                 }});
        };
        b.add<MouseRegion>(outer);
    });
    tester.hover({50, 10});
    tester.hover({150, 10});
    tester.leave();
    EXPECT_EQ(log, (std::vector<std::string>{"enter outer", "enter inner", "hover inner 50",
                                             "exit inner", "exit outer"}));
}

TEST_F(PointerRouterTest, RegionAppearingUnderAStillPointerIsEnteredAfterTheFrame) {
    bool show = false;
    auto root = [&](Build& b) {
        if (show) {
            b.add<MouseRegion>(
                {.child = {}, .onEnter = [&](const PointerEvent&) { log.push_back("enter"); }});
        }
    };
    tester.mount(root);
    tester.hover({10, 10});
    show = true;
    tester.mount(root);
    EXPECT_EQ(log, (std::vector<std::string>{"enter"}));
}

TEST_F(PointerRouterTest, QtMouseAndWheelEventsAreTranslated) {
    std::vector<PointerEvent> seen;
    tester.mount([&](Build& b) {
        PointerListenerSettings s;
        s.behavior = HitTestBehavior::opaque;
        auto record = [&](const PointerEvent& e) { seen.push_back(e); };
        s.onPointerDown = s.onPointerMove = s.onPointerUp = s.onPointerHover = record;
        s.onPointerSignal = s.onPanZoomStart = s.onPanZoomUpdate = s.onPanZoomEnd = record;
        b.add<PointerListener>(s);
    });
    auto* target = tester.find<PointerListener>();
    const QPointF local(20, 30);
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    press.setTimestamp(1000);
    QApplication::sendEvent(target, &press);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(5, 0), global + QPointF(5, 0), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    move.setTimestamp(1010);
    QApplication::sendEvent(target, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    QWheelEvent pan(local, global, QPoint(3, 4), QPoint(), Qt::NoButton, Qt::NoModifier,
                    Qt::ScrollUpdate, false);
    QApplication::sendEvent(target, &pan);

    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].kind, PointerEventKind::down);
    EXPECT_EQ(seen[0].buttons, kPrimaryButton);
    EXPECT_EQ(seen[0].localPosition, local);
    EXPECT_EQ(seen[0].timeStamp, std::chrono::milliseconds(1000));
    EXPECT_TRUE(seen[0].modifiers.testFlag(Qt::ShiftModifier));
    EXPECT_EQ(seen[1].kind, PointerEventKind::move);
    EXPECT_EQ(seen[1].delta, QPointF(5, 0));
    EXPECT_EQ(seen[2].kind, PointerEventKind::up);
    EXPECT_EQ(seen[3].kind, PointerEventKind::signal);
    EXPECT_EQ(seen[3].scrollDelta, QPointF(0, -20));
    EXPECT_EQ(seen[4].kind, PointerEventKind::panZoomUpdate);
    EXPECT_EQ(seen[4].panDelta, QPointF(3, 4));
}

}  // namespace
}  // namespace kavo::ui
