#include "kavo_widgets/controls/click_listener.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavo_widgets/framework/view_host.hpp"
#include "kavo_widgets/testing/view_tester.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::ui {
namespace {

using testing::ViewTester;
using namespace std::chrono_literals;

class ClickListenerTest : public ::testing::Test {
protected:
    void mountClick(ClickListenerSettings s) {
        s.onClick = [this](PropagatingEvent&) { calls.push_back("click"); };
        s.onDoubleClick = [this](PropagatingEvent&) { calls.push_back("double"); };
        s.behavior = HitTestBehavior::opaque;
        tester.mount([s](Build& b) {
            b.add<PropagatingListenerRoot>({.child = [s](Build& b) { b.add<ClickListener>(s); }});
        });
    }
    void click(Duration gap, int buttons = kPrimaryButton) {
        tester.pump(gap);
        tester.down({20, 20}, buttons);
        tester.up({20, 20});
    }
    ViewTester tester;
    std::vector<std::string> calls;
};

struct TimingCase {
    std::chrono::milliseconds gap;
    std::vector<std::string> expected;
};

class ClickTimingTest : public ClickListenerTest,
                        public ::testing::WithParamInterface<TimingCase> {};

TEST_P(ClickTimingTest, SecondReleaseWithinWindowIsDoubleClick) {
    mountClick({});
    click(0ms);
    click(GetParam().gap);
    EXPECT_EQ(calls, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Gaps, ClickTimingTest,
                         ::testing::Values(TimingCase{200ms, {"click", "double"}},
                                           TimingCase{30ms, {"click", "click"}},
                                           TimingCase{300ms, {"click", "click"}},
                                           TimingCase{40ms, {"click", "click"}},
                                           TimingCase{41ms, {"click", "double"}}));

TEST_F(ClickListenerTest, ThirdReleaseInWindowIsAnotherDoubleClick) {
    mountClick({});
    click(0ms);
    click(100ms);
    click(100ms);
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "double", "double"}));
}

TEST_F(ClickListenerTest, DifferentButtonsAreTwoClicks) {
    mountClick({});
    click(0ms);
    click(100ms, kSecondaryButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "click"}));
}

TEST_F(ClickListenerTest, ButtonFilterIgnoresOtherButtons) {
    mountClick({.buttons = kPrimaryButton});
    click(0ms);
    click(100ms, kSecondaryButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"click"}));
}

TEST_F(ClickListenerTest, DragIsNoClickAndKeepsDoubleClickTiming) {
    mountClick({.suppressUpAfterDrag = true, .moveThreshold = 5});
    click(0ms);
    tester.pump(50ms);
    tester.down({20, 20});
    tester.move({26, 20});
    tester.up({26, 20});
    click(50ms);  // 100 ms after the first click
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "double"}));
}

TEST_F(ClickListenerTest, DisabledReportsNothing) {
    mountClick({.enabled = false});
    click(0ms);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ClickListenerTest, InnerClickClaimedStopsOuter) {
    tester.mount([this](Build& b) {
        b.add<PropagatingListenerRoot>({.child = [this](Build& b) {
            b.add<ClickListener>(
                {.child =
                     [this](Build& b) {
                         b.add<ClickListener>({.onClick =
                                                   [this](PropagatingEvent& e) {
                                                       calls.push_back("inner");
                                                       e.stopPropagation();
                                                   },
                                               .behavior = HitTestBehavior::opaque});
                     },
                 .onClick = [this](PropagatingEvent&) { calls.push_back("outer"); }});
        }});
    });
    tester.tap({5, 5});
    EXPECT_EQ(calls, (std::vector<std::string>{"inner"}));
}

TEST_F(ClickListenerTest, IgnoredChildGetsNoPointerButListenerDoes) {
    int childDowns = 0;
    tester.mount([&](Build& b) {
        b.add<PropagatingListenerRoot>({.child = [&](Build& b) {
            b.add<ClickListener>(
                {.child =
                     [&](Build& b) {
                         b.add<PointerListener>(
                             {.behavior = HitTestBehavior::opaque,
                              .onPointerDown = [&](const PointerEvent&) { ++childDowns; }});
                     },
                 .onClick = [this](PropagatingEvent&) { calls.push_back("click"); },
                 .ignoreChildPointer = true});
        }});
    });
    tester.tap({5, 5});
    EXPECT_EQ(childDowns, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"click"}));
}

TEST(DoubleClickListenableTest, LookupAndDependantRebuild) {
    ViewTester tester;
    utilities::ChangeNotifier given;
    utilities::ChangeNotifier* configured = nullptr;
    utilities::ChangeNotifier* seen = nullptr;
    int builds = 0;
    struct Reader : View {
        std::function<void(View&)> onBuild;
        void build(Build&) override { onBuild(*this); }
    };
    auto root = [&](Build& b) {
        b.add<DoubleClickListenable>({.listenable = configured, .child = [&](Build& b) {
                                          b.addPlain<Reader>().onBuild = [&](View& v) {
                                              ++builds;
                                              seen = DoubleClickListenable::of(v);
                                          };
                                      }});
    };
    tester.mount(root);
    tester.pump();
    ASSERT_NE(seen, nullptr);  // its own notifier
    configured = &given;
    tester.mount(root);
    tester.pump();
    EXPECT_EQ(seen, &given);
    EXPECT_EQ(DoubleClickListenable::find(tester.host()), nullptr);
}

TEST(SafeExitMouseRegionTest, RemovedWhileHoveredExitsOnce) {
    ViewTester tester;
    int enters = 0;
    int exits = 0;
    bool show = true;
    auto root = [&](Build& b) {
        if (show) {
            b.add<SafeExitMouseRegion>({.onEnter = [&](const PointerEvent&) { ++enters; },
                                        .onExit = [&](const PointerEvent&) { ++exits; }});
        }
    };
    tester.mount(root);
    tester.hover({10, 10});
    EXPECT_EQ(enters, 1);
    show = false;
    tester.mount(root);
    EXPECT_EQ(exits, 1);
    tester.hover({12, 12});
    EXPECT_EQ(exits, 1);
}

TEST(SafeExitMouseRegionTest, RemovedWhileNotHoveredCallsNothing) {
    ViewTester tester;
    int exits = 0;
    bool show = true;
    auto root = [&](Build& b) {
        if (show)
            b.add<SafeExitMouseRegion>(
                {.onEnter = {}, .onExit = [&](const PointerEvent&) { ++exits; }});
    };
    tester.mount(root);
    tester.hover({10, 10});
    tester.leave();
    EXPECT_EQ(exits, 1);
    show = false;
    tester.mount(root);
    EXPECT_EQ(exits, 1);
}

TEST(IgnoreMouseTest, ShutsOutPressesAndHover) {
    ViewTester tester;
    int downs = 0;
    int enters = 0;
    bool ignoring = true;
    auto root = [&](Build& b) {
        b.add<MouseRegion>(
            {.child =
                 [&](Build& b) {
                     b.add<IgnoreMouse>(
                         {.ignoring = ignoring, .child = [&](Build& b) {
                              b.add<PointerListener>(
                                  {.behavior = HitTestBehavior::opaque,
                                   .onPointerDown = [&](const PointerEvent&) { ++downs; }});
                          }});
                 },
             .onEnter = [&](const PointerEvent&) { ++enters; },
             .opaque = false});
    };
    tester.mount(root);
    tester.hover({5, 5});
    tester.tap({5, 5});
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(enters, 1);  // the region around still sees the pointer
    ignoring = false;
    tester.mount(root);
    tester.tap({5, 5});
    EXPECT_EQ(downs, 1);
}

struct SecondaryCase {
    int buttons;
    Qt::KeyboardModifiers modifiers;
    bool expected;
};

class SecondaryClickTest : public ::testing::TestWithParam<SecondaryCase> {};

TEST_P(SecondaryClickTest, Decides) {
    PointerEvent e;
    e.buttons = GetParam().buttons;
    e.modifiers = GetParam().modifiers;
    EXPECT_EQ(isSecondaryClick(e), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondaryClickTest,
    ::testing::Values(SecondaryCase{kSecondaryButton, {}, true},
                      SecondaryCase{kPrimaryButton, Qt::MetaModifier, true},
                      SecondaryCase{kPrimaryButton, {}, false},
                      SecondaryCase{kPrimaryButton | kSecondaryButton, {}, false},
                      SecondaryCase{kPrimaryButton | kSecondaryButton, Qt::MetaModifier, false}));

}  // namespace
}  // namespace kavo::ui
