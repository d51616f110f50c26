// The alerts display on screen: where panels sit, their slide, presses and pass-through.
#include <gtest/gtest.h>

#include "editor/kavo/alerts/simple_alert.hpp"
#include "editor/widgets/alerts_display.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/testing/view_tester.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {
namespace {

class TapAlert : public SimpleAlert {
public:
    explicit TapAlert(std::string text) : SimpleAlert(std::move(text), Options{false}) {}
    bool dismissesOnPress() const override { return true; }
};

class AlertsDisplayView : public ::testing::Test {
protected:
    void SetUp() override { utilities::setTimerSource(&timers); }
    void TearDown() override { utilities::setTimerSource(nullptr); }

    std::shared_ptr<EditorAlert> add(std::string text) {
        auto alert = std::make_shared<TapAlert>(std::move(text));
        subscriptions.push_back(alert->onDismiss([this](EditorAlert& gone) {
            auto next = list.value();
            std::erase_if(next, [&](const auto& item) { return item.get() == &gone; });
            list.setValue(next);
        }));
        auto next = list.value();
        next.push_back(alert);
        list.setValue(next);
        return alert;
    }
    void mount(AlertsDirection direction, bool animated) {
        tester.mount([this, direction, animated](ui::Build& b) {
            b.add<AlertsDisplay>({&list, direction, animated, {}});
        });
    }
    std::vector<AlertPanelBox*> boxesTopDown() const {
        auto boxes = tester.findAll<AlertPanelBox>();
        std::sort(boxes.begin(), boxes.end(),
                  [](auto* a, auto* b) { return a->geometry().top() < b->geometry().top(); });
        return boxes;
    }
    std::string textOf(AlertPanelBox* box) const {
        for (auto* label : tester.findAll<ui::Label>())
            if (box->isAncestorOf(label)) return label->settings().text;
        return {};
    }

    utilities::FakeTimers timers;
    utilities::ValueNotifier<AlertStack::Alerts> list;
    std::vector<utilities::Subscription> subscriptions;
    ui::testing::ViewTester tester{QSize(400, 300)};
};

TEST_F(AlertsDisplayView, NewestPanelOnTopAgainstItsEdge) {
    struct Case {
        AlertsDirection direction;
        bool animated;
    };
    for (auto c :
         {Case{AlertsDirection::fromTop, false}, Case{AlertsDirection::fromBottom, true}}) {
        SCOPED_TRACE(c.animated);
        list.setValue({});
        mount(c.direction, c.animated);
        add("older");
        add("newer");
        tester.pumpFrames(30);
        auto boxes = boxesTopDown();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(textOf(boxes[0]), "newer");
        EXPECT_EQ(textOf(boxes[1]), "older");
        EXPECT_GT(boxes[0]->height(), 0);
        if (c.direction == AlertsDirection::fromTop)
            EXPECT_EQ(boxes[0]->geometry().top(), AlertsDisplay::kInset);
        else
            EXPECT_EQ(boxes[1]->geometry().bottom() + 1, 300 - AlertsDisplay::kInset);
    }
}

TEST_F(AlertsDisplayView, AnimatedPanelSlidesShutBeforeItGoes) {
    mount(AlertsDirection::fromBottom, true);
    auto alert = add("bye");
    tester.pumpFrames(30);
    auto* box = tester.find<AlertPanelBox>();
    ASSERT_NE(box, nullptr);
    const int open = box->height();
    EXPECT_GT(open, 0);
    alert->dismiss();
    tester.pumpFrames(9);  // 150 ms of 300
    ASSERT_EQ(tester.findAll<AlertPanelBox>().size(), 1u);
    EXPECT_LT(tester.find<AlertPanelBox>()->height(), open);
    EXPECT_GT(tester.find<AlertPanelBox>()->height(), 0);
    tester.pumpFrames(12);
    timers.advance(AlertStack::kRebuildDelay);
    tester.pumpFrames(2);
    EXPECT_TRUE(tester.findAll<AlertPanelBox>().empty());
}

TEST_F(AlertsDisplayView, NotAnimatedPanelGoesAtOnce) {
    mount(AlertsDirection::fromTop, false);
    auto alert = add("bye");
    tester.pumpFrames(1);
    ASSERT_EQ(tester.findAll<AlertPanelBox>().size(), 1u);
    alert->dismiss();
    tester.pumpFrames(1);
    EXPECT_TRUE(tester.findAll<AlertPanelBox>().empty());
}

TEST_F(AlertsDisplayView, PressOnAPanelDismissesAndElsewherePassesThrough) {
    int behind = 0;
    tester.mount([this, &behind](ui::Build& b) {
        b.add<ui::PointerListener>(
            {{}, ui::HitTestBehavior::opaque, [&behind](const ui::PointerEvent&) { ++behind; }});
        b.add<AlertsDisplay>({&list, AlertsDirection::fromTop, false, {}});
    });
    auto alert = add("tap me");
    tester.pumpFrames(1);
    auto* box = tester.find<AlertPanelBox>();
    ASSERT_NE(box, nullptr);
    tester.tap(QPointF(200, 280));
    EXPECT_EQ(behind, 1) << "the empty area lets the press through";
    EXPECT_FALSE(alert->dismissed());
    tester.tap(QPointF(box->geometry().center()));
    EXPECT_TRUE(alert->dismissed());
    EXPECT_EQ(behind, 1) << "a panel blocks what lies behind it";
}

}  // namespace
}  // namespace kavo::editor
