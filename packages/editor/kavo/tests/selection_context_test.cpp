// The selection (modes, key item, handlers, deferred notification, changes made by its own
// listeners and handlers) and the highlight.
#include <gtest/gtest.h>

#include <set>

#include "editor/kavo/highlight_context.hpp"
#include "editor/kavo/selection_context.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/testing/fake_clock.hpp"

namespace kavo::editor {
namespace {

class Item : public SelectableItem {
public:
    explicit Item(std::string n = {}) : name(std::move(n)) {}
    void onSelectedChanged(bool selected, bool notify) override {
        changes.emplace_back(selected, notify);
    }
    HighlightComponent* highlightComponent() const override { return component; }
    std::string name;
    std::vector<std::pair<bool, bool>> changes;
    HighlightComponent* component = nullptr;
};

class OtherItem : public Item {};

struct SelectionFixture : ::testing::Test {
    SelectionContext<Item> selection;
    Item a{"a"}, b{"b"}, c{"c"};
    int notified = 0;
    int keyChanges = 0;
    utilities::Subscription s1 = selection.listen([this] { ++notified; });
    utilities::Subscription s2 = selection.keyItemChanged().listen([this] { ++keyChanges; });
};

TEST_F(SelectionFixture, SingleAndAppendSelection) {
    EXPECT_TRUE(selection.select(a));
    EXPECT_TRUE(a.isSelected());
    EXPECT_EQ(notified, 1);
    // The only selected item, selected again without append: cleared and re-added.
    EXPECT_TRUE(selection.select(a));
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(a.isSelected());
    EXPECT_FALSE(selection.select(a, true)) << "already selected in append mode";
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(selection.select(b, true));
    EXPECT_EQ(selection.items(), (std::vector<Item*>{&a, &b}));
    EXPECT_TRUE(selection.select(c));
    EXPECT_EQ(selection.items(), (std::vector<Item*>{&c}));
    EXPECT_FALSE(a.isSelected());
    EXPECT_EQ(&selection.first(), &c);
    selection.clear();
    EXPECT_THROW(selection.first(), std::logic_error);
}

TEST_F(SelectionFixture, BulkOperationsNotifyOnce) {
    selection.selectMultiple({&a, &b, &a});
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(selection.size(), 2u);
    EXPECT_EQ(a.changes.back(), std::make_pair(true, true)) << "the notify pass tells each item";
    selection.deselectMultiple({&a, &b, &c});
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(selection.isEmpty());
    selection.selectMultiple({&a, &b});
    EXPECT_EQ(notified, 3);
    selection.selectMultiple({&a}, false, false);
    EXPECT_EQ(notified, 3);
    int stateNotes = 0;
    auto sub = b.selectionStateChanged().listen([&] { ++stateNotes; });
    selection.notifySelection();
    EXPECT_EQ(stateNotes, 1) << "b lost its selection silently and is told now";
    EXPECT_TRUE(selection.containsType<Item>());
    EXPECT_FALSE(selection.containsType<OtherItem>());
}

TEST_F(SelectionFixture, KeyItem) {
    selection.selectMultiple({&a, &b, &c});
    selection.setKeyItem(&b);
    EXPECT_EQ(selection.keyItem(), &b);
    EXPECT_EQ(keyChanges, 1);
    selection.setKeyItem(&b);
    EXPECT_EQ(selection.keyItem(), nullptr) << "the key again turns it off";
    Item outside;
    selection.setKeyItem(&a);
    selection.setKeyItem(&outside);
    EXPECT_EQ(selection.keyItem(), nullptr);
    selection.setKeyItem(&c);
    selection.deselect(a);
    EXPECT_EQ(selection.keyItem(), &c);
    selection.deselect(b);
    EXPECT_EQ(selection.keyItem(), nullptr) << "down to one item the key retires";
    int before = keyChanges;
    selection.clear(false);
    EXPECT_EQ(keyChanges, before) << "no key left to retire";
}

TEST_F(SelectionFixture, HandlersClaimItemsAndRestoreOnce) {
    auto claim = [this](Item& item) { return &item == &b; };
    auto restorer = selection.addHandler(this, claim);
    ASSERT_NE(restorer, nullptr);
    EXPECT_EQ(selection.addHandler(this, claim), nullptr);
    selection.select(a);
    EXPECT_FALSE(selection.select(b));
    EXPECT_EQ(selection.items(), (std::vector<Item*>{&a}))
        << "a claimed item leaves the selection alone";
    EXPECT_TRUE(selection.select(b, false, true));
    EXPECT_TRUE(restorer->restore());
    EXPECT_FALSE(restorer->restore());
}

TEST_F(SelectionFixture, HandlerThatChangesHandlersAndTheSelectionWhileAsked) {
    std::unique_ptr<SelectionContext<Item>::HandlerRestorer> first, second;
    first = selection.addHandler(&a, [&](Item&) {
        // Removes itself, registers another and selects: the walk goes on over its copy.
        first->restore();
        second = selection.addHandler(&b, [](Item&) { return true; });
        selection.select(c, true, true);
        return false;
    });
    EXPECT_TRUE(selection.select(a));
    EXPECT_EQ(selection.items(), (std::vector<Item*>{&a}))
        << "select cleared after the handler ran";
    EXPECT_FALSE(selection.select(b))
        << "the handler added during the walk claims the next request";
}

TEST_F(SelectionFixture, ListenersThatChangeTheSelectionWhileNotified) {
    int depth = 0;
    auto sub = selection.listen([&] {
        if (depth++ > 0) return;
        selection.deselect(a);
        selection.select(c, true);
    });
    auto itemSub = b.selectionStateChanged().listen([&] { selection.deselect(b); });
    selection.selectMultiple({&a, &b});
    EXPECT_EQ(selection.items(), (std::vector<Item*>{&c}));
    EXPECT_FALSE(a.isSelected());
    EXPECT_FALSE(b.isSelected());
}

TEST_F(SelectionFixture, RestorerOutlivingTheSelectionIsHarmless) {
    auto other = std::make_unique<SelectionContext<Item>>();
    auto restorer = other->addHandler(this, [](Item&) { return false; });
    other.reset();
    EXPECT_FALSE(restorer->restore());
}

TEST(SelectionFrames, NotificationDuringAFrameWaitsForItsEnd) {
    ui::testing::FakeClock clock;
    ui::FrameScheduler scheduler(clock);
    scheduler.setAutomaticFrames(false);
    auto selection = std::make_unique<SelectionContext<Item>>(&scheduler);
    Item a, b;
    int notified = 0;
    auto sub = selection->listen([&] { ++notified; });
    int frame = 0;
    int id = scheduler.addPersistentFrameCallback([&](auto) {
        int before = notified;
        selection->select(a);
        selection->select(b, true);
        EXPECT_EQ(notified, before) << "selecting during a frame waits";
        if (++frame == 2) {
            selection->clear();
            EXPECT_EQ(notified, before + 1) << "clear never waits";
        }
    });
    scheduler.scheduleFrame();
    scheduler.handleFrame();
    EXPECT_EQ(notified, 1) << "one notification after the frame";
    scheduler.scheduleFrame();
    scheduler.handleFrame();
    EXPECT_EQ(notified, 3) << "the clear at once, then the frame's deferred one";
    scheduler.removePersistentFrameCallback(id);
}

TEST(SelectionFrames, DisposedBeforeTheFrameEndsNotifiesNothing) {
    ui::testing::FakeClock clock;
    ui::FrameScheduler scheduler(clock);
    scheduler.setAutomaticFrames(false);
    auto selection = std::make_unique<SelectionContext<Item>>(&scheduler);
    auto gone = std::make_unique<SelectionContext<Item>>(&scheduler);
    Item a;
    int notified = 0;
    auto sub = selection->listen([&] { ++notified; });
    int id = scheduler.addPersistentFrameCallback([&](auto) {
        selection->select(a);
        selection->dispose();
        gone->select(a);
        gone.reset();
    });
    scheduler.scheduleFrame();
    scheduler.handleFrame();
    scheduler.removePersistentFrameCallback(id);
    EXPECT_EQ(notified, 0);
}

// ---- highlight ----

class Component : public HighlightComponent {
public:
    Component(Component* parent, bool artboard = false, bool container = true)
        : parent_(parent), artboard_(artboard), container_(container) {
        item.component = this;
    }
    HighlightComponent* parent() const override { return parent_; }
    bool isArtboard() const override { return artboard_; }
    bool isContainer() const override { return container_; }
    SelectableItem* stageItem() const override { return const_cast<Item*>(&item); }
    Item item;

private:
    Component* parent_;
    bool artboard_, container_;
};

class Expanded : public HierarchyTreeController {
public:
    bool isExpanded(const HighlightComponent& c) const override { return expanded.contains(&c); }
    std::set<const HighlightComponent*> expanded;
};

struct HighlightFixture : ::testing::Test {
    Component artboard{nullptr, true};
    Component A{&artboard}, B{&A}, C{&B};
    Component shape{&artboard, false, false};
    Expanded tree;
    utilities::ValueNotifier<HierarchyTreeController*> controller{&tree};
    HighlightContext highlight{controller};
};

TEST_F(HighlightFixture, OutermostCollapsedAncestorGetsTheParentHighlight) {
    struct Case {
        std::set<const HighlightComponent*> expanded;
        Component* hovered;
        Component* parent;
    };
    for (const auto& c : {Case{{&A, &B}, &C, nullptr}, Case{{&A}, &C, &B}, Case{{}, &C, &A},
                          Case{{}, &A, nullptr}}) {
        tree.expanded = c.expanded;
        highlight.setHighlight(&c.hovered->item);
        EXPECT_EQ(c.hovered->item.highlightState(), HighlightState::highlighted);
        EXPECT_EQ(highlight.parentHighlighted(), c.parent ? &c.parent->item : nullptr);
        if (c.parent) {
            EXPECT_EQ(c.parent->item.highlightState(), HighlightState::parentHighlighted);
        }
        EXPECT_EQ(artboard.item.highlightState(), HighlightState::none)
            << "the artboard is never parent-highlighted";
        highlight.setHighlight(nullptr);
        for (Component* each : {&A, &B, &C})
            EXPECT_EQ(each->item.highlightState(), HighlightState::none);
    }
}

TEST_F(HighlightFixture, MovingTheHoverAndMissingController) {
    highlight.setHighlight(&C.item);
    highlight.setHighlight(&B.item);
    EXPECT_EQ(C.item.highlightState(), HighlightState::none);
    EXPECT_EQ(B.item.highlightState(), HighlightState::highlighted);
    EXPECT_EQ(A.item.highlightState(), HighlightState::parentHighlighted);
    highlight.setHighlight(&shape.item);
    EXPECT_EQ(shape.item.highlightState(), HighlightState::none) << "not a container";
    EXPECT_EQ(A.item.flags() & SelectableItem::kParentHighlightedBit, 0u);
    controller.setValue(nullptr);
    highlight.setHighlight(&C.item);
    EXPECT_EQ(highlight.highlighted(), nullptr);
    EXPECT_EQ(C.item.highlightState(), HighlightState::none);
}

}  // namespace
}  // namespace kavo::editor
