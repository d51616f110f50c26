// A scroll constraint in a laid-out document: extents, offsets applied to
// the content's children, index and percent targets, drags, wheel and
// trackpad phases, physics frames and the scroll bar.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "layout_test_support.hpp"
#include "kavo_core/animation/runtime/pointer_router.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/constraints/scrolling/clamped_scroll_physics.hpp"
#include "kavo_core/constraints/scrolling/elastic_scroll_physics.hpp"
#include "kavo_core/constraints/scrolling/scroll_bar_constraint.hpp"
#include "kavo_core/constraints/scrolling/scroll_constraint.hpp"
#include "kavo_core/generated/artboard_component_list.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/layout/layout_component_style.hpp"

namespace kavo::model {
namespace {

constexpr double kScrollFrame = 1.0 / 60.0;
constexpr int kScrollFrameFlags = AdvanceFlags::animate;

// A 200 x 400 viewport holding a 200 x `contentHeight` column content with
// a vertical gap of 10 and `items` children 200 x 100, scrolled vertically.
class ScrollFixture : public ::testing::Test, public layout_test::LayoutDocumentFixture {
protected:
    void SetUp() override {
        if (artboard->layoutNode() == nullptr) GTEST_SKIP() << "no native layout engine";
        addStyle(*artboard, {});
        artboard->setWidth(400);
        artboard->setHeight(400);
    }

    void build(double contentHeight = 1000, int items = 5) {
        viewport = addLayout(*artboard, 200, 400);
        content = addLayout(*viewport, 200, contentHeight, [](LayoutComponentStyle& s) {
            s.setFlexDirection(native::LayoutFlexDirection::column);
            s.setGapVertical(10);
            s.setGapVerticalUnitsValue(1);
        });
        for (int i = 0; i < items; ++i) children.push_back(addLayout(*content, 200, 100));
        file.batchSync([&] { scroll = addNode<ScrollConstraint>(*content); });
    }

    void layOut() { artboard->advance(0); }
    void frame(double seconds = kScrollFrame) { artboard->advance(seconds, kScrollFrameFlags); }
    void settle(int limit = 600) {
        for (int i = 0; i < limit && (scroll->physicsActive() || scroll->isScrollGestureActive());
             ++i) {
            frame();
        }
    }

    double childWorldY(int i) const {
        return children[static_cast<std::size_t>(i)]->worldTransform()[5];
    }

    std::shared_ptr<LayoutComponent> viewport, content;
    std::vector<std::shared_ptr<LayoutComponent>> children;
    std::shared_ptr<ScrollConstraint> scroll;
};

// ---- Extents and the per-frame offset ----

TEST_F(ScrollFixture, ExtentsComeFromTheLaidOutBoxes) {
    build();
    layOut();
    EXPECT_EQ(scroll->contentHeight(), 1000);
    EXPECT_EQ(scroll->viewportHeight(), 400);
    EXPECT_EQ(scroll->maxOffsetY(), -600);
    EXPECT_EQ(scroll->minOffsetY(), 0);
    EXPECT_DOUBLE_EQ(scroll->visibleHeightRatio(), 0.4);
    EXPECT_EQ(scroll->scrollItemCount(), 5);
    EXPECT_EQ(scroll->defaultName(), "Scroll");
    EXPECT_EQ(scroll->computedContentHeight(), 1000);
}

TEST_F(ScrollFixture, ShortContentDoesNotScroll) {
    build(300, 2);
    layOut();
    EXPECT_EQ(scroll->maxOffsetY(), 0);
    EXPECT_DOUBLE_EQ(scroll->visibleHeightRatio(), 1);
}

TEST_F(ScrollFixture, ChildrenMoveByTheClampedOffsetOnActedAxesOnly) {
    build();
    layOut();
    const double restY = childWorldY(1);
    const double restX = children[1]->worldTransform()[4];
    scroll->setScrollOffsetY(-150);
    scroll->setScrollOffsetX(-50);
    layOut();
    EXPECT_EQ(childWorldY(1), restY - 150);
    EXPECT_EQ(children[1]->worldTransform()[4], restX) << "a vertical scroll ignores x";
    EXPECT_EQ(scroll->constrainedChildCount(), 5);

    scroll->stopPhysics();
    scroll->setScrollOffsetY(-5000);
    layOut();
    EXPECT_EQ(childWorldY(1), restY - 600) << "clamped to the range";

    scroll->setStrength(0.5);
    layOut();
    EXPECT_EQ(childWorldY(1), restY - 300);
}

// ---- Index and percent targets ----

TEST_F(ScrollFixture, TargetsWaitForLayoutThenResolve) {
    build();
    scroll->setScrollPercentY(1);
    EXPECT_TRUE(scroll->hasPendingIntents()) << "the viewport has no laid-out size yet";
    EXPECT_EQ(scroll->scrollOffsetY(), 0);
    layOut();
    EXPECT_FALSE(scroll->hasPendingIntents());
    EXPECT_EQ(scroll->scrollOffsetY(), -600);
    EXPECT_DOUBLE_EQ(scroll->scrollPercentY(), 1);

    scroll->setScrollIndex(2);
    EXPECT_EQ(scroll->scrollOffsetY(), -220);
    EXPECT_DOUBLE_EQ(scroll->scrollIndex(), 2);
    scroll->setScrollIndex(2.5);
    EXPECT_EQ(scroll->scrollOffsetY(), -275);
    scroll->scrollIndexBind(std::nan(""));
    EXPECT_EQ(scroll->scrollOffsetYBound(), 0) << "not a number scrolls to the start";
}

TEST_F(ScrollFixture, ClearingAnAnimatedOrBoundTargetClearsThatLayer) {
    struct Case {
        std::string name;
        std::function<void(ScrollConstraint&, std::optional<double>)> set;
        std::function<std::optional<double>(const ScrollConstraint&)> layer;
        double value, offset;
    };
    const auto animated = [](const ScrollConstraint& s) { return s.scrollOffsetYAnimated(); };
    const auto bound = [](const ScrollConstraint& s) { return s.scrollOffsetYBound(); };
    const Case cases[] = {
        {"animated index", [](ScrollConstraint& s, auto v) { s.setScrollIndexAnimated(v); },
         animated, 2, -220},
        {"bound index", [](ScrollConstraint& s, auto v) { s.scrollIndexBind(v); }, bound, 2, -220},
        {"animated percent", [](ScrollConstraint& s, auto v) { s.setScrollPercentYAnimated(v); },
         animated, 0.5, -300},
        {"bound percent", [](ScrollConstraint& s, auto v) { s.scrollPercentYBind(v); }, bound, 0.5,
         -300},
    };
    build();
    layOut();
    scroll->setScrollOffsetY(-100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*scroll, c.value);
        EXPECT_EQ(c.layer(*scroll), c.offset);
        EXPECT_EQ(scroll->scrollOffsetY(), c.offset);
        c.set(*scroll, std::nullopt);
        EXPECT_FALSE(c.layer(*scroll).has_value()) << "not item 0's offset";
        EXPECT_EQ(scroll->scrollOffsetY(), -100) << "the stored offset shows again";
        layOut();
        EXPECT_FALSE(scroll->hasPendingIntents());
        EXPECT_EQ(scroll->scrollOffsetY(), -100);
    }
}

TEST_F(ScrollFixture, PendingClearedTargetDoesNotComeBackAfterLayout) {
    build();
    scroll->setScrollIndexAnimated(3);
    EXPECT_TRUE(scroll->hasPendingIntents());
    scroll->setScrollIndexAnimated(std::nullopt);
    EXPECT_FALSE(scroll->hasPendingIntents());
    layOut();
    EXPECT_FALSE(scroll->scrollOffsetYAnimated().has_value());
}

TEST_F(ScrollFixture, TargetsAreIgnoredDuringADrag) {
    build();
    layOut();
    scroll->initPhysics();
    scroll->setScrollPercentY(1);
    scroll->setScrollIndex(3);
    EXPECT_EQ(scroll->scrollOffsetY(), 0);
    EXPECT_FALSE(scroll->hasPendingIntents());
}

TEST_F(ScrollFixture, AnimatedTargetsOverListsWaitForTheFileHook) {
    build();
    file.batchSync([&] { addNode<ArtboardComponentList>(*content); });
    layOut();
    ASSERT_TRUE(scroll->hasListChildren());
    scroll->setScrollPercentYAnimated(0.5);
    EXPECT_FALSE(scroll->scrollOffsetYAnimated().has_value()) << "no hook answers false";
    EXPECT_EQ(scroll->scrollPercentYAnimated(), 0.5) << "held for reading";
    scroll->setScrollIndexAnimated(2);
    EXPECT_FALSE(scroll->scrollOffsetYAnimated().has_value());

    file.host().shouldUpdateScrollOffset = [] { return true; };
    scroll->setScrollPercentYAnimated(1);
    EXPECT_EQ(scroll->scrollOffsetYAnimated(), -600);

    file.host().shouldUpdateScrollOffset = []() -> bool { throw std::runtime_error("host"); };
    EXPECT_THROW(scroll->setScrollPercentYAnimated(0.25), std::runtime_error);
    EXPECT_EQ(scroll->scrollOffsetYAnimated(), -600) << "nothing half-written";
    EXPECT_FALSE(scroll->hasPendingIntents());
    spine_test::expectEditsStillRecorded(file);
}

// ---- Scrolling to a position ----

TEST_F(ScrollFixture, ScrollToPositionByPhysicsKind) {
    build();
    layOut();
    // Elastic glides there over frames.
    scroll->scrollToPosition(0, -300);
    EXPECT_EQ(scroll->scrollOffsetY(), 0);
    EXPECT_EQ(scroll->effectiveScrollOffsetY(), -300);
    settle();
    EXPECT_EQ(scroll->scrollOffsetY(), -300);

    // Clamped jumps at once, held inside the range.
    scroll->setPhysicsTypeValue(1);
    ASSERT_NE(dynamic_cast<ClampedScrollPhysics*>(scroll->physics()), nullptr);
    scroll->scrollToPosition(0, -900);
    EXPECT_EQ(scroll->scrollOffsetY(), -600);
    scroll->scrollToPosition(0, -100);
    EXPECT_EQ(scroll->scrollOffsetY(), -100);

    // Without physics it jumps as asked.
    scroll->setPhysics(nullptr);
    scroll->scrollToPosition(0, -250);
    EXPECT_EQ(scroll->scrollOffsetY(), -250);
}

TEST_F(ScrollFixture, ChangingThePhysicsKindReplacesTheObject) {
    build();
    layOut();
    auto* first = scroll->physics();
    ASSERT_NE(dynamic_cast<ElasticScrollPhysics*>(first), nullptr);
    const auto firstId = first->id();
    scroll->setPhysicsTypeValue(1);
    EXPECT_EQ(file.resolve<ScrollPhysics>(firstId), nullptr);
    ASSERT_NE(scroll->physics(), nullptr);
    EXPECT_EQ(scroll->physicsId(), scroll->physics()->id());
    EXPECT_EQ(scroll->physics()->constraint(), scroll.get());
    const auto secondId = scroll->physicsId();
    file.batchSync([&] { file.removeObject(*scroll); });
    EXPECT_EQ(file.resolve<ScrollPhysics>(secondId), nullptr) << "leaves with its constraint";
    spine_test::expectEditsStillRecorded(file);
}

// ---- Drags ----

TEST_F(ScrollFixture, DragThresholdAndMultiplier) {
    build();
    layOut();
    scroll->setScrollOffsetY(-300);
    scroll->setThreshold(10);
    const auto proxies = scroll->draggables();
    ASSERT_EQ(proxies.size(), 1u);
    auto& proxy = *proxies[0];
    EXPECT_EQ(proxy.hitComponent(), viewport);
    ASSERT_TRUE(proxy.startDrag({0, 0}, 0));
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_FALSE(proxy.drag({0, 8}, 16000));
    EXPECT_EQ(scroll->scrollOffsetY(), -300);
    EXPECT_TRUE(proxy.drag({0, 12}, 32000));
    EXPECT_EQ(scroll->scrollOffsetY(), -288) << "the whole distance from the press";

    scroll->setDragMultiplier(2);
    EXPECT_TRUE(proxy.drag({0, 7}, 48000));
    EXPECT_EQ(scroll->scrollOffsetY(), -298);
    proxy.endDrag();
    EXPECT_FALSE(scroll->isDragging());
}

TEST_F(ScrollFixture, NonInteractiveDeclinesDrags) {
    build();
    layOut();
    scroll->setInteractive(false);
    auto proxy = scroll->draggables().front();
    EXPECT_FALSE(proxy->startDrag({0, 0}, 0));
    EXPECT_FALSE(proxy->drag({0, 50}, 10));
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(scroll->scrollOffsetY(), 0);
}

TEST_F(ScrollFixture, ReleasedDragFlingsAndSettlesInsideTheRange) {
    build();
    layOut();
    scroll->setScrollOffsetY(-300);
    auto proxy = scroll->draggables().front();
    proxy->startDrag({0, 0}, 0);
    for (int i = 1; i <= 5; ++i) proxy->drag({0, -20.0 * i}, 16000.0 * i);
    EXPECT_EQ(scroll->scrollOffsetY(), -400);
    proxy->endDrag();
    ASSERT_TRUE(scroll->physicsRunning());
    frame();
    EXPECT_LT(scroll->scrollOffsetY(), -400) << "coasts on toward the end";
    EXPECT_TRUE(scroll->scrollActive());
    settle();
    EXPECT_FALSE(scroll->physicsActive());
    EXPECT_GE(scroll->scrollOffsetY(), -600);
    EXPECT_EQ(scroll->velocityY(), 0);
}

TEST_F(ScrollFixture, HoldingStillAcrossAFrameLosesTheFlingSpeed) {
    build();
    layOut();
    scroll->setScrollOffsetY(-300);
    auto proxy = scroll->draggables().front();
    proxy->startDrag({0, 0}, 0);
    proxy->drag({0, -20}, 16000);
    proxy->drag({0, -40}, 32000);
    frame();
    EXPECT_NE(scroll->velocityY(), 0);
    frame();
    EXPECT_EQ(scroll->velocityY(), 0);
}

TEST_F(ScrollFixture, ClampedDragPastTheEndReturnsOnTheNextFrame) {
    build();
    layOut();
    scroll->setPhysicsTypeValue(1);
    scroll->setScrollOffsetY(-590);
    auto proxy = scroll->draggables().front();
    proxy->startDrag({0, 0}, 0);
    proxy->drag({0, -50}, 16000);
    EXPECT_EQ(scroll->scrollOffsetY(), -640);
    EXPECT_EQ(scroll->clampedOffsetY(), -600) << "shown at the end while held";
    proxy->endDrag();
    frame();
    EXPECT_EQ(scroll->scrollOffsetY(), -600);
}

TEST_F(ScrollFixture, WithoutPhysicsDragsClampAtTheEnds) {
    build();
    layOut();
    scroll->setPhysics(nullptr);
    auto proxy = scroll->draggables().front();
    proxy->startDrag({0, 0}, 0);
    proxy->drag({0, 80}, 16000);
    EXPECT_EQ(scroll->scrollOffsetY(), 0);
    proxy->drag({0, -2000}, 32000);
    EXPECT_EQ(scroll->scrollOffsetY(), -600);
}

TEST(ViewportProxyTest, DeclinesOnceItsConstraintIsGone) {
    auto constraint = std::make_shared<ScrollConstraint>();
    ViewportDraggableProxy proxy(*constraint);
    constraint->beginScrollGesture();
    ASSERT_TRUE(proxy.isScrollGestureActive());
    constraint.reset();
    EXPECT_EQ(proxy.hitComponent(), nullptr);
    EXPECT_FALSE(proxy.isScrollGestureActive());
    EXPECT_FALSE(proxy.isWheelEnabled());
    EXPECT_FALSE(proxy.startDrag({0, 0}, 0));
    EXPECT_FALSE(proxy.drag({0, 10}, 1));
    proxy.endDrag();
    EXPECT_FALSE(proxy.wantsScroll({{0, 10}, ScrollPhase::update, false}));
    EXPECT_FALSE(proxy.scroll({{0, 10}, ScrollPhase::update, false}, 0));
    proxy.cancelScroll();
}

// ---- Wheel and trackpad ----

TEST(ScrollPhaseTest, PositionsCrossByOneTable) {
    for (std::size_t i = 0; i < scrollPhaseOrder.size(); ++i) {
        const auto phase = scrollPhaseOrder[i];
        EXPECT_EQ(scrollPhasePosition(phase), static_cast<int>(i));
        EXPECT_EQ(scrollPhaseAt(static_cast<int>(i)), phase);
    }
    EXPECT_EQ(scrollPhasePosition(ScrollPhase::inertiaCancel), 4);
    EXPECT_FALSE(scrollPhaseAt(5).has_value());
    EXPECT_FALSE(scrollPhaseAt(-1).has_value());
}

TEST_F(ScrollFixture, WantsScrollByPhaseDeviceAndPosition) {
    struct Case {
        std::string name;
        double offset;
        ScrollPhase phase;
        double deltaY;
        bool trackpad;
        bool wanted;
    };
    const Case cases[] = {
        {"wheel into the content", -300, ScrollPhase::update, -10, false, true},
        {"wheel past the end", -600, ScrollPhase::update, -10, false, false},
        {"wheel back from the end", -600, ScrollPhase::update, 10, false, true},
        {"trackpad stretching past the end", -600, ScrollPhase::update, -10, true, true},
        {"trackpad past the start", 0, ScrollPhase::momentum, 10, true, true},
        {"horizontal only", -300, ScrollPhase::update, 0, false, false},
        {"cancel with nothing going on", -300, ScrollPhase::inertiaCancel, 0, false, false},
    };
    build();
    layOut();
    auto proxy = std::dynamic_pointer_cast<ViewportDraggableProxy>(scroll->draggables().front());
    ASSERT_NE(proxy, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setScrollOffsetY(c.offset);
        EXPECT_EQ(proxy->wantsScroll({{3, c.deltaY}, c.phase, c.trackpad}), c.wanted);
    }
    scroll->beginScrollGesture();
    EXPECT_TRUE(proxy->wantsScroll({{}, ScrollPhase::inertiaCancel, true}))
        << "a cancel is wanted while a gesture is active";

    scroll->setPhysicsTypeValue(1);
    scroll->setScrollOffsetY(-600);
    EXPECT_FALSE(proxy->wantsScroll({{0, -10}, ScrollPhase::update, true}))
        << "clamped physics cannot stretch";

    scroll->setScrollFlags(0);
    scroll->setScrollOffsetY(-300);
    EXPECT_FALSE(proxy->wantsScroll({{0, -10}, ScrollPhase::update, false}));
    EXPECT_FALSE(proxy->scroll({{0, -10}, ScrollPhase::update, false}, 0));
    EXPECT_EQ(scroll->scrollOffsetY(), -300);
}

TEST_F(ScrollFixture, TrackpadGestureFromBeginToEnd) {
    build();
    layOut();
    scroll->setScrollOffsetY(-300);
    ViewportDraggableProxy proxy(*scroll);
    EXPECT_TRUE(proxy.scroll({{}, ScrollPhase::begin, true}, 0));
    EXPECT_TRUE(scroll->isScrollGestureActive());
    EXPECT_TRUE(proxy.scroll({{0, -30}, ScrollPhase::update, true}, 16000));
    EXPECT_TRUE(proxy.scroll({{0, -30}, ScrollPhase::update, true}, 32000));
    EXPECT_EQ(scroll->scrollOffsetY(), -360);
    EXPECT_TRUE(proxy.scroll({{}, ScrollPhase::end, true}, 48000));
    EXPECT_FALSE(scroll->isScrollGestureActive());
    EXPECT_TRUE(scroll->physicsRunning()) << "the release coasts";
    settle();
    EXPECT_LT(scroll->scrollOffsetY(), -360);
}

TEST_F(ScrollFixture, WheelStopsCoastingAndScrollsClamped) {
    build();
    layOut();
    scroll->setScrollOffsetY(-300);
    scroll->scrollToPosition(0, -500);
    ASSERT_TRUE(scroll->physicsRunning());
    ViewportDraggableProxy proxy(*scroll);
    EXPECT_TRUE(proxy.scroll({{0, -1000}, ScrollPhase::update, false}, 0));
    EXPECT_FALSE(scroll->physicsRunning());
    EXPECT_EQ(scroll->scrollOffsetY(), -600);
}

TEST_F(ScrollFixture, IdleGestureEndsAfterATenthAndSettlesOverscroll) {
    build();
    layOut();
    ViewportDraggableProxy proxy(*scroll);
    proxy.scroll({{0, 40}, ScrollPhase::update, true}, 16000);
    EXPECT_EQ(scroll->scrollOffsetY(), 40) << "trackpad stretches past the start";
    EXPECT_TRUE(scroll->isOverscrolled());
    frame(0.05);
    EXPECT_TRUE(scroll->isScrollGestureActive());
    frame(0.05);
    EXPECT_FALSE(scroll->isScrollGestureActive());
    EXPECT_TRUE(scroll->physicsRunning()) << "an overscrolled end settles through the physics";
    settle();
    EXPECT_EQ(scroll->scrollOffsetY(), 0);
}

TEST_F(ScrollFixture, InertiaCancelStopsEverything) {
    build();
    layOut();
    ViewportDraggableProxy proxy(*scroll);
    scroll->scrollToPosition(0, -300);
    scroll->beginScrollGesture();
    EXPECT_TRUE(proxy.scroll({{}, ScrollPhase::inertiaCancel, true}, 0));
    EXPECT_FALSE(scroll->physicsActive());
    EXPECT_FALSE(scroll->isScrollGestureActive());
}

// ---- Routed from a playing state machine ----

class NoFiring : public ListenerFiring {
public:
    void fire(const ListenerGroup&, const ListenerInvocation&) override {}
};

TEST_F(ScrollFixture, ScrollsRoutedThroughTheListenerGroupMoveTheViewport) {
    build();
    layOut();
    std::shared_ptr<StateMachine> machine;
    file.batchSync([&] {
        machine = file.addObject(std::make_shared<StateMachine>());
        machine->setArtboardId(artboard->id());
    });
    NoFiring firing;
    PointerRouter router(firing);
    router.build(*machine, *artboard);
    ASSERT_EQ(router.groups().size(), 1u) << "one group for the viewport's proxy";
    ASSERT_NE(router.groups()[0]->scrollProxy(), nullptr);
    const native::Vec2D inside{100, 200}, outside{300, 200};
    EXPECT_TRUE(router.hasScrollTargetAt(inside));
    EXPECT_FALSE(router.hasScrollTargetAt(outside));

    scroll->setScrollOffsetY(-300);
    EXPECT_EQ(router.pointerScroll(inside, {{0, -30}, ScrollPhase::update, true}, 16000), HitResult::hit);
    EXPECT_TRUE(router.hasScrollLatch());
    EXPECT_EQ(router.pointerScroll(outside, {{0, -30}, ScrollPhase::update, true}, 32000), HitResult::hit)
        << "the latch keeps the gesture on its viewport";
    EXPECT_EQ(scroll->scrollOffsetY(), -360);
    EXPECT_EQ(router.pointerScroll(outside, {{}, ScrollPhase::end, true}, 48000), HitResult::hit);
    EXPECT_FALSE(router.hasScrollLatch()) << "the ended gesture drops the latch";
    settle();

    scroll->setScrollOffsetY(-300);
    router.pointerScroll(inside, {{0, -30}, ScrollPhase::update, true}, 0);
    ASSERT_TRUE(scroll->isScrollGestureActive());
    router.cancelScroll();
    EXPECT_FALSE(scroll->isScrollGestureActive());
    EXPECT_FALSE(scroll->physicsActive());
    EXPECT_FALSE(router.hasScrollLatch());

    scroll->setScrollOffsetY(-600);
    EXPECT_EQ(router.pointerScroll(inside, {{0, -10}, ScrollPhase::update, false}, 0), HitResult::none)
        << "a wheel past the end is not taken";
    EXPECT_EQ(scroll->scrollOffsetY(), -600);
    scroll->setScrollFlags(0);
    EXPECT_FALSE(router.hasScrollTargetAt(inside)) << "a viewport without wheel input is no target";
}

// ---- Scroll bar ----

// A vertical track 20 x 200 with a thumb, following the fixture's scroll.
class ScrollBarFixture : public ScrollFixture {
protected:
    void buildBar(double contentHeight) {
        build(contentHeight, 2);
        track = addLayout(*artboard, 20, 200);
        thumb = addLayout(*track, 20, 30);
        file.batchSync([&] { bar = addNode<ScrollBarConstraint>(*thumb); });
        file.batchSync([&] { bar->setScrollConstraint(scroll.get()); });
        layOut();
        layOut();
    }

    double thumbY() const { return thumb->worldTransform()[5] - track->worldTransform()[5]; }

    std::shared_ptr<LayoutComponent> track, thumb;
    std::shared_ptr<ScrollBarConstraint> bar;
};

TEST_F(ScrollBarFixture, ThumbSizeAndPlaceFollowTheScroll) {
    buildBar(800);
    EXPECT_EQ(bar->defaultName(), "Scroll Thumb");
    EXPECT_EQ(bar->scrollConstraintId(), scroll->id());
    EXPECT_DOUBLE_EQ(bar->computedThumbHeight(), 100);
    scroll->setScrollOffsetY(-200);
    layOut();
    EXPECT_EQ(thumb->forcedHeight(), 100);
    EXPECT_EQ(thumbY(), 50);

    // 10% of the range past the start: the thumb stays at 0, 10 shorter.
    scroll->initPhysics();
    scroll->setScrollOffsetY(40);
    layOut();
    EXPECT_EQ(thumbY(), 0);
    EXPECT_NEAR(*thumb->forcedHeight(), 100 - std::pow(40.0, 0.66) / 400 * 100, 1e-9)
        << "shorter by the elastic overshoot's share of the travel";
}

TEST_F(ScrollBarFixture, OverscrollAtTheEndWithoutAutoSizeStopsAtTheEnd) {
    buildBar(800);
    bar->setAutoSize(false);
    EXPECT_FALSE(thumb->forcedHeight().has_value());
    scroll->setPhysics(nullptr);
    scroll->setScrollOffsetY(-400);
    layOut();
    EXPECT_EQ(thumbY(), 170) << "track 200 less the thumb's own 30";
}

TEST_F(ScrollBarFixture, DraggingTheThumbAndPressingTheTrackScroll) {
    buildBar(800);
    auto proxies = bar->draggables();
    ASSERT_EQ(proxies.size(), 2u);
    EXPECT_EQ(proxies[0]->hitComponent(), thumb);
    EXPECT_EQ(proxies[1]->hitComponent(), track);
    ASSERT_TRUE(proxies[0]->startDrag({10, 10}, 0));
    EXPECT_TRUE(scroll->isScrollBarDragging());
    proxies[0]->drag({10, 35}, 16000);
    EXPECT_EQ(scroll->scrollOffsetY(), -100) << "a quarter of the travel";
    proxies[0]->drag({10, 500}, 32000);
    EXPECT_EQ(scroll->scrollOffsetY(), -400);
    proxies[0]->endDrag();
    EXPECT_FALSE(scroll->isScrollBarDragging());
    EXPECT_EQ(scroll->velocityY(), 0);

    const double top = track->worldTransform()[5];
    ASSERT_TRUE(proxies[1]->startDrag({5, top + 50}, 0));
    EXPECT_EQ(scroll->scrollOffsetY(), -200) << "the thumb starts at the pressed point";
    proxies[1]->startDrag({5, top + 190}, 0);
    EXPECT_EQ(scroll->scrollOffsetY(), -400);
}

TEST_F(ScrollBarFixture, ThumbFillingTheTrackLeavesTheOffsetAlone) {
    buildBar(300);
    EXPECT_DOUBLE_EQ(bar->computedThumbHeight(), 200);
    EXPECT_EQ(thumbY(), 0);
    auto proxies = bar->draggables();
    proxies[0]->startDrag({10, 10}, 0);
    proxies[0]->drag({10, 60}, 16000);
    EXPECT_EQ(scroll->scrollOffsetY(), 0);
    EXPECT_FALSE(std::isnan(scroll->scrollOffsetY()));
    proxies[1]->startDrag({5, track->worldTransform()[5] + 150}, 0);
    EXPECT_EQ(scroll->scrollOffsetY(), 0);
}

TEST_F(ScrollBarFixture, UndoingTheRemovalBringsBackTheSamePhysics) {
    buildBar(800);
    file.captureJournalEntry();
    const auto physicsId = scroll->physicsId();
    file.batchSync([&] { file.removeObject(*scroll); });
    ASSERT_TRUE(file.captureJournalEntry());
    ASSERT_TRUE(file.undo());
    auto restored = file.resolve<ScrollConstraint>(scroll->id());
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->physics(), nullptr);
    EXPECT_EQ(restored->physics()->id(), physicsId) << "no second physics object";
    spine_test::expectEditsStillRecorded(file);
}

TEST(ScrollBarProxyTest, ProxiesDeclineOnceTheirConstraintIsGone) {
    auto bar = std::make_shared<ScrollBarConstraint>();
    ThumbDraggableProxy thumb(*bar);
    TrackDraggableProxy track(*bar);
    bar.reset();
    EXPECT_EQ(thumb.hitComponent(), nullptr);
    EXPECT_EQ(track.hitComponent(), nullptr);
    thumb.startDrag({0, 0}, 0);
    thumb.drag({0, 10}, 1);
    thumb.endDrag();
    track.startDrag({0, 5}, 0);
    EXPECT_FALSE(track.drag({0, 6}, 1));
}

TEST_F(ScrollBarFixture, RemovingTheScrollClearsTheLink) {
    buildBar(800);
    file.batchSync([&] { file.removeObject(*scroll); });
    EXPECT_EQ(bar->scrollConstraint(), nullptr);
    EXPECT_EQ(bar->scrollConstraintId(), core::Id());
    layOut();
    spine_test::expectEditsStillRecorded(file);
}

}  // namespace
}  // namespace kavo::model
