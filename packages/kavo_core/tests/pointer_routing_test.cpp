#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kavo_core/animation/runtime/listener_group.hpp"
#include "kavo_core/animation/runtime/nested_hit_component.hpp"
#include "kavo_core/animation/runtime/pointer_router.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/generated/state_machine_listener_single.hpp"
#include "pointer_routing_test_support.hpp"

namespace kavo::model {
namespace {

using pointer_test::FakeListSource;
using pointer_test::FakeNestedMachine;
using pointer_test::FakeNestedSource;
using pointer_test::FakeViewport;
using pointer_test::RecordingFiring;
using pointer_test::RectShape;
using Strings = std::vector<std::string>;
using LT = ListenerType;

constexpr PointerButton primary = PointerButton::primary;
constexpr PointerButton secondary = PointerButton::secondary;

class PointerRoutingTest : public ::testing::Test, public spine_test::DocumentFixture {
protected:
    PointerRoutingTest() { router.setArtboard(artboard.get()); }

    std::shared_ptr<RectShape> shape(const std::string& name, native::AABB box, const Component* parent = nullptr,
                                     bool opaque = false) {
        std::shared_ptr<RectShape> s;
        file.batchSync([&] {
            auto made = std::make_shared<RectShape>();
            made->box = box;
            made->setName(name);
            made->setIsTargetOpaque(opaque);
            made->setParentId((parent != nullptr ? parent : artboard.get())->id());
            s = file.addObject(made);
        });
        artboard->computeDrawOrder();
        return s;
    }

    // A group for a plain listener with these types (primary button unless given).
    ListenerGroup& listen(Component& target, const std::string& name,
                          std::vector<std::pair<LT, PointerButton>> types, bool opaque = false) {
        ListenerGroup& group = router.addGroup(std::make_unique<ListenerGroup>(
            reinterpret_cast<const StateMachineListener*>(&target), ListenerInputs::plain(types)));
        firing.names[&group] = name;
        router.addToHitLookup(target, group, opaque);
        router.refreshDrawOrder();
        return group;
    }

    RecordingFiring firing;
    PointerRouter router{firing};
};

// ---- Listener groups: hover, press, click, drag ----

struct PointerStep {
    char kind;  // 'm' move, 'd' down, 'u' up
    double x;
    PointerButton button = primary;
};

struct GroupCase {
    const char* name;
    std::vector<std::pair<LT, PointerButton>> types;
    std::vector<PointerStep> steps;
    Strings fired;
};

class ListenerGroupSequenceTest : public PointerRoutingTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(ListenerGroupSequenceTest, FiresAsRecorded) {
    const GroupCase& c = GetParam();
    auto a = shape("a", {0, 0, 10, 10});
    listen(*a, "a", c.types);
    for (const PointerStep& step : c.steps) {
        const native::Vec2D at{step.x, 5};
        if (step.kind == 'm') router.pointerMove(at);
        if (step.kind == 'd') router.pointerDown(at, nullptr, step.button);
        if (step.kind == 'u') router.pointerUp(at, step.button);
    }
    EXPECT_EQ(firing.log, c.fired);
}

const GroupCase groupCases[] = {
    {"HoverEnterMoveExit",
     {{LT::enter, primary}, {LT::exit, primary}, {LT::move, primary}},
     {{'m', 20}, {'m', 5}, {'m', 6}, {'m', 30}, {'m', 40}},
     {"a:enter", "a:move", "a:exit"}},
    {"ClickNeedsReleaseOverTarget",
     {{LT::click, primary}},
     {{'d', 5}, {'u', 5}, {'d', 5}, {'m', 20}, {'u', 20}},
     {"a:click"}},
    {"SecondaryClickOnlyWithSecondaryRelease",
     {{LT::click, secondary}},
     {{'d', 5, secondary}, {'u', 5, primary}, {'u', 5, secondary}, {'d', 5, primary}, {'u', 5, primary}},
     {"a:click"}},
    {"SecondaryUpOutsideLeavesPrimaryPress",
     {{LT::click, primary}},
     {{'d', 5}, {'u', 20, secondary}, {'u', 5}},
     {"a:click"}},
    {"PressOutAndReleaseOutsideCancelsClickButExits",
     {{LT::click, primary}, {LT::exit, primary}},
     {{'d', 5}, {'m', 20}, {'u', 20}, {'u', 5}},
     {"a:exit"}},
    {"FirstHoverWithEnterAndMoveFiresOnceAsEnter",
     {{LT::enter, primary}, {LT::move, primary}},
     {{'m', 5}},
     {"a:enter"}},
    {"DownAndUpOfTheirButton",
     {{LT::down, secondary}, {LT::up, primary}},
     {{'d', 5, primary}, {'d', 5, secondary}, {'u', 5, primary}, {'u', 20, primary}},
     {"a:down", "a:up"}},
};

INSTANTIATE_TEST_SUITE_P(Groups, ListenerGroupSequenceTest, ::testing::ValuesIn(groupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerRoutingTest, InvocationCarriesPositionsAndTimeStamp) {
    auto a = shape("a", {0, 0, 10, 10});
    listen(*a, "a", {{LT::enter, primary}, {LT::move, primary}});
    router.pointerMove({2, 2});
    const PointerEvent event{2'500'000};
    router.pointerMove({4, 3}, &event);
    ASSERT_EQ(firing.invocations.size(), 2u);
    EXPECT_EQ(firing.invocations[0].previousPosition, native::Vec2D(2, 2)) << "hover starts where it begins";
    EXPECT_EQ(firing.invocations[1].position, native::Vec2D(4, 3));
    EXPECT_EQ(firing.invocations[1].previousPosition, native::Vec2D(2, 2));
    EXPECT_DOUBLE_EQ(firing.invocations[1].timeStamp, 2.5);
}

TEST_F(PointerRoutingTest, DragRunsNestedEventsAndEndsWithoutClick) {
    auto a = shape("a", {0, 0, 10, 10});
    ListenerGroup& dragger = listen(*a, "a", {{LT::drag, primary}, {LT::click, primary}});
    listen(*a, "watch", {{LT::dragStart, primary}, {LT::dragEnd, primary}});
    router.pointerDown({5, 5});
    router.pointerMove({6, 5});
    EXPECT_EQ(firing.take(), (Strings{"watch:dragStart", "a:drag"}));
    EXPECT_TRUE(dragger.isDragging());
    router.pointerMove({7, 5});
    EXPECT_EQ(firing.take(), (Strings{"a:drag"})) << "one drag start per press";
    router.pointerUp({7, 5});
    EXPECT_EQ(firing.take(), (Strings{"watch:dragEnd"})) << "the release that ends a drag is no click";
    EXPECT_FALSE(dragger.isDragging());
    EXPECT_EQ(dragger.clickPhase(), GestureClickPhase::out);
}

// ---- Hit entries: order and opacity ----

TEST_F(PointerRoutingTest, OpaqueTopShapeTakesTheDownAndTheOneBelowLosesHover) {
    // Earlier children paint on top.
    auto above = shape("above", {0, 0, 10, 10}, nullptr, true);
    auto below = shape("below", {0, 0, 10, 10});
    listen(*below, "below", {{LT::down, primary}, {LT::enter, primary}, {LT::exit, primary}});
    listen(*above, "above", {{LT::down, primary}});
    ASSERT_EQ(router.hitComponents().front()->component(), above.get()) << "topmost first";
    EXPECT_EQ(router.pointerDown({5, 5}), HitResult::hitOpaque);
    EXPECT_EQ(firing.take(), (Strings{"above:down"}));

    above->setIsTargetOpaque(false);
    router.pointerMove({5, 5});
    EXPECT_EQ(firing.take(), (Strings{"below:enter"})) << "the lower entry may be hit again";
    EXPECT_EQ(router.pointerDown({5, 5}), HitResult::hit);
    EXPECT_EQ(firing.take(), (Strings{"above:down", "below:down"}));
}

TEST_F(PointerRoutingTest, ListenerOnAGroupSharesOneGroupAcrossItsShapesAndFiresOnce) {
    std::shared_ptr<Node> holder;
    file.batchSync([&] { holder = addNode<Node>(*artboard, "holder"); });
    auto first = shape("first", {0, 0, 10, 10}, holder.get());
    auto second = shape("second", {5, 0, 15, 10}, holder.get());
    listen(*holder, "g", {{LT::down, primary}});
    ASSERT_EQ(router.hitComponents().size(), 2u) << "the walk stops at each shape";
    EXPECT_EQ(router.hitComponents()[0]->component(), first.get());
    router.pointerDown({7, 5});
    EXPECT_EQ(firing.take(), (Strings{"g:down"}));
}

TEST_F(PointerRoutingTest, SortFollowsDrawOrderChanges) {
    auto a = shape("a", {0, 0, 10, 10});
    auto b = shape("b", {0, 0, 10, 10});
    listen(*a, "a", {{LT::down, primary}});
    listen(*b, "b", {{LT::down, primary}});
    ASSERT_EQ(router.hitComponents()[0]->component(), a.get());
    file.batchSync([&] {
        Component* moved = a.get();
        artboard->children().moveToEnd(moved);
    });
    artboard->computeDrawOrder();
    router.refreshDrawOrder();
    EXPECT_EQ(router.hitComponents()[0]->component(), b.get());
}

TEST_F(PointerRoutingTest, EarlyOutEntryKeepsHoverAndAnswersNoneForMoves) {
    auto a = shape("a", {0, 0, 10, 10});
    ListenerGroup& group = listen(*a, "a", {{LT::down, primary}});
    auto& entry = static_cast<HitDrawable&>(*router.hitComponents()[0]);
    ASSERT_TRUE(entry.earlyOut());
    router.pointerDown({5, 5});
    EXPECT_TRUE(entry.isHovered());
    EXPECT_EQ(router.pointerMove({50, 50}), HitResult::none);
    EXPECT_TRUE(entry.isHovered()) << "skipped, so not tested again";
    EXPECT_FALSE(group.isHovered()) << "the controller still resets its groups";
}

TEST_F(PointerRoutingTest, ListensToButtonAtStopsAtOccludingEntries) {
    auto cover = shape("cover", {0, 0, 4, 10}, nullptr, true);
    auto below = shape("below", {0, 0, 10, 10});
    listen(*below, "below", {{LT::drag, PointerButton::middle}});
    EXPECT_TRUE(router.listensToButtonAt({5, 5}, PointerButton::middle));
    EXPECT_FALSE(router.listensToButtonAt({5, 5}, primary));
    listen(*cover, "cover", {{LT::enter, primary}});
    EXPECT_FALSE(router.listensToButtonAt({2, 5}, PointerButton::middle));
    EXPECT_TRUE(router.listensToButtonAt({7, 5}, PointerButton::middle));
}

TEST(ListenerInputsTest, ListensToTest) {
    const auto single = ListenerInputs::single(LT::down);
    EXPECT_TRUE(single.hasPointerListener(LT::down, primary));
    EXPECT_FALSE(single.hasPointerListener(LT::down, secondary));
    EXPECT_FALSE(single.listensToButton(primary)) << "single listeners never count";
    const auto hover = ListenerInputs::plain({{LT::enter, primary}, {LT::exit, primary}, {LT::move, primary}});
    EXPECT_FALSE(hover.listensToButton(primary));
    EXPECT_TRUE(hover.hasPointerListener(LT::move, secondary)) << "move carries no button";
}

TEST_F(PointerRoutingTest, BuildMakesGroupsForPointerListenersWithTargets) {
    auto a = shape("a", {0, 0, 10, 10});
    std::shared_ptr<StateMachine> machine;
    std::shared_ptr<StateMachineListenerSingle> down, untargeted, event;
    file.batchSync([&] {
        machine = file.addObject(std::make_shared<StateMachine>());
        machine->setArtboardId(artboard->id());
        auto make = [&](int64_t type, bool targeted) {
            auto listener = std::make_shared<StateMachineListenerSingle>();
            listener->setListenerTypeValue(type);
            listener->setMachineId(machine->id());
            if (targeted) listener->setTargetId(a->id());
            return file.addObject(listener);
        };
        down = make(static_cast<int64_t>(LT::down), true);
        untargeted = make(static_cast<int64_t>(LT::down), false);
        event = make(static_cast<int64_t>(LT::event), true);
    });
    PointerRouter built(firing);
    built.build(*machine, *artboard);
    ASSERT_EQ(built.groups().size(), 1u);
    EXPECT_EQ(built.groups()[0]->listener(), down.get());
    firing.names[built.groups()[0].get()] = "down";
    built.pointerDown({5, 5});
    EXPECT_EQ(firing.take(), (Strings{"down:down"}));
}

// ---- Failure paths ----

TEST_F(PointerRoutingTest, EntriesAddedDuringAnEventFailTheEventAndRoutingGoesOn) {
    auto a = shape("a", {0, 0, 10, 10});
    listen(*a, "a", {{LT::down, primary}});
    auto b = shape("b", {20, 0, 30, 10});
    firing.onFire = [&] { listen(*b, "b", {{LT::down, primary}}); };
    EXPECT_THROW(router.pointerDown({5, 5}), std::logic_error);
    firing.onFire = nullptr;
    firing.take();
    router.pointerUp({5, 5});
    EXPECT_EQ(router.pointerDown({25, 5}), HitResult::hit);
    EXPECT_EQ(firing.take(), (Strings{"b:down"}));
}

TEST_F(PointerRoutingTest, FiringThatThrowsLeavesTheNextEventWorking) {
    auto a = shape("a", {0, 0, 10, 10});
    listen(*a, "a", {{LT::down, primary}});
    firing.onFire = [] { throw std::runtime_error("action failed"); };
    EXPECT_THROW(router.pointerDown({5, 5}), std::runtime_error);
    firing.onFire = nullptr;
    firing.take();
    router.pointerUp({5, 5});
    router.pointerDown({5, 5});
    EXPECT_EQ(firing.take(), (Strings{"a:down"}));
}

TEST_F(PointerRoutingTest, RemovedShapeIsNeverHit) {
    auto a = shape("a", {0, 0, 10, 10});
    listen(*a, "a", {{LT::down, primary}});
    file.batchSync([&] { file.removeObject(*a); });
    a.reset();
    EXPECT_EQ(router.pointerDown({5, 5}), HitResult::none);
    EXPECT_TRUE(firing.log.empty());
}

TEST_F(PointerRoutingTest, NoArtboardTakesNothing) {
    auto a = shape("a", {0, 0, 10, 10});
    listen(*a, "a", {{LT::down, primary}});
    router.setArtboard(nullptr);
    EXPECT_EQ(router.pointerDown({5, 5}), HitResult::none);
    EXPECT_FALSE(router.listensToButtonAt({5, 5}, primary));
    EXPECT_TRUE(firing.log.empty());
}

// ---- Text input groups ----

class FakeTextInput : public TextInputTarget {
public:
    Strings log;
    void startDrag(const native::Vec2D& p) override { log.push_back("start " + std::to_string(int(p.x))); }
    void drag(const native::Vec2D& p) override { log.push_back("drag " + std::to_string(int(p.x))); }
    void endDrag() override { log.push_back("end"); }
    void focus() override { log.push_back("focus"); }
};

TEST_F(PointerRoutingTest, TextInputSelectsWithThePrimaryButtonAndTakesTheHit) {
    auto box = shape("box", {0, 0, 10, 10});
    FakeTextInput input;
    router.addToHitLookup(*box, router.addGroup(std::make_unique<TextInputListenerGroup>(input)), true);
    EXPECT_EQ(router.pointerDown({5, 5}, nullptr, secondary), HitResult::hit);
    EXPECT_TRUE(input.log.empty()) << "other buttons are ignored";
    router.pointerUp({5, 5}, secondary);
    EXPECT_EQ(router.pointerDown({5, 5}), HitResult::hitOpaque) << "a pressed text input hides what is below";
    EXPECT_EQ(router.pointerMove({7, 5}), HitResult::hitOpaque);
    router.pointerUp({8, 5});
    EXPECT_EQ(input.log, (Strings{"start 5", "focus", "drag 7", "end"}));
}

// ---- Nested artboards and component lists ----

TEST_F(PointerRoutingTest, NestedArtboardAnswersWhatItsLastMachineAnswers) {
    Strings log;
    FakeNestedMachine first("first", &log), second("second", &log);
    first.answer = HitResult::hitOpaque;
    auto source = std::make_unique<FakeNestedSource>();
    source->offset = {100, 0};
    source->machines = {&first, &second};
    FakeNestedSource& nested = *source;
    router.addHitComponent(std::make_unique<HitNestedArtboard>(nullptr, std::move(source)));
    EXPECT_EQ(router.pointerDown({105, 5}), HitResult::none);
    EXPECT_EQ(log, (Strings{"first:down", "second:down"}));
    EXPECT_EQ(first.lastLocal, native::Vec2D(5, 5)) << "in the nested artboard's space";
    EXPECT_TRUE(first.isActive()) << "an answer keeps the nested machine advancing";
    EXPECT_FALSE(second.isActive());

    for (bool* flag : {&nested.collapsed, &nested.hidden, &nested.paused}) {
        *flag = true;
        log.clear();
        EXPECT_EQ(router.pointerMove({105, 5}), HitResult::none);
        EXPECT_TRUE(log.empty()) << "not even exits";
        *flag = false;
    }
}

TEST_F(PointerRoutingTest, NestedMachinesBelowAnOpaqueHitGetExits) {
    Strings log;
    FakeNestedMachine machine("m", &log);
    machine.answer = HitResult::hit;
    auto source = std::make_unique<FakeNestedSource>();
    source->machines = {&machine, nullptr};
    router.addHitComponent(std::make_unique<HitNestedArtboard>(nullptr, std::move(source)));
    auto cover = shape("cover", {0, 0, 10, 10}, nullptr, true);
    listen(*cover, "cover", {{LT::down, primary}});
    router.refreshDrawOrder();
    EXPECT_EQ(router.pointerDown({5, 5}), HitResult::hitOpaque);
    EXPECT_EQ(log, (Strings{"m:exit"}));
}

TEST_F(PointerRoutingTest, ComponentListTopItemOccludesTheItemsBelow) {
    Strings log;
    FakeNestedMachine lower("lower", &log), upper("upper", &log);
    upper.answer = HitResult::hitOpaque;
    lower.answer = HitResult::hit;
    auto source = std::make_unique<FakeListSource>();
    source->items = {{true, &lower}, {false, nullptr}, {true, &upper}};
    router.addHitComponent(std::make_unique<HitComponentList>(nullptr, std::move(source)));
    EXPECT_EQ(router.pointerDown({1, 1}), HitResult::hitOpaque);
    EXPECT_EQ(log, (Strings{"upper:down", "lower:exit"}));
    upper.answer = HitResult::hit;
    log.clear();
    EXPECT_EQ(router.pointerUp({1, 1}), HitResult::hit) << "the strongest answer wins";
    EXPECT_EQ(log, (Strings{"upper:up", "lower:up"}));
}

TEST_F(PointerRoutingTest, GamepadReachesListItemsInPaintOrderAndNotPausedNesting) {
    Strings log;
    FakeNestedMachine a("a", &log), b("b", &log), n("n", &log);
    auto list = std::make_unique<FakeListSource>();
    list->items = {{true, &a}, {true, &b}};
    auto nested = std::make_unique<FakeNestedSource>();
    nested->machines = {&n};
    nested->paused = true;
    router.addHitComponent(std::make_unique<HitComponentList>(nullptr, std::move(list)));
    router.addHitComponent(std::make_unique<HitNestedArtboard>(nullptr, std::move(nested)));
    router.dispatchGamepadInvocation(GamepadListenerInvocation{});
    EXPECT_EQ(log, (Strings{"a:gamepad", "b:gamepad"}));
}

// ---- Scroll routing ----

class ScrollRoutingTest : public PointerRoutingTest {
protected:
    // A draggable constraint's group on `target`: a viewport's when `scroll`
    // is given, else a plain drag proxy's (a thumb's).
    void viewport(Component& target, FakeViewport* scroll) {
        auto group = std::make_shared<DraggableConstraintListenerGroup>(
            scroll != nullptr ? unowned(*scroll) : dragProxy,
            std::weak_ptr<Component>(std::static_pointer_cast<Component>(target.shared_from_this())));
        router.addToHitLookup(target, router.addGroup(std::make_unique<DraggableProxyGroup>(group)));
        router.refreshDrawOrder();
    }
    void viewport(Component& target, FakeViewport& scroll) { viewport(target, &scroll); }
    // The fakes live on the test's stack, longer than any event.
    static std::shared_ptr<DraggableProxy> unowned(FakeViewport& proxy) {
        return std::shared_ptr<DraggableProxy>(&proxy, [](DraggableProxy*) {});
    }
    std::shared_ptr<pointer_test::FakeDragProxy> dragProxy = std::make_shared<pointer_test::FakeDragProxy>();
    HitResult scroll(native::Vec2D at, double dy, ScrollPhase phase = ScrollPhase::update) {
        return router.pointerScroll(at, ScrollEvent{{0, dy}, phase, true}, 1'000'000);
    }
};

TEST_F(ScrollRoutingTest, DraggingAViewportTakesThePointerOpaquely) {
    auto a = shape("a", {0, 0, 10, 10});
    FakeViewport proxy;
    viewport(*a, proxy);
    listen(*a, "watch", {{LT::dragStart, primary}, {LT::dragEnd, primary}});
    EXPECT_EQ(router.pointerDown({5, 5}), HitResult::hit);
    EXPECT_EQ(router.pointerMove({6, 5}), HitResult::hitOpaque);
    EXPECT_EQ(router.pointerUp({6, 5}), HitResult::hitOpaque);
    EXPECT_EQ(proxy.log, (Strings{"start", "drag", "end"}));
    EXPECT_EQ(firing.take(), (Strings{"watch:dragStart", "watch:dragEnd"}));
}

TEST_F(ScrollRoutingTest, StackedViewportsFallThroughWhenTheTopOneCannotTake) {
    auto upperShape = shape("upper", {0, 0, 10, 10}, nullptr, true);
    auto lowerShape = shape("lower", {0, 0, 10, 10});
    FakeViewport lower, upper;
    upper.room = 5;
    viewport(*lowerShape, lower);
    viewport(*upperShape, upper);
    EXPECT_EQ(scroll({5, 5}, 4, ScrollPhase::end), HitResult::hit);
    EXPECT_EQ(upper.offset, 4);
    EXPECT_EQ(scroll({5, 5}, 4, ScrollPhase::end), HitResult::hit) << "an entry with a proxy never occludes";
    EXPECT_EQ(lower.offset, 4);
    EXPECT_EQ(router.latchedScrollTarget(), nullptr) << "an ended gesture keeps no latch";
}

TEST_F(ScrollRoutingTest, OpaqueShapeWithoutProxyStopsTheSearch) {
    auto cover = shape("cover", {0, 0, 10, 10}, nullptr, true);
    auto below = shape("below", {0, 0, 10, 10});
    FakeViewport proxy;
    viewport(*below, proxy);
    listen(*cover, "cover", {{LT::down, primary}});
    EXPECT_EQ(scroll({5, 5}, 1), HitResult::none);
    EXPECT_FALSE(router.hasScrollTargetAt({5, 5}));
    EXPECT_EQ(proxy.offset, 0);
}

TEST_F(ScrollRoutingTest, ThumbProxyNeverOccludes) {
    auto thumb = shape("thumb", {0, 0, 10, 10}, nullptr, true);
    auto below = shape("below", {0, 0, 10, 10});
    FakeViewport proxy;
    viewport(*below, proxy);
    viewport(*thumb, nullptr);
    EXPECT_TRUE(router.hasScrollTargetAt({5, 5}));
    EXPECT_EQ(scroll({5, 5}, 1), HitResult::hit);
}

TEST_F(ScrollRoutingTest, LatchKeepsTheGestureOnItsViewportAnywhere) {
    auto a = shape("a", {0, 0, 10, 10});
    FakeViewport proxy;
    viewport(*a, proxy);
    EXPECT_FALSE(router.hasScrollTargetAt({50, 50}));
    EXPECT_EQ(scroll({5, 5}, 1, ScrollPhase::begin), HitResult::hit);
    ASSERT_NE(router.latchedScrollTarget(), nullptr);
    EXPECT_TRUE(router.hasScrollTargetAt({50, 50})) << "anywhere while latched";
    EXPECT_EQ(scroll({50, 50}, 1), HitResult::hit);
    EXPECT_EQ(proxy.offset, 2);
    proxy.gesture = false;
    EXPECT_FALSE(router.hasScrollLatch());
    EXPECT_EQ(scroll({50, 50}, 1), HitResult::none);
    scroll({5, 5}, 1, ScrollPhase::begin);
    router.cancelScroll();
    EXPECT_EQ(proxy.stops, 1);
    EXPECT_EQ(router.latchedScrollTarget(), nullptr);
}

TEST_F(ScrollRoutingTest, UninvertibleArtboardCancelsTheLatchedGesture) {
    auto a = shape("a", {0, 0, 10, 10});
    FakeViewport proxy;
    viewport(*a, proxy);
    router.setArtboard(nullptr);
    router.setContentSpace(ContentSpace{});
    scroll({5, 5}, 1, ScrollPhase::begin);
    ASSERT_TRUE(router.hasScrollLatch());
    ContentSpace flat;
    flat.transform = native::Mat2D(0, 0, 0, 0, 0, 0);
    router.setContentSpace(flat);
    EXPECT_EQ(scroll({5, 5}, 1), HitResult::none);
    EXPECT_EQ(proxy.stops, 1);
    EXPECT_FALSE(router.hasScrollLatch());
}

TEST_F(ScrollRoutingTest, ListItemHoldingTheLatchTakesEveryScroll) {
    Strings log;
    FakeNestedMachine lower("lower", &log), upper("upper", &log);
    upper.scrollAnswer = HitResult::hit;
    lower.scrollAnswer = HitResult::hit;
    lower.latch = true;
    lower.wantsScrolls = true;
    auto list = std::make_unique<FakeListSource>();
    list->items = {{true, &lower}, {true, &upper}};
    router.addHitComponent(std::make_unique<HitComponentList>(nullptr, std::move(list)));
    EXPECT_EQ(scroll({1, 1}, 3), HitResult::hit);
    EXPECT_EQ(log, (Strings{"lower:scroll"}));
    EXPECT_TRUE(router.hasScrollLatch());
    EXPECT_TRUE(lower.isActive()) << "a taken scroll keeps the nested machine advancing";
}

TEST_F(ScrollRoutingTest, PausedLatchedNestedArtboardLosesTheLatchAndCancels) {
    Strings log;
    FakeNestedMachine machine("m", &log);
    machine.wantsScrolls = true;
    machine.scrollAnswer = HitResult::hit;
    machine.latch = true;
    auto source = std::make_unique<FakeNestedSource>();
    source->machines = {&machine};
    source->offset = {100, 100};
    FakeNestedSource& nested = *source;
    router.addHitComponent(std::make_unique<HitNestedArtboard>(nullptr, std::move(source)));
    EXPECT_EQ(scroll({105, 105}, 2), HitResult::hit);
    EXPECT_EQ(machine.lastDelta, native::Vec2D(0, 2)) << "the delta in the nested space";
    ASSERT_TRUE(router.hasScrollLatch());
    nested.paused = true;
    log.clear();
    EXPECT_EQ(scroll({105, 105}, 2), HitResult::none);
    EXPECT_EQ(log, (Strings{"m:cancelScroll"}));
    EXPECT_FALSE(router.hasScrollLatch());
}

TEST_F(ScrollRoutingTest, OccludingListItemEndsTheSearchForTargets) {
    Strings log;
    FakeNestedMachine item("item", &log);
    item.occludes = true;
    auto list = std::make_unique<FakeListSource>();
    list->items = {{true, &item}};
    router.addHitComponent(std::make_unique<HitComponentList>(nullptr, std::move(list)));
    auto below = shape("below", {0, 0, 10, 10});
    FakeViewport proxy;
    viewport(*below, proxy);
    // The list has no drawable, so it stays behind the shape: put it first.
    EXPECT_TRUE(router.hasScrollTargetAt({5, 5}));
    PointerRouter listFirst(firing);
    listFirst.setContentSpace(ContentSpace{});
    auto occluding = std::make_unique<FakeListSource>();
    occluding->items = {{true, &item}};
    listFirst.addHitComponent(std::make_unique<HitComponentList>(nullptr, std::move(occluding)));
    listFirst.addToHitLookup(*below, listFirst.addGroup(std::make_unique<DraggableProxyGroup>(
                                         std::make_shared<DraggableConstraintListenerGroup>(unowned(proxy), below))));
    EXPECT_FALSE(listFirst.hasScrollTargetAt({5, 5}));
    EXPECT_EQ(listFirst.pointerScroll({5, 5}, ScrollEvent{{0, 1}, ScrollPhase::update, false}, 0), HitResult::none);
}

}  // namespace
}  // namespace kavo::model
