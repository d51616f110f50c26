#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/codec/core_field_type.hpp"
#include "core/snapshot/coop_file.hpp"
#include "document_test_support.hpp"
#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/document/document_validation.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/guides/guide.hpp"
#include "kavo_core/guides/ruler_guide.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;
using spine_test::expectEditsStillRecorded;

// A document with a backboard pointing at its artboard, two nodes and a guide.
class SourceDocument : public DocumentFixture {
public:
    SourceDocument() {
        file.batchSync([&] {
            backboard = file.addObject(std::make_shared<Backboard>());
            backboard->setActiveArtboardId(artboard->id());
            backboard->setCoreVersion(8);
            auto node = addNode<Node>(*artboard, "a");
            node->setX(12);
            addNode<Node>(*node, "b");
            guide = std::make_shared<Guide>();
            guide->setParentId(artboard->id());
            guide->setCount(7);
            file.addObject(guide);
        });
        file.captureJournalEntry();
    }

    std::vector<uint8_t> bytes() const { return CoopExporter(file).exportBytes(); }
    // The snapshot with the guide's stored properties overwritten.
    std::vector<uint8_t> bytesWithGuide(const std::vector<core::ObjectProperty>& properties) const {
        auto snapshot = core::CoopFile::fromBytes(bytes());
        auto* stored = snapshot.objects.find(guide->id());
        if (stored == nullptr) throw std::logic_error("guide not in the snapshot");
        for (const auto& property : properties) stored->addProperty(property);
        return snapshot.toBytes();
    }

    std::shared_ptr<Backboard> backboard;
    std::shared_ptr<Guide> guide;
};

// Every object of `expected` is in `actual` with the same type and properties.
void expectSameObjects(const core::CoopFile& expected, const core::CoopFile& actual) {
    EXPECT_EQ(actual.objects.size(), expected.objects.size());
    for (const auto& [id, object] : expected.objects) {
        SCOPED_TRACE(id.toString());
        const auto* other = actual.objects.find(id);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->key, object.key);
        ASSERT_EQ(other->properties.size(), object.properties.size());
        for (const auto& [key, property] : object.properties) {
            const auto* match = other->properties.find(key);
            ASSERT_NE(match, nullptr) << key;
            EXPECT_EQ(match->data, property.data) << key;
        }
    }
}

core::CoopFile snapshotOf(const KavoFile& file) {
    return core::CoopFile::fromBytes(CoopExporter(file).exportBytes());
}

TEST(SnapshotImport, RoundTripKeepsEveryObjectAndProperty) {
    SourceDocument source;
    const auto bytes = source.bytes();
    const auto expected = core::CoopFile::fromBytes(bytes);

    KavoFile target;
    ASSERT_TRUE(CoopImporter(target).import(bytes));
    expectSameObjects(expected, snapshotOf(target));
    ASSERT_EQ(target.artboards().size(), 1u);
    EXPECT_EQ(target.activeArtboard(), target.artboards()[0].get());
    ASSERT_TRUE(target.hasBackboard());
    EXPECT_EQ(target.backboard().id(), source.backboard->id());
    auto guide = target.resolve<Guide>(source.guide->id());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->count(), 7);
    EXPECT_EQ(guide->artboard(), target.artboards()[0].get());
}

TEST(SnapshotImport, TheImportIsSentOnlyWhenRecordedAndCannotBeUndone) {
    SourceDocument source;
    for (bool record : {true, false}) {
        SCOPED_TRACE(record);
        KavoFile target;
        ASSERT_TRUE(CoopImporter(target).import(source.bytes(), record));
        // A recorded import goes to the server as this side's own changes.
        EXPECT_EQ(target.freshChangeCount() > 0, record);
        EXPECT_FALSE(target.undo());
        EXPECT_FALSE(target.hasPendingJournalChanges());
        EXPECT_EQ(target.objects().size(), source.file.objects().size());
        expectEditsStillRecorded(target);
    }
}

TEST(SnapshotImport, NextIdMovesPastImportedIdsOfItsOwnClient) {
    core::CoopFile snapshot;
    snapshot.addObject(core::CoopFileObject(Backboard::typeKey, core::Id(0, 5)));
    snapshot.addObject(core::CoopFileObject(Artboard::typeKey, core::Id(0, 9)));
    snapshot.addObject(core::CoopFileObject(Artboard::typeKey, core::Id(7, 400)));

    KavoFile target;
    target.setNextObjectId(core::Id(0, 3));
    ASSERT_TRUE(CoopImporter(target).import(snapshot.toBytes()));
    EXPECT_EQ(target.peekNextObjectId(), core::Id(0, 10));
    EXPECT_EQ(target.artboards().size(), 2u);
    // Made after the import, a new object takes a fresh id.
    auto added = target.addObject(std::make_shared<Artboard>());
    EXPECT_EQ(added->id(), core::Id(0, 10));
}

TEST(DocumentValidation, RepairsBackboardAndActiveArtboard) {
    struct Case {
        const char* name;
        int backboards;
        int artboards;
    };
    const Case cases[] = {{"none", 0, 2}, {"one", 1, 1}, {"two", 2, 1}, {"three, no artboard", 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::CoopFile snapshot;
        int64_t next = 1;
        for (int i = 0; i < c.backboards; ++i) {
            snapshot.addObject(core::CoopFileObject(Backboard::typeKey, core::Id(0, next++)));
        }
        for (int i = 0; i < c.artboards; ++i) {
            snapshot.addObject(core::CoopFileObject(Artboard::typeKey, core::Id(0, next++)));
        }
        KavoFile target;
        ASSERT_TRUE(CoopImporter(target).import(snapshot.toBytes()));
        int held = 0;
        for (const auto& backboard : target.objectsOfType<Backboard>()) {
            ++held;
            EXPECT_EQ(backboard.get(), &target.backboard());
        }
        EXPECT_EQ(held, 1);
        ASSERT_TRUE(target.hasBackboard());
        // The first backboard of the file is the one kept; a made one is current.
        if (c.backboards > 0) {
            EXPECT_EQ(target.backboard().id(), core::Id(0, 1));
        } else {
            EXPECT_EQ(target.backboard().coreVersion(), 8);
        }
        if (c.artboards > 0) {
            const auto first = target.artboards().front()->id();
            EXPECT_EQ(target.backboard().activeArtboardId(), first);
            ASSERT_NE(target.activeArtboard(), nullptr);
            EXPECT_EQ(target.activeArtboard()->id(), first);
        } else {
            EXPECT_TRUE(target.backboard().activeArtboardId().isZero());
        }
        EXPECT_FALSE(target.undo());
        expectEditsStillRecorded(target);
    }
}

TEST(DocumentValidation, PendingCollaborativeChangesLeaveNoUndoBehind) {
    DocumentFixture fixture;
    fixture.file.captureJournalEntry();
    fixture.artboard->setWidth(10);
    fixture.file.captureJournalEntry();
    fixture.artboard->setWidth(20);
    validateDocument(fixture.file);
    EXPECT_FALSE(fixture.file.hasPendingJournalChanges());
    EXPECT_FALSE(fixture.file.undo());
    EXPECT_EQ(fixture.artboard->width(), 20);
}

TEST(SnapshotImport, ScrubsObjectsThatCannotStand) {
    SourceDocument source;
    auto snapshot = core::CoopFile::fromBytes(source.bytes());
    // A guide of no artboard and no guide component, and a ruler guide
    // whose artboard is gone.
    snapshot.addObject(core::CoopFileObject(Guide::typeKey, core::Id(0, 500)));
    core::CoopFileObject ruler(RulerGuide::typeKey, core::Id(0, 501));
    const auto* idType = KavoCoreDefinitions::shared()->coreType(Component::parentIdPropertyKey);
    ruler.addProperty(core::ObjectProperty(Component::parentIdPropertyKey,
                                           idType->serializeValue(core::Id(0, 999))));
    snapshot.addObject(std::move(ruler));

    KavoFile target;
    ASSERT_TRUE(CoopImporter(target).import(snapshot.toBytes()));
    EXPECT_FALSE(target.has(core::Id(0, 500)));
    EXPECT_FALSE(target.has(core::Id(0, 501)));
    EXPECT_EQ(target.objects().size(), source.file.objects().size());
    expectEditsStillRecorded(target);
}

TEST(SnapshotImport, GuideCountFromAFileIsBounded) {
    SourceDocument source;
    // All ones is the uint form of "none"; one less is the largest count.
    const auto* uintType = KavoCoreDefinitions::shared()->coreType(Guide::countPropertyKey);
    const auto bytes = source.bytesWithGuide(
        {core::ObjectProperty(Guide::countPropertyKey,
                              uintType->serializeValue(core::CoreValue(int64_t{0xFFFFFFFE}))),
         core::ObjectProperty(Guide::alignmentValuePropertyKey,
                              uintType->serializeValue(core::CoreValue(int64_t{0})))});

    KavoFile target;
    ASSERT_TRUE(CoopImporter(target).import(bytes));
    auto guide = target.resolve<Guide>(source.guide->id());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->count(), int64_t{0xFFFFFFFE});
    const auto starts = guide->stripeStarts(1000);
    EXPECT_EQ(starts.size(), 13u);  // 0, 80, ..., 960
    EXPECT_LE(guide->stripeStarts(1e12).size(), static_cast<std::size_t>(Guide::maxStripes));
}

TEST(SnapshotImport, CorruptBytesFailAndLeaveTheDocumentRecording) {
    SourceDocument source;
    const auto valid = source.bytes();
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"garbage", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"header only", std::vector<uint8_t>(valid.begin(), valid.begin() + 8)},
    };
    for (std::size_t cut : {valid.size() / 3, valid.size() / 2, valid.size() - 1}) {
        cases.push_back({"cut at " + std::to_string(cut),
                         std::vector<uint8_t>(valid.begin(), valid.begin() + cut)});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KavoFile target;
        EXPECT_FALSE(CoopImporter(target).import(c.bytes));
        expectEditsStillRecorded(target);
    }
}

TEST(SnapshotImport, ValuesThatDoNotDecodeFailWithoutLeavingSwitchesOn) {
    SourceDocument source;
    // A double of one byte.
    const auto bytes = source.bytesWithGuide({core::ObjectProperty(Guide::gutterPropertyKey, {0x01})});
    KavoFile target;
    const bool imported = CoopImporter(target).import(bytes);
    if (imported) {
        EXPECT_NE(target.resolve<Guide>(source.guide->id()), nullptr);
    }
    expectEditsStillRecorded(target);
}

TEST(SnapshotImport, ADelegateThrowingHalfWayFailsTheImportOnly) {
    SourceDocument source;
    KavoFile target;
    auto delegate = std::make_shared<spine_test::RecordingDelegate>();
    int seen = 0;
    delegate->onAdded = [&](core::Core&) {
        if (++seen == 3) throw std::runtime_error("delegate failed");
    };
    target.addDelegate(delegate);
    EXPECT_FALSE(CoopImporter(target).import(source.bytes()));
    delegate->onAdded = nullptr;
    const auto arrived = target.objects().size();
    EXPECT_GT(arrived, 0u);
    // Undoing the next edit takes that edit only, not what had arrived.
    expectEditsStillRecorded(target);
    EXPECT_EQ(target.objects().size(), arrived);
    EXPECT_FALSE(target.undo());
    expectEditsStillRecorded(target);
}

// Which edits reach the undo journal and which go to collaborators.
TEST(CaptureKinds, PerSetter) {
    SourceDocument doc;
    auto ruler = std::make_shared<RulerGuide>();
    ruler->setParentId(doc.artboard->id());
    doc.file.addObject(ruler);
    doc.file.captureJournalEntry();

    struct Row {
        const char* name;
        core::Core* object;
        core::PropertyKey key;
        std::function<void()> set;
        bool journaled;
        bool sent;
        // View state: kept apart from the document's own changes.
        bool aux = false;
    };
    Guide& g = *doc.guide;
    Backboard& b = *doc.backboard;
    const Row rows[] = {
        {"guide type", &g, Guide::guideTypeValuePropertyKey, [&] { g.setGuideTypeValue(2); }, true, true},
        {"guide colour", &g, Guide::colorPropertyKey, [&] { g.setColor(0x10203040); }, true, true},
        {"guide grid size", &g, Guide::gridSizePropertyKey, [&] { g.setGridSize(4); }, true, true},
        {"guide count", &g, Guide::countPropertyKey, [&] { g.setCount(2); }, true, true},
        {"guide alignment", &g, Guide::alignmentValuePropertyKey, [&] { g.setAlignmentValue(1); }, true, true},
        {"guide width", &g, Guide::guideWidthPropertyKey, [&] { g.setGuideWidth(5); }, true, true},
        {"guide offset", &g, Guide::offsetPropertyKey, [&] { g.setOffset(5); }, true, true},
        {"guide gutter", &g, Guide::gutterPropertyKey, [&] { g.setGutter(5); }, true, true},
        {"guide margin", &g, Guide::marginPropertyKey, [&] { g.setMargin(5); }, true, true},
        {"guide component", &g, Guide::guideComponentIdPropertyKey,
         [&] { g.setGuideComponentId(core::Id(0, 77)); }, true, true},
        {"ruler axis", ruler.get(), RulerGuide::axisValuePropertyKey, [&] { ruler->setAxisValue(1); }, true, true},
        {"ruler position", ruler.get(), RulerGuide::axisPositionPropertyKey,
         [&] { ruler->setAxisPosition(33); }, true, true},
        {"active artboard", &b, Backboard::activeArtboardIdPropertyKey,
         [&] { b.setActiveArtboardId(core::Id(0, 1234)); }, true, true, true},
        {"core version", &b, Backboard::coreVersionPropertyKey, [&] { b.setCoreVersion(9); }, true, true},
        {"guide opacity", &b, Backboard::guideOpacityPropertyKey, [&] { b.setGuideOpacity(0.5); }, false, true},
        {"tree flags", &b, Backboard::treeFlagsPropertyKey, [&] { b.setTreeFlags(3); }, false, true},
        {"expanded assets", &b, Backboard::expandedAssetsPropertyKey,
         [&] { b.setExpandedAssets({core::Id(0, 3)}); }, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.set();
        const auto& pending = row.aux ? doc.file.pendingAuxChanges() : doc.file.pendingChanges();
        ASSERT_TRUE(pending);
        const auto* object = pending->changes().find(row.object->id());
        ASSERT_NE(object, nullptr);
        const auto* entry = (*object)->changes().find(row.key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->recordToJournal, row.journaled);
        EXPECT_EQ(entry->sendToCoop, row.sent);
        core::CaptureOptions quiet;
        quiet.recordToJournal = false;
        doc.file.captureJournalEntry(quiet);
    }
}

// A collaborator's change is applied without reaching this side's journal.
// (A recorded import is sent as this side's own change set, whose keys then
// stay in flight; a library-style import is not.)
TEST(CaptureKinds, ReceivedChangesAreNotRecorded) {
    SourceDocument source;
    KavoFile target;
    ASSERT_TRUE(CoopImporter(target).import(source.bytes(), false));
    EXPECT_EQ(target.freshChangeCount(), 0u);
    source.guide->setCount(3);
    auto changeSet = source.file.coopMakeChangeSet(*source.file.pendingChanges(), false);
    ASSERT_TRUE(changeSet);
    ASSERT_FALSE(changeSet->objects().empty());
    target.receiveCoopChanges(changeSet);
    EXPECT_EQ(target.resolve<Guide>(source.guide->id())->count(), 3);
    EXPECT_FALSE(target.hasPendingJournalChanges());
    EXPECT_FALSE(target.undo());
}

}  // namespace
}  // namespace kavo::model
