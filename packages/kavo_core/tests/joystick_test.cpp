#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kavo_core/animation/joystick.hpp"
#include "timeline_test_support.hpp"

namespace kavo::model {
namespace {

using timeline_test::TimelineFixture;

class JoystickTest : public ::testing::Test, public TimelineFixture {
protected:
    std::shared_ptr<LinearAnimation> addAnimation() {
        auto made = std::make_shared<LinearAnimation>();
        made->setArtboardId(artboard->id());
        return file.addObject(made);
    }
    std::shared_ptr<Joystick> addJoystick(const LinearAnimation* x, const LinearAnimation* y = nullptr,
                                          const Component* handle = nullptr) {
        auto joystick = std::make_shared<Joystick>();
        joystick->setParentId(artboard->id());
        if (x != nullptr) joystick->setXId(x->id());
        if (y != nullptr) joystick->setYId(y->id());
        if (handle != nullptr) joystick->setHandleSourceId(handle->id());
        return file.addObject(joystick);
    }
    void keys(const LinearAnimation& by, const core::Core& object) {
        auto keyed = std::make_shared<KeyedObject>();
        keyed->setObjectId(object.id());
        keyed->setAnimationId(by.id());
        file.addObject(keyed);
    }
};

// Which joystick keys which, and the order each gets. Joysticks that depend
// on no other are walked from the end of the list.
TEST_F(JoystickTest, OrderFollowsWhatTheTimelinesKeyAndCyclesKeepTheirOrder) {
    struct Case {
        std::string name;
        // (keyer, keyed) pairs over joysticks 0..2; keyed -1 keys joystick
        // 1's handle parent instead.
        std::vector<std::pair<int, int>> keying;
        bool handleOnSecond;
        std::vector<int64_t> expected;
    };
    const std::vector<Case> cases{
        {"independent ones", {}, false, {2, 1, 0}},
        {"a keyed joystick goes after its keyer", {{2, 0}}, false, {1, 2, 0}},
        {"a chain", {{2, 1}, {1, 0}}, false, {2, 1, 0}},
        {"keying the handle's parent", {{0, -1}}, true, {1, 2, 0}},
        {"keying the handle's parent, later keyer", {{2, -1}}, true, {2, 1, 0}},
        {"keying a joystick without a handle's parent", {{0, -1}}, false, {2, 1, 0}},
        {"two in a cycle keep their orders", {{0, 1}, {1, 0}}, false, {70, 71, 0}},
        {"a cycle reached from an independent one", {{2, 0}, {0, 1}, {1, 0}}, false, {70, 71, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<LinearAnimation>> animations;
        std::vector<std::shared_ptr<Joystick>> joysticks;
        auto handleParent = addComponent<Node>();
        auto handle = std::make_shared<Node>();
        handle->setParentId(handleParent->id());
        file.addObject(handle);
        for (int i = 0; i < 3; ++i) {
            animations.push_back(addAnimation());
            joysticks.push_back(addJoystick(animations.back().get(), nullptr,
                                            i == 1 && c.handleOnSecond ? handle.get() : nullptr));
            joysticks.back()->setJoystickOrder(70 + i);
        }
        for (const auto& [keyer, keyed] : c.keying) {
            keys(*animations[static_cast<size_t>(keyer)],
                 keyed < 0 ? static_cast<const core::Core&>(*handleParent)
                           : *joysticks[static_cast<size_t>(keyed)]);
        }
        file.cleanDirt();
        std::vector<Joystick*> list;
        for (const auto& joystick : joysticks) list.push_back(joystick.get());
        Joystick::orderJoysticks(list);
        std::vector<int64_t> orders;
        for (const auto& joystick : joysticks) orders.push_back(joystick->joystickOrder());
        EXPECT_EQ(orders, c.expected);
        for (const auto& joystick : joysticks) file.removeObject(*joystick);
        file.cleanDirt();
    }
}

TEST_F(JoystickTest, ValuesScrubTheTimelinesUnclampedAndInverted) {
    keyNodeX({{0, 0.0}, {60, 60.0}});
    struct Case {
        double value;
        bool inverted;
        double nodeX;
    };
    const std::vector<Case> cases{
        {-1, false, 0}, {0, false, 30}, {1, false, 60}, {0.5, false, 45},
        {1, true, 0},   {-0.5, true, 45}, {-3, false, 0},
    };
    auto joystick = addJoystick(animation.get());
    EXPECT_TRUE(joystick->isSliderX());
    EXPECT_EQ(joystick->stageHeight(), 0);
    EXPECT_EQ(joystick->stageWidth(), 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        joystick->setJoystickFlags(c.inverted ? Joystick::invertXFlag : 0);
        joystick->setX(c.value);
        joystick->apply(file);
        EXPECT_DOUBLE_EQ(node->x(), c.nodeX);
    }
}

TEST_F(JoystickTest, ReferencesFollowIdsAndRemovalButNotUndo) {
    auto other = addAnimation();
    auto joystick = addJoystick(animation.get(), other.get());
    file.captureJournalEntry();
    EXPECT_EQ(joystick->xAnimation(), animation.get());
    EXPECT_EQ(joystick->yAnimation(), other.get());
    EXPECT_FALSE(joystick->isSliderX());

    joystick->setYId(node->id());
    EXPECT_EQ(joystick->yAnimation(), nullptr) << "a node is no timeline";
    joystick->setYId(other->id());
    file.captureJournalEntry();

    file.removeObject(*other);
    file.cleanDirt();
    file.captureJournalEntry();
    EXPECT_EQ(joystick->yAnimation(), nullptr);
    EXPECT_EQ(joystick->yId(), core::Id());
    joystick->apply(file);  // the empty axis is skipped
    ASSERT_TRUE(file.undo());
    file.cleanDirt();
    EXPECT_EQ(joystick->yId(), other->id());
    EXPECT_NE(joystick->yAnimation(), nullptr);
}

}  // namespace
}  // namespace kavo::model
