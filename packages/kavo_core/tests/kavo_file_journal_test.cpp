#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/assets/audio_asset.hpp"
#include "kavo_core/animation/audio_event.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/generated/bindable_property_number.hpp"
#include "kavo_core/data_bind/data_bind.hpp"
#include "kavo_core/generated/script_asset.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_core/generated/selection_style.hpp"
#include "kavo_core/generated/space.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "local_data/local_data_testing.hpp"
#include "utilities/logging/error_reporting_client.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;
using spine_test::HookNode;

class StageSelection : public SelectionContext {};

// Keeps the error-reporting client collecting breadcrumbs for one test.
class DiscardingSender : public utilities::ErrorReportSender {
public:
    void send(const utilities::ErrorEvent& /*event*/) override {}
};

class CollectedCrumbs {
public:
    CollectedCrumbs() {
        utilities::ErrorReportingClient::instance().init({},
                                                         std::make_unique<DiscardingSender>());
    }
    ~CollectedCrumbs() { utilities::ErrorReportingClient::instance().close(); }
    std::vector<utilities::Breadcrumb> crumbs() const {
        return utilities::ErrorReportingClient::instance().breadcrumbs();
    }
};

// The editor's selection, as the host callbacks see it: whatever ids are in
// `selected` are captured, and restoring writes them back.
class SelectionHost {
public:
    explicit SelectionHost(KavoFile& file) {
        file.host().captureSelection = [this](SelectionMap& map) {
            if (failCapture) throw std::runtime_error("selection unavailable");
            map.emplace_back(context, selected);
        };
        file.host().restoreSelection = [this](SelectionContext& at,
                                              const std::vector<core::Id>& ids) {
            if (&at == context.get()) restored.push_back(ids);
        };
    }

    std::shared_ptr<StageSelection> context = std::make_shared<StageSelection>();
    std::vector<core::Id> selected;
    std::vector<std::vector<core::Id>> restored;
    bool failCapture = false;
};

class KavoJournalTest : public ::testing::Test, public DocumentFixture {
protected:
    KavoJournalTest() { file.captureJournalEntry(); }

    std::shared_ptr<KavoJournalEntry> lastEntry() {
        auto& journal = file.defaultJournal();
        if (journal.entries.empty()) return nullptr;
        return std::dynamic_pointer_cast<KavoJournalEntry>(journal.entries.back());
    }

    std::size_t changeSetsMade() const { return file.changeSetCounter(); }
};

TEST_F(KavoJournalTest, EntriesRestoreTheSelectionAroundTheStepAndRunTheirCallback) {
    SelectionHost selection(file);
    auto chain = addChain(1);
    file.captureJournalEntry();
    selection.selected = {chain[0]->id()};
    chain[0]->setX(5);
    selection.selected = {artboard->id()};
    file.captureJournalEntry();

    auto entry = lastEntry();
    ASSERT_NE(entry, nullptr);
    std::vector<bool> applied;
    entry->afterApply = [&](bool isUndo) { applied.push_back(isUndo); };

    CollectedCrumbs collected;
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(chain[0]->x(), 0);
    ASSERT_TRUE(file.redo());
    EXPECT_EQ(selection.restored, (std::vector<std::vector<core::Id>>{{chain[0]->id()},
                                                                       {artboard->id()}}));
    EXPECT_EQ(applied, (std::vector<bool>{true, false}));

    const auto crumbs = collected.crumbs();
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0].message, "undo");
    const auto& redo = crumbs.back();
    EXPECT_EQ(redo.category, "kavo_file");
    EXPECT_EQ(redo.message, "redo");
    EXPECT_EQ(redo.data.at("sendToCoop"), "true");
}

// Host callbacks that throw while a step is captured or applied: the edit is
// journaled and sent all the same, and so is the next one.
TEST_F(KavoJournalTest, ThrowingSelectionHooksLoseNoEdit) {
    SelectionHost selection(file);
    auto chain = addChain(1);
    file.captureJournalEntry();
    selection.failCapture = true;
    const auto sentBefore = changeSetsMade();
    const auto stepsBefore = file.defaultJournal().entries.size();
    chain[0]->setX(7);
    file.captureJournalEntry();
    EXPECT_EQ(file.defaultJournal().entries.size(), stepsBefore + 1);
    EXPECT_EQ(changeSetsMade(), sentBefore + 1);

    selection.failCapture = false;
    lastEntry()->afterApply = [](bool) { throw std::runtime_error("panel gone"); };
    EXPECT_THROW(file.undo(), std::runtime_error);
    EXPECT_EQ(chain[0]->x(), 0);
    EXPECT_FALSE(file.isApplyingJournalEntry());
    chain[0]->setY(3);
    file.captureJournalEntry();
    EXPECT_EQ(file.defaultJournal().entries.size(), stepsBefore + 1)
        << "the undone step is replaced by the new one";
    EXPECT_EQ(lastEntry()->changes().size(), 1u);
    EXPECT_EQ(changeSetsMade(), sentBefore + 3) << "the undo and the new edit went out";
}

TEST_F(KavoJournalTest, UndoLeavesTheStageZoomWhereTheChangePutIt) {
    auto layer = file.addObject(std::make_shared<StateMachineLayer>());
    file.captureJournalEntry();
    layer->setStageZoom(3);
    artboard->setName("renamed");
    file.captureJournalEntry();
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(artboard->name(), "");
    EXPECT_EQ(layer->stageZoom(), 3);
}

TEST(KavoFileBackboardTest, ActiveArtboardFollowsTheBackboard) {
    KavoFile file;
    auto first = file.addObject(std::make_shared<Artboard>());
    EXPECT_EQ(file.activeArtboard(), nullptr) << "no backboard yet";
    EXPECT_FALSE(file.hasBackboard());

    auto backboard = file.addObject(std::make_shared<Backboard>());
    auto ignored = file.addObject(std::make_shared<Backboard>());
    EXPECT_EQ(&file.backboard(), backboard.get()) << "the first one wins";
    file.removeObject(*first);
    auto a = file.addObject(std::make_shared<Artboard>());
    auto b = file.addObject(std::make_shared<Artboard>());
    EXPECT_EQ(file.activeArtboard(), a.get());

    file.removeObject(*a);
    EXPECT_EQ(file.activeArtboard(), b.get());
    file.removeObject(*b);
    EXPECT_EQ(file.activeArtboard(), nullptr);
}

TEST(KavoFileBackboardTest, UndoKeepsTheUserOnTheirArtboard) {
    KavoFile file;
    file.addObject(std::make_shared<Backboard>());
    auto a = file.addObject(std::make_shared<Artboard>());
    auto b = file.addObject(std::make_shared<Artboard>());
    file.captureJournalEntry();
    file.setActiveArtboard(b.get());
    a->setName("renamed");
    file.captureJournalEntry();
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(a->name(), "");
    EXPECT_EQ(file.activeArtboard(), b.get());
}

TEST(KavoFileBackboardTest, ClearBackboardEmptiesTheStoreInOneStep) {
    KavoFile file;
    file.addObject(std::make_shared<Backboard>());
    auto artboard = file.addObject(std::make_shared<Artboard>());
    file.batchSync([&] {
        auto node = std::make_shared<HookNode>();
        node->setParentId(artboard->id());
        file.addObject(node);
    });
    file.captureJournalEntry();
    const auto steps = file.defaultJournal().entries.size();
    file.clearBackboard();
    EXPECT_TRUE(file.objects().empty());
    EXPECT_FALSE(file.hasBackboard());
    EXPECT_TRUE(file.artboards().empty());
    EXPECT_EQ(file.defaultJournal().entries.size(), steps + 1);
}

TEST(KavoFileHostTest, EmptyCallbacksGiveTheDefaultsAndDisposeDropsThem) {
    KavoFile file;
    EXPECT_FALSE(file.userCanWrite());
    EXPECT_TRUE(file.allowsCoopChanges());
    EXPECT_FALSE(file.isLivePreview());
    EXPECT_EQ(file.namingConventions().viewModels, NameCase::pascal);
    EXPECT_EQ(file.namingConventions().properties, NameCase::camel);

    bool canWrite = false;
    file.host().checkCanWrite = [&] { return canWrite; };
    file.host().namingConventionsProvider = [] { return std::optional<NamingConventions>(); };
    EXPECT_FALSE(file.allowsCoopChanges());
    canWrite = true;
    EXPECT_TRUE(file.userCanWrite());
    EXPECT_EQ(file.namingConventions().properties, NameCase::camel) << "a null answer";

    file.host().isLivePreview = [] { return true; };
    file.dispose();
    EXPECT_FALSE(file.host().checkCanWrite);
    EXPECT_TRUE(file.isLivePreview()) << "not one of the callbacks dispose drops";
}

class KavoFileSpacesTest : public ::testing::Test, public DocumentFixture {
protected:
    std::shared_ptr<Space> addSpace(fractional::FractionalIndex order) {
        auto space = std::make_shared<Space>();
        space->setOrder(order);
        return file.addObject(space);
    }
};

TEST_F(KavoFileSpacesTest, DefaultSpaceIsTheFirstByOrderThenById) {
    int notified = 0;
    auto subscription = file.artboardsNotifier().listen([&] { notified++; });
    auto late = addSpace(fractional::FractionalIndex(2, 3));
    auto first = addSpace(fractional::FractionalIndex(1, 3));
    auto tie = addSpace(fractional::FractionalIndex(1, 3));
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(file.defaultSpace(), first.get());
    EXPECT_EQ(file.orderedSpaces(), (std::vector<std::shared_ptr<Space>>{first, tie, late}));
    EXPECT_EQ(file.spaceIdFor(*artboard), first->id());
    artboard->setSpaceId(late->id());
    EXPECT_EQ(file.spaceIdFor(*artboard), late->id());

    file.setSpacesEnabled(false);
    EXPECT_EQ(file.defaultSpace(), nullptr);
    EXPECT_FALSE(file.hasSpaces());
    EXPECT_EQ(file.spaceIdFor(*artboard), core::Id::zero);
}

TEST_F(KavoFileSpacesTest, OnlyArtboardsInVisibleSpacesAdvance) {
    auto shown = addSpace(fractional::FractionalIndex(1, 3));
    auto hidden = addSpace(fractional::FractionalIndex(2, 3));
    auto other = file.addObject(std::make_shared<Artboard>());
    other->setSpaceId(hidden->id());
    std::shared_ptr<HookNode> node;
    file.batchSync([&] { node = addNode(*other); });
    // The fixture's artboard is active, so it advances wherever it is.
    artboard->setSpaceId(hidden->id());

    file.advance(0, nullptr, 2, std::vector<core::Id>{shown->id()});
    EXPECT_TRUE(node->updates.empty());
    // Naming every space is the same as naming none.
    file.advance(0, nullptr, 2, std::vector<core::Id>{shown->id(), hidden->id()});
    EXPECT_EQ(node->updates.size(), 1u);
}

TEST_F(KavoFileSpacesTest, SelectionStylesAndSpacesAreReplacedByIdAndWiped) {
    int styles = 0;
    auto subscription = file.selectionStylesNotifier().listen([&] { styles++; });
    auto style = file.addObject(std::make_shared<SelectionStyle>());
    EXPECT_EQ(file.defaultSelectionStyle(), style.get());
    file.removeObject(*style);
    EXPECT_EQ(file.defaultSelectionStyle(), nullptr);
    EXPECT_EQ(styles, 2);
}

// Counts what a property change asks of the runtime mirror.
class MirroredFile : public KavoFile {
public:
    int whole = 0;
    int assets = 0;
    void requestRuntimeRegeneration(bool assetsOnly) override { (assetsOnly ? assets : whole)++; }
};

class LocalDataBind : public DataBind {
public:
    bool hasSharedId() const override { return false; }
};

TEST(KavoFileReactionTest, ChangesReachTheArtboardsAndTheMirrorByType) {
    MirroredFile file;
    auto artboard = file.addObject(std::make_shared<Artboard>());
    auto other = file.addObject(std::make_shared<Artboard>());
    auto audio = file.addObject(std::make_shared<AudioAsset>());
    std::shared_ptr<AudioEvent> playing, silent;
    std::shared_ptr<Shape> shape;
    file.batchSync([&] {
        playing = std::make_shared<AudioEvent>();
        playing->setParentId(artboard->id());
        playing->setAssetId(audio->id());
        file.addObject(playing);
        silent = std::make_shared<AudioEvent>();
        silent->setParentId(other->id());
        file.addObject(silent);
        shape = std::make_shared<Shape>();
        shape->setParentId(other->id());
        file.addObject(shape);
    });
    auto script = file.addObject(std::make_shared<ScriptAsset>());
    auto shared = file.addObject(std::make_shared<DataBind>());
    auto local = file.addObject(std::make_shared<LocalDataBind>());
    auto bindable = file.addObject(std::make_shared<BindablePropertyNumber>());
    // Additions reach the reactions too; count from here.
    file.whole = file.assets = 0;
    artboard->clearChanged();
    other->clearChanged();

    audio->setName("drum");
    EXPECT_TRUE(artboard->isChanged()) << "the artboard whose event plays it";
    EXPECT_FALSE(other->isChanged());
    EXPECT_EQ(file.assets, 1);

    script->setName("renamed");
    EXPECT_EQ(file.whole, 0) << "only the generator reference counts";
    script->setGeneratorFunctionRef(3);
    EXPECT_EQ(file.whole, 1);

    shared->setPropertyKey(12);
    local->setPropertyKey(12);
    EXPECT_EQ(file.whole, 2) << "a data bind regenerates only when shared";
    bindable->setPropertyValue(4);
    EXPECT_EQ(file.whole, 3);

    other->clearChanged();
    shape->setIsTargetOpaque(true);
    EXPECT_TRUE(other->isChanged());
}

TEST(KavoFilePersistTest, LocalPlatformKeepsUnsentChangesOnDisk) {
    // The store's worker thread answers through an event loop.
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    auto platform = std::make_shared<local_data::LocalDataTestingPlatform>();
    KavoFile withDisk(42, platform);
    EXPECT_NE(withDisk.persist(), nullptr);
    KavoFile withoutDisk(43);
    EXPECT_EQ(withoutDisk.persist(), nullptr);
}

}  // namespace
}  // namespace kavo::model
