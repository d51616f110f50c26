#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/animation/audio_event.hpp"
#include "kavo_core/animation/open_url_event.hpp"
#include "kavo_core/animation/state_machine_fire_event.hpp"
#include "kavo_core/assets/audio_asset.hpp"
#include "kavo_core/generated/custom_property_number.hpp"
#include "kavo_core/generated/custom_property_string.hpp"

namespace kavo::model {
namespace {

// Stands in for the state machine controller.
class CollectingReporter : public CallbackReporter, public EventReporter {
public:
    void reportEvent(EventResolver& event) override { reported.push_back(event.eventId()); }
    std::vector<core::Id> reported;
};

class CountingStageItem : public EventStageItem {
public:
    void eventFired() override { ++fired; }
    void updateBounds() override { ++bounds; }
    void markNameDirty() override { ++names; }
    int fired = 0, bounds = 0, names = 0;
};

class EventTest : public ::testing::Test, public spine_test::DocumentFixture {
public:
    template <class T>
    std::shared_ptr<T> addEvent(const Component& parent) {
        auto event = std::make_shared<T>();
        event->setParentId(parent.id());
        auto added = file.addObject(event);
        file.cleanDirt();
        file.captureJournalEntry();
        return added;
    }
    bool listed(const Artboard& board, const Event& event) const {
        return board.events().contains(&event);
    }
};

TEST_F(EventTest, PayloadFollowsTheCustomPropertyChildrenInOrder) {
    auto event = addEvent<Event>(*artboard);
    int notices = 0;
    auto subscription = event->payloadChanged().listen([&] { ++notices; });
    std::shared_ptr<CustomPropertyNumber> number;
    std::shared_ptr<CustomPropertyString> text;
    file.batchSync([&] {
        number = std::make_shared<CustomPropertyNumber>();
        number->setParentId(event->id());
        number->setChildOrder(fractional::FractionalIndex(1, 4));
        number = file.addObject(number);
        text = std::make_shared<CustomPropertyString>();
        text->setParentId(event->id());
        text->setChildOrder(fractional::FractionalIndex(3, 4));
        text = file.addObject(text);
    });
    file.cleanDirt();
    EXPECT_EQ(event->payload(), (std::vector<CustomProperty*>{number.get(), text.get()}));
    const int afterAdding = notices;
    EXPECT_GT(afterAdding, 0);

    addNode(*event, "not payload");
    file.cleanDirt();
    EXPECT_EQ(event->payload(), (std::vector<CustomProperty*>{number.get(), text.get()}));
    EXPECT_EQ(notices, afterAdding) << "a plain child leaves the payload alone";

    text->setChildOrder(fractional::FractionalIndex(1, 8));
    file.cleanDirt();
    EXPECT_EQ(event->payload(), (std::vector<CustomProperty*>{text.get(), number.get()}));
    EXPECT_GT(notices, afterAdding) << "reordering replaces the list";

    file.captureJournalEntry();
    const int beforeRemoval = notices;
    file.removeObject(*number);
    file.cleanDirt();
    file.captureJournalEntry();
    EXPECT_EQ(event->payload(), (std::vector<CustomProperty*>{text.get()}));
    EXPECT_GT(notices, beforeRemoval);
    ASSERT_TRUE(file.undo());
    file.cleanDirt();
    auto restored = file.resolve<CustomProperty>(number->id());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(event->payload(), (std::vector<CustomProperty*>{text.get(), restored.get()}));
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(EventTest, EveryKindOfEventIsListedOnceByItsArtboard) {
    auto other = file.addObject(std::make_shared<Artboard>());
    file.cleanDirt();
    file.captureJournalEntry();
    std::vector<std::shared_ptr<Event>> events = {addEvent<Event>(*artboard),
                                                  addEvent<OpenUrlEvent>(*artboard),
                                                  addEvent<AudioEvent>(*artboard)};
    for (const auto& event : events) {
        SCOPED_TRACE(event->toString());
        EXPECT_TRUE(listed(*artboard, *event));
        artboard->internalAddEvent(*event);
        event->setParentId(other->id());
        file.cleanDirt();
        file.captureJournalEntry();
        EXPECT_FALSE(listed(*artboard, *event));
        EXPECT_TRUE(listed(*other, *event));
        ASSERT_TRUE(file.undo());
        file.cleanDirt();
        EXPECT_TRUE(listed(*artboard, *event));
        EXPECT_FALSE(listed(*other, *event));
        file.removeObject(*event);
        file.cleanDirt();
        file.captureJournalEntry();
        EXPECT_FALSE(listed(*artboard, *event));
    }
    EXPECT_TRUE(artboard->events().empty());
    EXPECT_TRUE(other->events().empty());
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(EventTest, OnlyAControllerReceivesTheTriggerWhileTheStageItemAlwaysHears) {
    auto event = addEvent<Event>(*artboard);
    auto item = std::make_shared<CountingStageItem>();
    event->setUserData(item);
    CollectingReporter controller;
    CallbackReporter timelineOnly;

    event->trigger({.reporter = &timelineOnly, .delay = 0.5});
    event->trigger({.reporter = nullptr, .delay = 0.25});
    EXPECT_TRUE(controller.reported.empty());
    EXPECT_EQ(event->lastDelay(), 0.0) << "no controller, no delay kept";
    EXPECT_EQ(item->fired, 2);

    event->trigger({.reporter = &controller, .delay = 0.125});
    EXPECT_EQ(controller.reported, std::vector<core::Id>{event->id()});
    EXPECT_EQ(event->lastDelay(), 0.125);
    EXPECT_EQ(item->fired, 3);

    event->setName("renamed");
    EXPECT_EQ(item->names, 1);
    item.reset();
    event->trigger({.reporter = &controller, .delay = 0.0}) ;
    EXPECT_EQ(controller.reported.size(), 2u) << "a stage item gone away is skipped";
}

TEST_F(EventTest, FireEventReportsOnlyAnEventItCanResolve) {
    auto event = addEvent<Event>(*artboard);
    auto fire = std::make_shared<StateMachineFireEvent>();
    fire = file.addObject(fire);
    file.cleanDirt();
    file.captureJournalEntry();
    CollectingReporter controller;

    struct Case {
        std::string name;
        core::Id eventId;
        bool reported;
    };
    const Case cases[] = {
        {"no id", core::Id(), false},
        {"an artboard, not an event", artboard->id(), false},
        {"the event", event->id(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fire->setEventId(c.eventId);
        controller.reported.clear();
        EXPECT_EQ(fire->fire(controller), c.reported);
        EXPECT_EQ(controller.reported.size(), c.reported ? 1u : 0u);
    }
    file.cleanDirt();
    file.captureJournalEntry();

    file.removeObject(*event);
    file.cleanDirt();
    file.captureJournalEntry();
    EXPECT_EQ(fire->event(), nullptr) << "a deleted event is not fired";
    EXPECT_FALSE(fire->fire(controller));
    ASSERT_TRUE(file.undo());
    file.cleanDirt();
    ASSERT_NE(fire->event(), nullptr) << "undo brings it back";
    EXPECT_EQ(fire->event()->id(), event->id());
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(EventTest, AudioEventResolvesOnlyAudioAssetsAndSizesByWidth) {
    auto audio = addEvent<AudioEvent>(*artboard);
    EXPECT_EQ(audio->width(), 150.0);
    EXPECT_EQ(audio->asset(), nullptr);
    auto asset = file.addObject(std::make_shared<AudioAsset>());
    file.cleanDirt();

    audio->setAssetId(asset->id());
    EXPECT_EQ(audio->asset(), asset.get());
    audio->setAssetId(artboard->id());
    EXPECT_EQ(audio->asset(), nullptr) << "not an audio asset";
    audio->setAssetId(asset->id());
    file.removeObject(*asset);
    file.cleanDirt();
    EXPECT_EQ(audio->asset(), nullptr) << "a deleted asset is let go";

    auto item = std::make_shared<CountingStageItem>();
    audio->setUserData(item);
    audio->setWidth(90);
    EXPECT_EQ(item->bounds, 1);
    const auto bounds = audio->localBounds();
    EXPECT_EQ(bounds.maxX(), 90);
    EXPECT_EQ(bounds.maxY(), 28);
    const auto plain = addEvent<Event>(*artboard)->localBounds();
    EXPECT_EQ(plain.maxX(), 28);
}

TEST_F(EventTest, OpenUrlTargetsReadUnknownValuesAsANewWindow) {
    auto event = addEvent<OpenUrlEvent>(*artboard);
    const std::pair<int64_t, OpenUrlTarget> cases[] = {
        {0, OpenUrlTarget::blank}, {1, OpenUrlTarget::parent}, {2, OpenUrlTarget::self},
        {3, OpenUrlTarget::top},   {4, OpenUrlTarget::blank},  {-1, OpenUrlTarget::blank},
    };
    for (const auto& [value, target] : cases) {
        event->setTargetValue(value);
        EXPECT_EQ(event->target(), target) << value;
    }
}

TEST_F(EventTest, WorldTransformIsThePositionInsideItsParent) {
    auto parent = addNode(*artboard);
    parent->setX(10);
    parent->setY(20);
    auto event = addEvent<Event>(*parent);
    int moves = 0;
    auto subscription = event->transformChanged().listen([&] { ++moves; });
    event->setX(1);
    event->setY(2);
    file.cleanDirt();
    EXPECT_EQ(moves, 2);
    artboard->updateComponents();
    const auto world = event->worldTransform();
    EXPECT_EQ(world.translation().x, 11);
    EXPECT_EQ(world.translation().y, 22);
}

}  // namespace
}  // namespace kavo::model
