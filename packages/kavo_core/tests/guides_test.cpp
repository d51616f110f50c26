#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/change_set/change_set.hpp"
#include "document_test_support.hpp"
#include "kavo_core/guides/guide.hpp"
#include "kavo_core/guides/guide_component.hpp"
#include "kavo_core/guides/guide_component_instance.hpp"
#include "kavo_core/guides/ruler_guide.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;

struct StripeCase {
    const char* name;
    GuideAlignment alignment;
    int64_t count;
    double width, gutter, margin, offset, length;
    double extent;
    std::vector<double> starts;
};

TEST(GuideStripes, LayOutByAlignment) {
    const double inf = std::numeric_limits<double>::infinity();
    const StripeCase cases[] = {
        {"stretch", GuideAlignment::stretch, 5, 60, 20, 0, 0, 1000, 184, {0, 204, 408, 612, 816}},
        {"center", GuideAlignment::center, 5, 60, 20, 0, 0, 1000, 60, {310, 390, 470, 550, 630}},
        {"trailing", GuideAlignment::trailing, 2, 60, 20, 0, 10, 400, 60, {250, 330}},
        {"leading", GuideAlignment::leading, 3, 50, 10, 0, 5, 400, 50, {5, 65, 125}},
        {"stretch with margin", GuideAlignment::stretch, 2, 60, 20, 40, 0, 400, 150, {40, 210}},
        {"count 0 stretched", GuideAlignment::stretch, 0, 60, 20, 0, 0, 1000, 0, {}},
        {"count 0 leading", GuideAlignment::leading, 0, 60, 20, 0, 0, 1000, 60, {}},
        {"gutters past the length", GuideAlignment::stretch, 4, 60, 500, 0, 0, 1000, 0, {}},
        {"margins past the length", GuideAlignment::stretch, 2, 60, 0, 600, 0, 1000, 0, {}},
        // Stripes wholly outside the length are dropped, partly inside kept.
        {"off the far end", GuideAlignment::leading, 5, 60, 20, 0, 900, 1000, 60, {900, 980}},
        {"off the near end", GuideAlignment::leading, 5, 60, 20, 0, -190, 1000, 60, {-30, 50, 130}},
        {"all before", GuideAlignment::leading, 3, 60, 20, 0, -1e9, 1000, 60, {}},
        {"negative count", GuideAlignment::leading, -3, 60, 20, 0, 0, 1000, 60, {}},
        {"infinite gutter", GuideAlignment::leading, 3, 60, inf, 0, 0, 1000, 60, {0}},
        {"gutter cancels width", GuideAlignment::leading, 3, 60, -60, 0, 0, 1000, 60, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guide guide;
        guide.setAlignmentValue(static_cast<int64_t>(c.alignment));
        guide.setCount(c.count);
        guide.setGuideWidth(c.width);
        guide.setGutter(c.gutter);
        guide.setMargin(c.margin);
        guide.setOffset(c.offset);
        EXPECT_DOUBLE_EQ(guide.stripeExtent(c.length), c.extent);
        EXPECT_EQ(guide.stripeStarts(c.length), c.starts);
    }
}

TEST(GuideStripes, HugeCountIsCappedAndKeptInsideTheLength) {
    struct CapCase {
        const char* name;
        GuideAlignment alignment;
        double width, gutter, length;
        std::size_t expected;
    };
    const CapCase cases[] = {
        // 4 billion columns of width 1 over 1000: only those inside are listed.
        {"leading, few fit", GuideAlignment::leading, 1, 0, 1000, 1000},
        // Thinner than the cap allows: the cap holds.
        {"leading, thin", GuideAlignment::leading, 1e-6, 0, 1000, Guide::maxStripes},
        // Stretched over a huge count: the extent is 0, nothing is listed.
        {"stretch", GuideAlignment::stretch, 60, 20, 1000, 0},
        // Centred, the first stripes lie far before 0 and are skipped unwalked;
        // the one from -0.5 still reaches into the length.
        {"center", GuideAlignment::center, 1, 1, 1000, 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guide guide;
        guide.setAlignmentValue(static_cast<int64_t>(c.alignment));
        guide.setCount(int64_t{0xFFFFFFFF});
        guide.setGuideWidth(c.width);
        guide.setGutter(c.gutter);
        const auto starts = guide.stripeStarts(c.length);
        EXPECT_EQ(starts.size(), c.expected);
        for (double start : starts) {
            EXPECT_LT(start, c.length);
            EXPECT_GT(start + guide.stripeExtent(c.length), 0);
        }
    }
}

TEST(GuideEnums, PastTheEndReadsAsFirst) {
    Guide guide;
    EXPECT_EQ(guide.alignment(), GuideAlignment::stretch);
    guide.setAlignmentValue(7);
    EXPECT_EQ(guide.alignment(), GuideAlignment::leading);
    guide.setGuideTypeValue(2);
    EXPECT_EQ(guide.guideType(), GuideType::rows);
    guide.setGuideTypeValue(99);
    EXPECT_EQ(guide.guideType(), GuideType::grid);

    RulerGuide ruler;
    ruler.setAxis(RulerGuideAxis::y);
    EXPECT_EQ(ruler.axisValue(), 1);
    ruler.setAxisValue(5);
    EXPECT_EQ(ruler.axis(), RulerGuideAxis::x);
}

TEST(GuideDocument, SettersRedrawOnceValid) {
    DocumentFixture fixture;
    auto guide = std::make_shared<Guide>();
    guide->setParentId(fixture.artboard->id());
    fixture.file.addObject(guide);
    ASSERT_TRUE(fixture.file.isHolding(*guide));
    int redraws = 0;
    auto subscription = guide->redraw().listen([&] { ++redraws; });
    const std::function<void(Guide&)> setters[] = {
        [](Guide& g) { g.setGuideTypeValue(1); }, [](Guide& g) { g.setColor(0x11223344); },
        [](Guide& g) { g.setGridSize(12); },     [](Guide& g) { g.setCount(3); },
        [](Guide& g) { g.setAlignmentValue(0); }, [](Guide& g) { g.setGuideWidth(30); },
        [](Guide& g) { g.setOffset(4); },         [](Guide& g) { g.setGutter(8); },
        [](Guide& g) { g.setMargin(2); },         [](Guide& g) { g.setFlags(0x1); },
    };
    int expected = 0;
    for (const auto& set : setters) {
        set(*guide);
        EXPECT_EQ(redraws, ++expected);
    }
}

TEST(GuideDocument, ValidationKeepsOnlyPlacedGuides) {
    DocumentFixture fixture;
    auto placed = std::make_shared<Guide>();
    placed->setParentId(fixture.artboard->id());
    auto orphan = std::make_shared<Guide>();
    auto ofComponent = std::make_shared<Guide>();
    ofComponent->setGuideComponentId(core::Id(0, 900));
    auto ruler = std::make_shared<RulerGuide>();
    auto placedRuler = std::make_shared<RulerGuide>();
    placedRuler->setParentId(fixture.artboard->id());
    fixture.file.batchSync([&] {
        for (const std::shared_ptr<Component>& c :
             std::vector<std::shared_ptr<Component>>{placed, orphan, ofComponent, ruler,
                                                     placedRuler}) {
            fixture.file.addObject(c);
        }
    });
    EXPECT_TRUE(fixture.file.isHolding(*placed));
    EXPECT_FALSE(fixture.file.isHolding(*orphan));
    EXPECT_TRUE(fixture.file.isHolding(*ofComponent));
    EXPECT_FALSE(fixture.file.isHolding(*ruler));
    EXPECT_TRUE(fixture.file.isHolding(*placedRuler));
}

TEST(GuideDocument, RulerPositionDirtiesWorldTransformAndRedraws) {
    DocumentFixture fixture;
    auto ruler = std::make_shared<RulerGuide>();
    ruler->setParentId(fixture.artboard->id());
    fixture.file.addObject(ruler);
    fixture.file.advance(0);
    int redraws = 0;
    auto subscription = ruler->redraw().listen([&] { ++redraws; });
    ruler->setDirtDirectly(0);
    ruler->setAxisPosition(120);
    EXPECT_NE(ruler->dirt() & ComponentDirt::worldTransform, 0);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(ruler->axis(), RulerGuideAxis::x);
}

TEST(GuideClone, CopiesDrawingSettingsOnly) {
    Guide guide;
    guide.setGuideTypeValue(1);
    guide.setCount(7);
    guide.setGutter(3);
    guide.setMargin(4);
    guide.setOffset(5);
    guide.setGuideWidth(6);
    guide.setGridSize(9);
    guide.setColor(0x12345678);
    guide.setAlignmentValue(2);
    guide.setFlags(0x10);
    guide.setName("Columns");
    guide.setGuideComponentId(core::Id(0, 44));
    auto clone = guide.cloneGuideProperties();
    EXPECT_EQ(clone->guideTypeValue(), 1);
    EXPECT_EQ(clone->count(), 7);
    EXPECT_EQ(clone->gutter(), 3);
    EXPECT_EQ(clone->margin(), 4);
    EXPECT_EQ(clone->offset(), 5);
    EXPECT_EQ(clone->guideWidth(), 6);
    EXPECT_EQ(clone->gridSize(), 9);
    EXPECT_EQ(clone->color(), 0x12345678);
    EXPECT_EQ(clone->alignmentValue(), 2);
    EXPECT_EQ(clone->flags(), 0x10);
    EXPECT_EQ(clone->name(), "");
    EXPECT_TRUE(clone->guideComponentId().isZero());
}

// Two artboards; a guide component with two guides and an instance on each
// artboard.
class GuideComponentFixture : public DocumentFixture {
public:
    GuideComponentFixture() {
        file.batchSync([&] {
            second = file.addObject(std::make_shared<Artboard>());
            component = file.addObject(std::make_shared<GuideComponent>());
            other = file.addObject(std::make_shared<GuideComponent>());
            for (int i = 0; i < 2; ++i) {
                auto guide = std::make_shared<Guide>();
                guide->setGuideComponentId(component->id());
                guides.push_back(file.addObject(guide));
            }
            for (const auto& board : {artboard, second}) {
                auto instance = std::make_shared<GuideComponentInstance>();
                instance->setParentId(board->id());
                instance->setGuideComponentId(component->id());
                instances.push_back(file.addObject(instance));
            }
        });
        file.captureJournalEntry();
    }

    std::vector<core::Core*> followers() const {
        std::vector<core::Core*> all;
        for (const auto& g : guides) all.push_back(g.get());
        for (const auto& i : instances) all.push_back(i.get());
        return all;
    }
    int held() const {
        int count = 0;
        for (auto* follower : followers()) count += file.has(follower->id()) ? 1 : 0;
        return count;
    }

    std::shared_ptr<Artboard> second;
    std::shared_ptr<GuideComponent> component;
    std::shared_ptr<GuideComponent> other;
    std::vector<std::shared_ptr<Guide>> guides;
    std::vector<std::shared_ptr<GuideComponentInstance>> instances;
};

TEST(GuideComponentRemoval, TakesItsGuidesAndInstancesInOneUndoStep) {
    GuideComponentFixture fixture;
    ASSERT_EQ(fixture.held(), 4);
    EXPECT_EQ(fixture.guides[0]->guideComponent(), fixture.component.get());
    EXPECT_EQ(fixture.instances[1]->guideComponent(), fixture.component.get());

    fixture.file.batchSyncAndCapture([&] { fixture.file.removeObject(*fixture.component); });
    EXPECT_EQ(fixture.held(), 0);
    // Undo brings all of them back without any removing itself again.
    ASSERT_TRUE(fixture.file.undo());
    EXPECT_TRUE(fixture.file.has(fixture.component->id()));
    EXPECT_EQ(fixture.held(), 4);
    EXPECT_FALSE(fixture.file.hasPendingJournalChanges());
    ASSERT_TRUE(fixture.file.redo());
    EXPECT_EQ(fixture.held(), 0);
    ASSERT_TRUE(fixture.file.undo());
    EXPECT_EQ(fixture.held(), 4);
    // Re-created by the undo, they follow the component again.
    auto restored = fixture.file.resolve<GuideComponent>(fixture.component->id());
    fixture.file.batchSyncAndCapture([&] { fixture.file.removeObject(*restored); });
    EXPECT_EQ(fixture.held(), 0);
}

TEST(GuideComponentRemoval, FollowsTheComponentIdWhenItChanges) {
    GuideComponentFixture fixture;
    fixture.guides[0]->setGuideComponentId(fixture.other->id());
    fixture.instances[0]->setGuideComponentId(fixture.other->id());
    fixture.file.captureJournalEntry();
    fixture.file.batchSyncAndCapture([&] { fixture.file.removeObject(*fixture.component); });
    EXPECT_TRUE(fixture.file.has(fixture.guides[0]->id()));
    EXPECT_TRUE(fixture.file.has(fixture.instances[0]->id()));
    EXPECT_FALSE(fixture.file.has(fixture.guides[1]->id()));
    fixture.file.batchSyncAndCapture([&] { fixture.file.removeObject(*fixture.other); });
    EXPECT_EQ(fixture.held(), 0);
}

// A collaborator's removal of the component carries its own state: the
// followers here neither remove themselves nor record anything.
TEST(GuideComponentRemoval, ReceivedRemovalIsNotRepeatedOrSent) {
    GuideComponentFixture fixture;
    // The server has taken the fixture's own additions.
    for (int64_t n = 0; n <= fixture.file.changeSetCounter() + 32; ++n) {
        fixture.file.changesAcceptedByNumber(n);
    }
    ASSERT_EQ(fixture.file.freshChangeCount(), 0u);
    core::ObjectChanges gone;
    gone.objectId = fixture.component->id();
    // Key 2 removes; its value is the type key (1070) as a varuint.
    gone.changes.push_back(core::Change{2, {0xAE, 0x08}});
    auto removal = std::make_shared<core::ChangeSet>(40, std::vector<core::ObjectChanges>{gone});
    fixture.file.receiveCoopChanges(removal);
    EXPECT_FALSE(fixture.file.has(fixture.component->id()));
    EXPECT_EQ(fixture.held(), 4);
    EXPECT_FALSE(fixture.file.hasPendingJournalChanges());
    EXPECT_EQ(fixture.guides[0]->guideComponent(), nullptr);
    // And later edits are journaled as usual.
    fixture.guides[0]->setCount(2);
    EXPECT_TRUE(fixture.file.captureJournalEntry());
    EXPECT_TRUE(fixture.file.undo());
}

TEST(GuideLists, ArtboardsListTheirGuidesByKind) {
    GuideComponentFixture fixture;
    auto& first = *fixture.artboard;
    auto& second = *fixture.second;
    EXPECT_EQ(first.guideComponentInstances().size(), 1u);
    EXPECT_TRUE(first.guideComponentInstances().contains(fixture.instances[0].get()));
    EXPECT_TRUE(second.guideComponentInstances().contains(fixture.instances[1].get()));
    // Guides of a component lie on no artboard.
    EXPECT_TRUE(first.guides().empty());

    int guidesTold = 0;
    int rulersTold = 0;
    auto guidesSubscription = first.guidesNotifier().listen([&] { ++guidesTold; });
    auto rulersSubscription = first.rulerGuidesNotifier().listen([&] { ++rulersTold; });
    auto guide = std::make_shared<Guide>();
    guide->setParentId(first.id());
    fixture.file.addObject(guide);
    auto ruler = std::make_shared<RulerGuide>();
    ruler->setParentId(first.id());
    fixture.file.addObject(ruler);
    fixture.file.captureJournalEntry();
    EXPECT_TRUE(first.guides().contains(guide.get()));
    EXPECT_TRUE(first.rulerGuides().contains(ruler.get()));
    EXPECT_EQ(guidesTold, 1);
    EXPECT_EQ(rulersTold, 1);
    // Listed already: nobody is told.
    EXPECT_FALSE(first.internalAddGuide(*guide));
    EXPECT_FALSE(first.internalAddRulerGuide(*ruler));
    EXPECT_EQ(guidesTold, 1);

    // Moving to another artboard moves the listing.
    ruler->setParentId(second.id());
    fixture.file.captureJournalEntry();
    EXPECT_FALSE(first.rulerGuides().contains(ruler.get()));
    EXPECT_TRUE(second.rulerGuides().contains(ruler.get()));
    EXPECT_EQ(rulersTold, 2);

    fixture.file.batchSyncAndCapture([&] { fixture.file.removeObject(*guide); });
    EXPECT_TRUE(first.guides().empty());
    EXPECT_EQ(guidesTold, 2);
    // Undo lists the re-created guide again.
    ASSERT_TRUE(fixture.file.undo());
    EXPECT_EQ(first.guides().size(), 1u);
}

TEST(GuideComponentSet, GuidesJoinAndLeaveTheirComponent) {
    GuideComponentFixture fixture;
    auto& component = *fixture.component;
    auto& other = *fixture.other;
    EXPECT_EQ(component.guides().size(), 2u);
    int componentTold = 0;
    int otherTold = 0;
    auto a = component.guidesNotifier().listen([&] { ++componentTold; });
    auto b = other.guidesNotifier().listen([&] { ++otherTold; });

    fixture.guides[0]->setGuideComponentId(other.id());
    fixture.file.captureJournalEntry();
    EXPECT_EQ(component.guides().size(), 1u);
    EXPECT_TRUE(other.guides().contains(fixture.guides[0].get()));
    EXPECT_EQ(componentTold, 1);
    EXPECT_EQ(otherTold, 1);

    fixture.file.batchSyncAndCapture([&] { fixture.file.removeObject(*fixture.guides[1]); });
    EXPECT_TRUE(component.guides().empty());
    EXPECT_EQ(componentTold, 2);
    EXPECT_FALSE(component.internalRemoveGuide(*fixture.guides[1]));
    EXPECT_EQ(componentTold, 2);

    // The component going first takes its guides; nothing dangles.
    fixture.file.batchSyncAndCapture([&] { fixture.file.removeObject(other); });
    EXPECT_FALSE(fixture.file.has(fixture.guides[0]->id()));
}

}  // namespace
}  // namespace kavo::model
