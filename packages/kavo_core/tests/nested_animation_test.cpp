#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/generated/nested_simple_animation.hpp"
#include "kavo_core/animation/nested_state_machine.hpp"
#include "kavo_core/animation/state_machine.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;

class NestedAnimationTest : public ::testing::Test, public DocumentFixture {
protected:
    NestedAnimationTest() {
        file.host().requestMountedArtboardUpdate = [this](Component& nested) {
            remountRequests.push_back(&nested);
        };
        file.batchSync([&] {
            source = file.addObject(std::make_shared<Artboard>());
            stateMachine = std::make_shared<StateMachine>();
            stateMachine->setName("Machine");
            file.addObject(stateMachine);
            linear = file.addObject(std::make_shared<LinearAnimation>());
            nested = std::make_shared<NestedArtboard>();
            nested->setParentId(artboard->id());
            nested->setArtboardId(source->id());
            file.addObject(nested);
        });
    }
    template <class T>
    std::shared_ptr<T> addPlaying(const core::Core& animation, const Component& parent) {
        std::shared_ptr<T> made;
        file.batchSync([&] {
            made = std::make_shared<T>();
            made->setParentId(parent.id());
            made->setAnimationId(animation.id());
            file.addObject(made);
        });
        return made;
    }

    std::shared_ptr<Artboard> source;
    std::shared_ptr<StateMachine> stateMachine;
    std::shared_ptr<LinearAnimation> linear;
    std::shared_ptr<NestedArtboard> nested;
    std::vector<Component*> remountRequests;
};

TEST_F(NestedAnimationTest, AnAnimationOfTheOtherKindResolvesToNone) {
    auto machine = addPlaying<NestedStateMachine>(*stateMachine, *nested);
    EXPECT_EQ(machine->animation(), stateMachine.get());
    EXPECT_EQ(machine->defaultName(), "Machine");
    auto simple = addPlaying<NestedSimpleAnimation>(*stateMachine, *nested);
    EXPECT_EQ(simple->animation(), nullptr);
    EXPECT_EQ(simple->defaultName(), "Nested Animation");
    // Nothing was resolved, so nothing is written back.
    EXPECT_EQ(simple->animationId(), stateMachine->id());
    auto playing = addPlaying<NestedSimpleAnimation>(*linear, *nested);
    EXPECT_EQ(playing->animation(), linear.get());
    EXPECT_EQ(NestedAnimation::timelineParentGroup(), "animations");
}

TEST_F(NestedAnimationTest, ChangesAskForTheNestedArtboardToBeRemounted) {
    auto machine = addPlaying<NestedStateMachine>(*stateMachine, *nested);
    ASSERT_FALSE(remountRequests.empty());
    EXPECT_EQ(remountRequests.back(), nested.get());
    remountRequests.clear();
    auto other = std::make_shared<StateMachine>();
    file.batchSync([&] { file.addObject(other); });
    file.batchSync([&] { machine->setAnimationId(other->id()); });
    EXPECT_EQ(machine->animation(), other.get());
    EXPECT_EQ(remountRequests.size(), 1u);
}

TEST_F(NestedAnimationTest, DeletingTheAnimationDeletesWhatPlaysItAndUndoBringsBothBack) {
    auto machine = addPlaying<NestedStateMachine>(*stateMachine, *nested);
    file.captureJournalEntry();
    const core::Id machineId = machine->id();
    file.batchSync([&] { stateMachine->remove(); });
    ASSERT_TRUE(file.captureJournalEntry());
    EXPECT_EQ(file.resolve<core::Core>(machineId), nullptr);
    ASSERT_TRUE(file.undo());
    auto restored = file.resolve<NestedStateMachine>(machineId);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->animationId(), stateMachine->id());
    // The next user edit is still journaled.
    nested->setSpeed(2);
    EXPECT_TRUE(file.captureJournalEntry());
}

TEST_F(NestedAnimationTest, UndoingAChangeOfAnimationDoesNotWriteItAgain) {
    auto machine = addPlaying<NestedStateMachine>(*stateMachine, *nested);
    auto other = std::make_shared<StateMachine>();
    file.batchSync([&] { file.addObject(other); });
    file.captureJournalEntry();
    file.batchSync([&] { machine->setAnimationId(other->id()); });
    ASSERT_TRUE(file.captureJournalEntry());
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(machine->animation(), stateMachine.get());
    // Nothing is pending: the replay did not record a write of its own.
    EXPECT_FALSE(file.captureJournalEntry());
}

TEST_F(NestedAnimationTest, ANestedAnimationOutsideANestedArtboardIsInvalid) {
    auto stray = addPlaying<NestedStateMachine>(*stateMachine, *artboard);
    EXPECT_EQ(file.resolve<core::Core>(stray->id()), nullptr);
}

}  // namespace
}  // namespace kavo::model
