#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/store/core_property_changes.hpp"
#include "document_test_support.hpp"
#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/animation/nested_bool.hpp"
#include "kavo_core/animation/nested_number.hpp"
#include "kavo_core/animation/nested_state_machine.hpp"
#include "kavo_core/animation/nested_trigger.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/artboard_host.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"

namespace kavo::model {
namespace {

using fractional::FractionalIndex;

// Stands in for the native machine: keeps values by runtime index.
class FakeMachineInstance : public NestedStateMachineInstance {
public:
    explicit FakeMachineInstance(std::vector<std::pair<int, NestedInputValue>>* pushes,
                                 int* disposed = nullptr)
        : pushes_(pushes), disposed_(disposed) {}

    NestedInputValue inputValue(int index) const override {
        auto found = values_.find(index);
        return found == values_.end() ? NestedInputValue() : found->second;
    }
    void setInputValue(int index, const NestedInputValue& value) override {
        pushes_->emplace_back(index, value);
        values_[index] = value;
    }
    bool advanceAndApply(RuntimeMountedArtboard*, bool, double) override { return keepsRunning; }
    void dispose() override {
        if (disposed_ != nullptr) ++*disposed_;
    }
    // What the machine changes by itself, without telling anyone.
    void hold(int index, const NestedInputValue& value) { values_[index] = value; }

    bool keepsRunning = false;

private:
    std::vector<std::pair<int, NestedInputValue>>* pushes_;
    int* disposed_;
    std::map<int, NestedInputValue> values_;
};

class PlayingController : public KavoAnimationController {
public:
    bool isStateMachineController() const override { return true; }
};

// A source machine with inputs A (number 5), B (bool true) and C (trigger),
// and a nested artboard on the host artboard to play it in.
class NestedStateMachineTest : public ::testing::Test, public spine_test::DocumentFixture {
protected:
    NestedStateMachineTest() {
        file.batchSync([&] {
            source = file.addObject(std::make_shared<Artboard>());
            machine = file.addObject(std::make_shared<StateMachine>());
            machine->setArtboardId(source->id());
            a = addInput<StateMachineNumber>(FractionalIndex(1, 4));
            a->setValue(5);
            b = addInput<StateMachineBool>(FractionalIndex(1, 2));
            b->setValue(true);
            c = addInput<StateMachineTrigger>(FractionalIndex(3, 4));
            nested = std::make_shared<NestedArtboard>();
            nested->setParentId(artboard->id());
            nested->setArtboardId(source->id());
            file.addObject(nested);
        });
        file.cleanDirt();
        file.captureJournalEntry();
    }

    template <class T>
    std::shared_ptr<T> addInput(const FractionalIndex& order) {
        auto input = std::make_shared<T>();
        input->setMachineId(machine->id());
        input->setMachineOrder(order);
        return file.addObject(input);
    }

    // A nested machine made in one batch, as the editor's command does.
    std::shared_ptr<NestedStateMachine> addNestedMachine() {
        std::shared_ptr<NestedStateMachine> made;
        file.batchSync([&] {
            made = std::make_shared<NestedStateMachine>();
            made->setParentId(nested->id());
            made->setAnimationId(machine->id());
            file.addObject(made);
        });
        file.batchSync([&] { made->validateInputs(); });
        file.cleanDirt();
        file.captureJournalEntry();
        return made;
    }

    template <class T>
    std::shared_ptr<T> nestedFor(const std::shared_ptr<NestedStateMachine>& owner,
                                 const core::Id& inputId) {
        for (auto* input : owner->nestedInputs()) {
            if (input->inputId() == inputId) {
                return std::dynamic_pointer_cast<T>(input->shared_from_this());
            }
        }
        return nullptr;
    }

    std::vector<core::Id> inputIdsInChildOrder(NestedStateMachine& owner) {
        std::vector<core::Id> ids;
        for (auto* child : owner.children().values()) {
            if (auto* input = dynamic_cast<NestedInput*>(child)) ids.push_back(input->inputId());
        }
        return ids;
    }

    std::shared_ptr<Artboard> source;
    std::shared_ptr<StateMachine> machine;
    std::shared_ptr<StateMachineNumber> a;
    std::shared_ptr<StateMachineBool> b;
    std::shared_ptr<StateMachineTrigger> c;
    std::shared_ptr<NestedArtboard> nested;
};

TEST_F(NestedStateMachineTest, ValidationMakesOneNestedInputPerInputInOrder) {
    auto owner = addNestedMachine();
    ASSERT_EQ(owner->nestedInputs().size(), 3u);
    EXPECT_EQ(inputIdsInChildOrder(*owner), (std::vector<core::Id>{a->id(), b->id(), c->id()}));
    EXPECT_EQ(nestedFor<NestedNumber>(owner, a->id())->nestedValue(), 5);
    EXPECT_TRUE(nestedFor<NestedBool>(owner, b->id())->nestedValue());
    EXPECT_NE(nestedFor<NestedTrigger>(owner, c->id()), nullptr);
    for (auto* input : owner->nestedInputs()) EXPECT_EQ(input->nestedStateMachine(), owner.get());

    bool again = false;
    file.batchSync([&] { again = owner->validateInputs(); });
    EXPECT_TRUE(again);
    EXPECT_EQ(owner->nestedInputs().size(), 3u);
    EXPECT_EQ(owner->getInputId(b->id()), 1);
    EXPECT_EQ(owner->getInputId(owner->id()), -1);
}

TEST_F(NestedStateMachineTest, TheNestedInputsFollowTheMachinesInputList) {
    auto owner = addNestedMachine();
    const auto kept = nestedFor<NestedNumber>(owner, a->id());
    file.removeObject(*b);
    file.cleanDirt();
    file.captureJournalEntry();
    EXPECT_EQ(nestedFor<NestedBool>(owner, b->id()), nullptr);
    EXPECT_EQ(owner->nestedInputs().size(), 2u);

    auto late = addInput<StateMachineBool>(FractionalIndex(7, 8));
    late->setValue(true);
    file.cleanDirt();
    file.captureJournalEntry();
    auto made = nestedFor<NestedBool>(owner, late->id());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->nestedValue());
    EXPECT_EQ(owner->nestedInputs().back(), made.get());

    // Undoing both brings B's own nested bool back, once, and drops the new one.
    ASSERT_TRUE(file.undo());
    ASSERT_TRUE(file.undo());
    file.cleanDirt();
    EXPECT_EQ(nestedFor<NestedBool>(owner, late->id()), nullptr);
    ASSERT_EQ(owner->nestedInputs().size(), 3u);
    EXPECT_NE(nestedFor<NestedBool>(owner, b->id()), nullptr);
    bool inStep = false;
    file.batchSync([&] { inStep = owner->validateInputs(true); });
    EXPECT_TRUE(inStep);
    EXPECT_EQ(nestedFor<NestedNumber>(owner, a->id()), kept) << "untouched inputs stay the same objects";
    spine_test::expectEditsStillRecorded(file);
}

// A case of nested inputs arriving with a machine whose inputs moved on
// meanwhile (another user's edit): the machine and the user's values stay,
// only the nested inputs are brought in step.
TEST_F(NestedStateMachineTest, AMachineArrivingOutOfStepIsResyncedNotScrubbed) {
    auto gone = std::make_shared<StateMachineNumber>();
    std::shared_ptr<NestedStateMachine> owner;
    std::shared_ptr<NestedNumber> keyed, stale, twin;
    file.batchSync([&] {
        owner = std::make_shared<NestedStateMachine>();
        owner->setParentId(nested->id());
        owner->setAnimationId(machine->id());
        file.addObject(owner);
        auto make = [&](const core::Id& inputId, double value, const FractionalIndex& order) {
            auto input = std::make_shared<NestedNumber>();
            input->setParentId(owner->id());
            input->setInputId(inputId);
            input->setNestedValue(value);
            input->setChildOrder(order);
            return file.addObject(input);
        };
        keyed = make(a->id(), 42, FractionalIndex(1, 4));
        twin = make(a->id(), 7, FractionalIndex(1, 3));
        stale = make(gone->id(), 1, FractionalIndex(1, 2));
    });
    file.cleanDirt();
    file.captureJournalEntry();

    ASSERT_TRUE(file.isHolding(*owner)) << "the nested machine was scrubbed as corrupt";
    EXPECT_TRUE(file.isHolding(*keyed));
    EXPECT_EQ(keyed->nestedValue(), 42) << "the user's value is kept";
    EXPECT_FALSE(file.isHolding(*twin));
    EXPECT_FALSE(file.isHolding(*stale));
    ASSERT_EQ(owner->nestedInputs().size(), 3u);
    EXPECT_EQ(inputIdsInChildOrder(*owner), (std::vector<core::Id>{a->id(), b->id(), c->id()}));
    bool inStep = false;
    file.batchSync([&] { inStep = owner->validateInputs(true); });
    EXPECT_TRUE(inStep);
    spine_test::expectEditsStillRecorded(file);
}

// Another user adds an input while this one adds the nested machine: the
// peer receives nested inputs for three of its four inputs.
TEST_F(NestedStateMachineTest, APeerWithAnotherInputKeepsTheArrivingNestedMachine) {
    KavoFile peer;
    ASSERT_TRUE(CoopImporter(peer).import(CoopExporter(file).exportBytes(), false));
    peer.cleanDirt();
    // Two clients: each makes ids of its own.
    file.setNextObjectId(core::Id(1, 1));
    peer.setNextObjectId(core::Id(2, 1));
    auto extra = std::make_shared<StateMachineNumber>();
    extra->setMachineId(machine->id());
    extra->setMachineOrder(FractionalIndex(7, 8));
    extra->setValue(-2);
    peer.addObject(extra);
    peer.cleanDirt();
    peer.captureJournalEntry();

    const auto sent = file.defaultJournal().entries.size();
    auto owner = addNestedMachine();
    auto number = nestedFor<NestedNumber>(owner, a->id());
    number->setNestedValue(11);
    file.captureJournalEntry();
    const auto& entries = file.defaultJournal().entries;
    ASSERT_GT(entries.size(), sent);
    for (size_t index = sent; index < entries.size(); ++index) {
        auto changeSet = file.coopMakeChangeSet(*entries[index], false);
        if (changeSet != nullptr) peer.receiveCoopChanges(changeSet);
    }
    peer.cleanDirt();

    auto there = peer.resolve<NestedStateMachine>(owner->id());
    ASSERT_NE(there, nullptr) << "scrubbed as corrupt";
    ASSERT_EQ(there->nestedInputs().size(), 4u);
    auto thereNumber = peer.resolve<NestedNumber>(number->id());
    ASSERT_NE(thereNumber, nullptr);
    EXPECT_EQ(thereNumber->nestedValue(), 11);
    EXPECT_EQ(there->nestedInputs().back()->inputId(), extra->id());
    EXPECT_EQ(dynamic_cast<NestedNumber&>(*there->nestedInputs().back()).nestedValue(), -2);
    spine_test::expectEditsStillRecorded(peer);
}

TEST_F(NestedStateMachineTest, ReadOnlyValidationReportsEachMismatchAndChangesNothing) {
    auto owner = addNestedMachine();
    auto number = nestedFor<NestedNumber>(owner, a->id());
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    std::shared_ptr<NestedNumber> extra;
    const std::vector<Case> cases{
        {"missing input", [&] { file.removeObject(*number); }},
        {"duplicate", [&] {
             extra = std::make_shared<NestedNumber>();
             extra->setParentId(owner->id());
             extra->setInputId(a->id());
             file.addObject(extra);
         }},
        {"empty input id", [&] { number->setInputId(core::Id()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Spoil without the machine's list changing, so nothing repairs it.
        file.batchSync([&] { c.spoil(); });
        const auto before = owner->nestedInputs();
        bool answer = true;
        file.batchSync([&] { answer = owner->validateInputs(true); });
        EXPECT_FALSE(answer);
        EXPECT_EQ(owner->nestedInputs(), before);
        file.batchSync([&] { answer = owner->validateInputs(); });
        EXPECT_TRUE(answer);
        file.batchSync([&] { answer = owner->validateInputs(true); });
        EXPECT_TRUE(answer);
        number = nestedFor<NestedNumber>(owner, a->id());
        ASSERT_NE(number, nullptr);
    }
}

TEST_F(NestedStateMachineTest, WithoutAMachineEveryNestedInputGoes) {
    auto owner = addNestedMachine();
    file.batchSync([&] { owner->setAnimationId(core::Id()); });
    file.batchSync([&] { EXPECT_TRUE(owner->validateInputs()); });
    EXPECT_TRUE(owner->nestedInputs().empty());
    EXPECT_EQ(owner->getInputId(a->id()), -1);
}

TEST_F(NestedStateMachineTest, RemovingTheNestedMachineTakesItsInputsAndUndoBringsThemBack) {
    auto owner = addNestedMachine();
    int disposed = 0;
    std::vector<std::pair<int, NestedInputValue>> pushes;
    owner->setStateMachineInstance(std::make_unique<FakeMachineInstance>(&pushes, &disposed));
    const auto id = owner->id();
    std::vector<core::Id> inputIds;
    for (auto* input : owner->nestedInputs()) inputIds.push_back(input->id());
    file.removeObject(*owner);
    file.cleanDirt();
    file.captureJournalEntry();
    EXPECT_EQ(disposed, 1);
    for (const auto& inputId : inputIds) EXPECT_FALSE(file.has(inputId));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(file.undo());
        file.cleanDirt();
        auto back = file.resolve<NestedStateMachine>(id);
        ASSERT_NE(back, nullptr);
        std::vector<core::Id> now;
        for (auto* input : back->nestedInputs()) now.push_back(input->id());
        EXPECT_EQ(now, inputIds);
        ASSERT_TRUE(file.redo());
        file.cleanDirt();
        EXPECT_FALSE(file.has(id));
    }
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(NestedStateMachineTest, ValuesReachANewInstanceAndFollowIt) {
    auto owner = addNestedMachine();
    auto number = nestedFor<NestedNumber>(owner, a->id());
    auto flag = nestedFor<NestedBool>(owner, b->id());
    auto trigger = nestedFor<NestedTrigger>(owner, c->id());
    number->setNestedValue(8);  // no instance yet: stays in the model
    std::vector<std::pair<int, NestedInputValue>> pushes;
    auto instance = std::make_unique<FakeMachineInstance>(&pushes);
    auto* fake = instance.get();
    owner->setStateMachineInstance(std::move(instance));
    EXPECT_EQ(pushes, (std::vector<std::pair<int, NestedInputValue>>{{0, 8.0}, {1, true}}))
        << "values handed over, triggers not fired";

    pushes.clear();
    flag->setNestedValue(false);
    number->setNestedValueAnimated(3.5);
    int fired = 0;
    auto subscription = trigger->fired().listen([&] { fired++; });
    trigger->fire(CallbackData{});
    EXPECT_EQ(pushes,
              (std::vector<std::pair<int, NestedInputValue>>{{1, false}, {0, 3.5}, {2, true}}));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(trigger->fireKeyState(), KeyState::keyframe);

    // The machine moved its number by itself: setting the same stored value
    // pushes it again.
    number->setNestedValueAnimated(std::nullopt);
    pushes.clear();
    fake->hold(0, 1.0);
    number->setNestedValue(8);
    EXPECT_EQ(pushes, (std::vector<std::pair<int, NestedInputValue>>{{0, 8.0}}));
}

TEST_F(NestedStateMachineTest, ReportsFromTheMachineReachTheDocumentOnlyWhileTheHostPlays) {
    auto owner = addNestedMachine();
    auto number = nestedFor<NestedNumber>(owner, a->id());
    auto flag = nestedFor<NestedBool>(owner, b->id());
    auto trigger = nestedFor<NestedTrigger>(owner, c->id());
    std::vector<std::pair<int, NestedInputValue>> pushes;
    auto instance = std::make_unique<FakeMachineInstance>(&pushes);
    auto* fake = instance.get();
    owner->setStateMachineInstance(std::move(instance));
    int fired = 0;
    auto subscription = trigger->fired().listen([&] { fired++; });

    auto delegate = std::make_shared<spine_test::RecordingDelegate>();
    file.addDelegate(delegate);
    fake->reportInputChanged(0, 9.0);
    EXPECT_EQ(number->nestedValue(), 5) << "no host machine plays";
    EXPECT_TRUE(fake->isActive());
    EXPECT_EQ(delegate->needsAdvance, 1) << "a waking machine restarts the frame loop";

    auto controller = std::make_shared<PlayingController>();
    artboard->addController(controller);
    struct Case {
        int index;
        NestedInputValue value;
        double number;
        bool flag;
        int fired;
    };
    const std::vector<Case> cases{
        {0, 9.0, 9, true, 0},     {1, false, 9, false, 0}, {2, true, 9, false, 1},
        {0, true, 9, false, 1},   // a bool for a number is ignored
        {1, 2.0, 9, false, 1},    // and a number for a bool
        {7, 1.0, 9, false, 1},    {-1, 1.0, 9, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        fake->reportInputChanged(c.index, c.value);
        EXPECT_EQ(number->nestedValue(), c.number);
        EXPECT_EQ(flag->nestedValue(), c.flag);
        EXPECT_EQ(fired, c.fired);
    }
    artboard->removeController(*controller);
}

TEST_F(NestedStateMachineTest, AnInstanceOutlivingItsNestedMachineReportsIntoNothing) {
    std::vector<std::pair<int, NestedInputValue>> pushes;
    auto owner = addNestedMachine();
    auto instance = std::make_unique<FakeMachineInstance>(&pushes);
    auto* fake = instance.get();
    owner->setStateMachineInstance(std::move(instance));
    owner->setStateMachineInstance(nullptr);
    EXPECT_EQ(owner->stateMachineInstance(), nullptr);
    (void)fake;  // disposed with the old owner; its callback was cleared first
    EXPECT_FALSE(owner->advance(nullptr, true, 0.1));
}

}  // namespace
}  // namespace kavo::model
