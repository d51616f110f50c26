#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "core/store/core_property_changes.hpp"
#include "document_test_support.hpp"
#include "kavo_core/animation/blend_animation_1d.hpp"
#include "kavo_core/animation/blend_state_1d.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/blend_animation_direct.hpp"
#include "kavo_core/generated/blend_state1_d_input.hpp"
#include "kavo_core/generated/blend_state_direct.hpp"

namespace kavo::model {
namespace {

using fractional::FractionalIndex;

// A layer with a one-dimensional blend state holding animations at 0, 50
// and 50 (in that order), a transition out of it, and a direct state.
class BlendStateTest : public ::testing::Test, public spine_test::DocumentFixture {
public:
    BlendStateTest() {
        file.batchSync([&] {
            auto machine = file.addObject(std::make_shared<StateMachine>());
            machine->setArtboardId(artboard->id());
            layer = file.addObject(std::make_shared<StateMachineLayer>());
            layer->setMachineId(machine->id());
            blend = addState<BlendState1DInput>();
            other = addState<AnyState>();
            auto transition = std::make_shared<StateTransition>();
            transition->setStateFromId(blend->id());
            transition->setStateToId(other->id());
            out = file.addObject(transition);
            for (double value : {0.0, 50.0, 50.0}) animations.push_back(addAnimation(value));
        });
        file.cleanDirt();
        file.captureJournalEntry();
    }

    template <class T>
    std::shared_ptr<T> addState() {
        auto state = std::make_shared<T>();
        state->setLayerId(layer->id());
        return file.addObject(state);
    }
    std::shared_ptr<BlendAnimation1D> addAnimation(double value, BlendState* state = nullptr) {
        auto animation = std::make_shared<BlendAnimation1D>();
        animation->setValue(value);
        animation->setBlendStateId((state != nullptr ? *state : *blend).id());
        animation->setAnimationOrder(FractionalIndex(static_cast<int>(value) + 1, 200));
        return file.addObject(animation);
    }
    std::vector<int> indices() const {
        std::vector<int> result;
        for (const auto& animation : animations) result.push_back(animation->index().value());
        return result;
    }

    std::shared_ptr<StateMachineLayer> layer;
    std::shared_ptr<BlendState1DInput> blend;
    std::shared_ptr<AnyState> other;
    std::shared_ptr<StateTransition> out;
    std::vector<std::shared_ptr<BlendAnimation1D>> animations;
};

TEST_F(BlendStateTest, EqualValuesShareTheIndexOfTheFirst) {
    ASSERT_EQ(blend->animations().length(), 3u);
    ASSERT_EQ(blend->sortedAnimations().size(), 2u);
    EXPECT_EQ(blend->sortedAnimations()[0], animations[0].get());
    EXPECT_EQ(blend->sortedAnimations()[1], animations[1].get());
    EXPECT_EQ(indices(), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(blend->maxValue(), 50.0);
    EXPECT_EQ(blend->minValue(), 0.0);
}

TEST_F(BlendStateTest, AnEmptyStateKeepsTheExtremes) {
    auto empty = addState<BlendState1DInput>();
    file.cleanDirt();
    EXPECT_EQ(empty->maxValue(), -std::numeric_limits<double>::max());
    EXPECT_EQ(empty->minValue(), std::numeric_limits<double>::max());
    EXPECT_TRUE(empty->sortedAnimations().empty());
}

TEST_F(BlendStateTest, AValueChangeReindexesAtOnceAnAdditionAfterThePass) {
    int mixNotices = 0;
    auto subscription = blend->mixValuesNotifier().listen([&] { mixNotices++; });
    animations[0]->setValue(100.0);
    EXPECT_EQ(indices(), (std::vector<int>{1, 0, 0})) << "no pass needed";
    EXPECT_EQ(mixNotices, 1);

    auto added = std::shared_ptr<BlendAnimation1D>();
    file.batchSync([&] { added = addAnimation(-5.0); });
    file.cleanDirt();
    EXPECT_EQ(animations[1]->index().value(), 1);
    EXPECT_EQ(animations[0]->index().value(), 2);
    EXPECT_EQ(blend->minValue(), -5.0);
    EXPECT_EQ(blend->blendAnimationsForExport().front(), added.get());
}

TEST_F(BlendStateTest, ABatchOfAdditionsIsSortedOnceAndMissingOrdersRepaired) {
    int notices = 0;
    auto subscription = blend->animationsNotifier().listen([&] { notices++; });
    std::vector<std::shared_ptr<BlendAnimation1D>> added;
    file.batchSync([&] {
        for (int i = 0; i < 20; i++) {
            added.push_back(addAnimation(i));
            added.back()->setAnimationOrder(FractionalIndex::invalid());
        }
    });
    file.cleanDirt();
    EXPECT_EQ(notices, 1);
    const auto& listed = blend->animations().values();
    ASSERT_EQ(listed.size(), 23u);
    EXPECT_EQ(listed.back(), added.back().get()) << "repaired after the largest";
    // The fixture's two animations at 50 share one order; every repaired one follows strictly.
    for (size_t i = 3; i < listed.size(); i++) {
        EXPECT_TRUE(listed[i - 1]->animationOrder() < listed[i]->animationOrder()) << "at " << i;
    }
}

TEST_F(BlendStateTest, ExportListsByValueAndAppendGoesLast) {
    animations[0]->setAnimationOrder(FractionalIndex(199, 200));
    file.cleanDirt();
    EXPECT_EQ(blend->animations().values().back(), animations[0].get());
    EXPECT_EQ(blend->blendAnimationsForExport().front(), animations[0].get())
        << "value order whatever the fractional order";

    auto direct = addState<BlendStateDirect>();
    auto first = std::make_shared<BlendAnimationDirect>();
    auto second = std::make_shared<BlendAnimationDirect>();
    file.batchSync([&] {
        file.addObject(first);
        file.addObject(second);
        direct->appendAnimation(*first);
        direct->appendAnimation(*second);
    });
    file.cleanDirt();
    ASSERT_EQ(direct->animations().length(), 2u);
    EXPECT_EQ(direct->animations()[0], first.get());
    EXPECT_EQ(direct->animations()[1], second.get());
    EXPECT_EQ(second->blendState(), direct.get());
}

TEST_F(BlendStateTest, MovingAnAnimationBetweenStatesAndToAnUnknownId) {
    auto direct = addState<BlendStateDirect>();
    animations[2]->setBlendStateId(direct->id());
    file.cleanDirt();
    EXPECT_EQ(animations[2]->blendState(), direct.get());
    EXPECT_EQ(blend->animations().length(), 2u);
    EXPECT_EQ(direct->animations().length(), 1u);

    animations[2]->setBlendStateId(core::Id(77, 77));
    EXPECT_EQ(animations[2]->blendState(), nullptr);
    EXPECT_TRUE(animations[2]->blendStateId().isZero()) << "an unknown state is let go";
    EXPECT_EQ(direct->animations().length(), 0u);
}

// A user's removal takes the animations and transitions in one entry; undo
// and redo, twice, list each once in the state that comes back.
TEST_F(BlendStateTest, RemovingAStateTakesItsAnimationsAndUndoBringsEachBackOnce) {
    std::vector<core::Id> ids{blend->id(), out->id()};
    for (const auto& animation : animations) ids.push_back(animation->id());
    file.removeObject(*blend);
    file.cleanDirt();
    file.captureJournalEntry();
    for (const auto& id : ids) EXPECT_FALSE(file.has(id)) << id.toString();

    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(file.undo());
        file.cleanDirt();
        for (const auto& id : ids) EXPECT_TRUE(file.has(id)) << id.toString();
        auto state = file.resolve<BlendState1DInput>(blend->id());
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->animations().length(), 3u);
        for (size_t i = 0; i < animations.size(); i++) {
            auto restored = file.resolve<BlendAnimation1D>(animations[i]->id());
            EXPECT_EQ(restored->blendState(), state.get());
            EXPECT_EQ(state->animations()[i], restored.get());
        }
        ASSERT_TRUE(file.redo());
        file.cleanDirt();
        for (const auto& id : ids) EXPECT_FALSE(file.has(id)) << id.toString();
    }
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(BlendStateTest, RemovingAnAnimationUpdatesTheStateAtOnce) {
    int notices = 0;
    auto subscription = blend->animationsNotifier().listen([&] { notices++; });
    file.removeObject(*animations[0]);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(blend->animations().length(), 2u);
    EXPECT_EQ(blend->minValue(), 50.0);
    EXPECT_EQ(animations[1]->index().value(), 0);
    EXPECT_EQ(animations[2]->index().value(), 0);
}

// The link made by the editor follows the timeline; one resolved from the
// stored id does not, so the id stays when the timeline goes.
TEST_F(BlendStateTest, ATimelineRemovalClearsOnlyALinkTheEditorMade) {
    auto given = file.addObject(std::make_shared<LinearAnimation>());
    auto loaded = file.addObject(std::make_shared<LinearAnimation>());
    animations[0]->setAnimation(given.get());
    animations[1]->setAnimationId(loaded->id());
    EXPECT_EQ(animations[1]->animation(), loaded.get());
    file.captureJournalEntry();

    file.removeObject(*given);
    file.removeObject(*loaded);
    EXPECT_EQ(animations[0]->animation(), nullptr);
    EXPECT_TRUE(animations[0]->animationId().isZero());
    EXPECT_EQ(animations[1]->animationId(), loaded->id());
    file.captureJournalEntry();

    ASSERT_TRUE(file.undo());
    EXPECT_EQ(animations[0]->animationId(), given->id());
    EXPECT_EQ(animations[0]->animation(), file.resolve<LinearAnimation>(given->id()).get());
    spine_test::expectEditsStillRecorded(file);
}

// A peer's removal of the state carries its animations' removals: none is
// removed twice and the peer still records and sends its own edits.
TEST_F(BlendStateTest, APeersRemovalOfTheStateIsAppliedOnce) {
    KavoFile peer;
    ASSERT_TRUE(CoopImporter(peer).import(CoopExporter(file).exportBytes(), false));
    peer.cleanDirt();
    auto there = peer.resolve<BlendState1DInput>(blend->id());
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(there->animations().length(), 3u);
    EXPECT_EQ(there->sortedAnimations().size(), 2u);

    auto removals = std::make_shared<spine_test::RecordingDelegate>();
    peer.addDelegate(removals);
    file.removeObject(*blend);
    file.captureJournalEntry();
    auto changeSet = file.coopMakeChangeSet(*file.defaultJournal().entries.back(), false);
    ASSERT_NE(changeSet, nullptr);
    peer.receiveCoopChanges(changeSet);
    peer.cleanDirt();
    std::map<std::string, int> removed;
    for (const auto& line : removals->log) removed[line]++;
    EXPECT_FALSE(peer.has(blend->id()));
    for (const auto& animation : animations) {
        EXPECT_FALSE(peer.has(animation->id()));
        EXPECT_EQ(removed["removed " + animation->id().toString()], 1);
    }
    peer.removeDelegate(removals);
    spine_test::expectEditsStillRecorded(peer);
}

}  // namespace
}  // namespace kavo::model
