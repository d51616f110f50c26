#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/collab/coop_client.hpp"
#include "core/collab/coop_protocol.hpp"
#include "core/collab/int_settings.hpp"
#include "core/tests/collab_test_support.hpp"
#include "document_test_support.hpp"
#include "kavo_core/assets/folder.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/code_file_compaction.hpp"
#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/document/document_validation.hpp"
#include "kavo_core/document/nested_artboard_cycles.hpp"
#include "kavo_core/document/render_migrations.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/generated/exit_state.hpp"
#include "kavo_core/shapes/image.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/layout/layout_component_style.hpp"
#include "kavo_core/scripting/code/code_file.hpp"
#include "kavo_core/scripting/code/code_line.hpp"
#include "kavo_core/scripting/code/code_operations.hpp"
#include "kavo_core/scripting/code/code_player_data.hpp"
#include "kavo_core/scripting/code/code_units.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/generated/script_asset.hpp"
#include "kavo_core/generated/shader_asset.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/text/text.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {
namespace {

using spine_test::expectEditsStillRecorded;

bool byObject(const core::Id& a, const core::Id& b) { return a.object() < b.object(); }

// A document of several artboards whose user may or may not write.
class RepairDocument {
public:
    explicit RepairDocument(bool canWrite = true) {
        file.host().checkCanWrite = [canWrite] { return canWrite; };
        file.batchSync([&] {
            backboard = file.addObject(std::make_shared<Backboard>());
            backboard->setCoreVersion(8);
        });
        file.captureJournalEntry();
    }

    std::shared_ptr<Artboard> addArtboard(const std::string& name) {
        auto artboard = std::make_shared<Artboard>();
        artboard->setName(name);
        file.addObject(artboard);
        file.captureJournalEntry();
        return artboard;
    }

    template <class T>
    std::shared_ptr<T> addChild(const Component& parent) {
        auto child = std::make_shared<T>();
        child->setParentId(parent.id());
        file.addObject(child);
        file.captureJournalEntry();
        return child;
    }

    std::shared_ptr<NestedArtboard> nest(const Artboard& host, const Artboard& source) {
        auto nested = std::make_shared<NestedArtboard>();
        nested->setParentId(host.id());
        nested->setArtboardId(source.id());
        file.addObject(nested);
        file.captureJournalEntry();
        return nested;
    }

    // Validates and checks that the repairs were sent but left no undo step
    // and that later edits record as usual.
    void validateLeavingNoUndo() {
        const auto sent = file.freshChangeCount();
        const auto undoable = file.defaultJournal().index;
        validateDocument(file);
        EXPECT_FALSE(file.hasPendingJournalChanges());
        EXPECT_EQ(file.defaultJournal().index, undoable);
        repairsSent = file.freshChangeCount() - sent;
        // A viewer's edits are not sent at all.
        if (file.userCanWrite()) expectEditsStillRecorded(file);
    }

    KavoFile file;
    std::shared_ptr<Backboard> backboard;
    std::size_t repairsSent = 0;
};

// ---- Nesting cycles ----

TEST(NestedArtboardCycles, CyclesFlagArtboardsAndTheNestedArtboardsJoiningThem) {
    RepairDocument doc;
    auto a = doc.addArtboard("A");
    auto b = doc.addArtboard("B");
    auto c = doc.addArtboard("C");
    auto d = doc.addArtboard("D");
    auto aShowsB = doc.nest(*a, *b);
    auto bShowsA = doc.nest(*b, *a);
    auto cShowsA = doc.nest(*c, *a);
    auto dShowsD = doc.nest(*d, *d);
    auto& cycles = doc.file.nestedArtboardCycles();
    std::vector<core::Id> changed;
    auto listener = makeDetailCallback<core::Id>([&](const core::Id& id) { changed.push_back(id); });
    cycles.markChanged().addListener(listener);
    int dNotified = 0;
    auto subscription = d->nestedArtboardCycleNotifier().listen([&] { ++dNotified; });

    validateDocument(doc.file);
    EXPECT_TRUE(a->hasNestedArtboardCycle());
    EXPECT_TRUE(b->hasNestedArtboardCycle());
    EXPECT_FALSE(c->hasNestedArtboardCycle());
    // Nesting itself flags the artboard, not the nested artboard.
    EXPECT_TRUE(d->hasNestedArtboardCycle());
    EXPECT_EQ(dNotified, 1);
    EXPECT_TRUE(cycles.isInNestedCycle(*aShowsB));
    EXPECT_TRUE(cycles.isInNestedCycle(*bShowsA));
    EXPECT_FALSE(cycles.isInNestedCycle(*cShowsA));
    EXPECT_FALSE(cycles.isInNestedCycle(*dShowsD));
    std::sort(changed.begin(), changed.end(), byObject);
    EXPECT_EQ(changed, (std::vector<core::Id>{aShowsB->id(), bShowsA->id()}));

    // Breaking the cycle clears every mark on the next check; those that
    // changed are told.
    changed.clear();
    bShowsA->setArtboardId(d->id());
    doc.file.captureJournalEntry();
    cycles.check(doc.file);
    EXPECT_FALSE(a->hasNestedArtboardCycle());
    EXPECT_FALSE(b->hasNestedArtboardCycle());
    EXPECT_TRUE(d->hasNestedArtboardCycle());
    // Each check clears the flag first, and is told so, then sets it again.
    EXPECT_EQ(dNotified, 3);
    EXPECT_FALSE(cycles.isInNestedCycle(*aShowsB));
    std::sort(changed.begin(), changed.end(), byObject);
    EXPECT_EQ(changed, (std::vector<core::Id>{aShowsB->id(), bShowsA->id()}));
    cycles.markChanged().removeListener(listener);
}

TEST(NestedArtboardCycles, ALongerCycleAndBrokenLinks) {
    RepairDocument doc;
    auto a = doc.addArtboard("A");
    auto b = doc.addArtboard("B");
    auto c = doc.addArtboard("C");
    doc.nest(*a, *b);
    doc.nest(*b, *c);
    auto cShowsA = doc.nest(*c, *a);
    // A nested artboard of no artboard, and one showing nothing.
    auto loose = std::make_shared<NestedArtboard>();
    loose->setArtboardId(a->id());
    doc.file.addObject(loose);
    auto empty = doc.nest(*a, *a);
    empty->setArtboardId(core::Id(7, 7));
    doc.file.captureJournalEntry();

    doc.file.nestedArtboardCycles().check(doc.file);
    for (const auto& artboard : {a, b, c}) EXPECT_TRUE(artboard->hasNestedArtboardCycle());
    EXPECT_TRUE(doc.file.nestedArtboardCycles().isInNestedCycle(*cShowsA));
    EXPECT_FALSE(doc.file.nestedArtboardCycles().isInNestedCycle(*empty));
}

// ---- Code file compaction ----

class FakeCodeFile : public CodeFile {
public:
    bool editedElsewhere = false;
    bool compacted = true;
    int compactions = 0;
    std::function<void()> onCompact;

    bool canCompact() const override { return !editedElsewhere; }
    bool needsCompaction() override { return !compacted; }
    void compactLines() override {
        ++compactions;
        compacted = true;
        setSourceString(sourceString() + "!");
        if (onCompact) onCompact();
    }
};

class CodeRunsOn {
public:
    explicit CodeRunsOn(bool on) : before_(codeRunsEnabled()) { setCodeRunsEnabled(on); }
    ~CodeRunsOn() { setCodeRunsEnabled(before_); }

private:
    bool before_;
};

TEST(CodeFileCompaction, OnlyUnsharedFilesWithoutHistoryThatNeedIt) {
    struct Case {
        const char* name;
        bool codeRuns;
        bool canWrite;
        bool editedElsewhere;
        bool needsCompaction;
        bool withHistory;
        bool compacts;
    };
    const Case cases[] = {
        {"compacts", true, true, false, true, false, true},
        {"code runs off", false, true, false, true, false, false},
        {"viewer", true, false, false, true, false, false},
        {"open elsewhere", true, true, true, true, false, false},
        {"already compact", true, true, false, false, false, false},
        {"has undo history", true, true, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CodeRunsOn codeRuns(c.codeRuns);
        RepairDocument doc(c.canWrite);
        auto codeFile = std::make_shared<FakeCodeFile>();
        codeFile->editedElsewhere = c.editedElsewhere;
        codeFile->compacted = !c.needsCompaction;
        doc.file.addObject(codeFile);
        doc.file.captureJournalEntry();
        if (c.withHistory) {
            doc.file.journalById(codeFile->id())
                .entries.push_back(std::make_shared<core::CorePropertyChanges>());
        }
        doc.validateLeavingNoUndo();
        EXPECT_EQ(codeFile->compactions, c.compacts ? 1 : 0);
        EXPECT_EQ(doc.repairsSent > 0, c.compacts);
    }
}

TEST(CodeFileCompaction, AThrowingFileLeavesEditsRecording) {
    CodeRunsOn codeRuns(true);
    RepairDocument doc;
    auto codeFile = std::make_shared<FakeCodeFile>();
    codeFile->compacted = false;
    codeFile->onCompact = [] { throw std::runtime_error("compaction failed"); };
    doc.file.addObject(codeFile);
    doc.file.captureJournalEntry();
    EXPECT_THROW(compactCodeFiles(doc.file), std::runtime_error);
    codeFile->onCompact = nullptr;
    settlePendingChanges(doc.file);
    expectEditsStillRecorded(doc.file);
}

// A real code file as a connected client 5 loads it: line "ab" + "cd" in
// two runs that one run can hold, with collaborator 6 on the document.
class SharedCodeDocument {
public:
    SharedCodeDocument() {
        doc.file.setIntSettings(std::make_shared<core::MemoryIntSettings>());
        auto options = std::make_shared<core::CoopClientOptions>();
        options->random = [] { return 0.0; };
        doc.file.setCoopClientOptions(options);
        auto pending = doc.file.connect(peer.host(), "1234");
        EXPECT_TRUE(peer.waitForConnections(1));
        peer.send(core::encodeHello(5, std::nullopt, 8));
        EXPECT_TRUE(peer.waitForFrames(1));
        peer.send(core::encodeKindOnly(core::CoopMessageKind::ready));
        EXPECT_EQ(QCoro::waitFor(std::move(pending)).state, core::ConnectState::connected);

        code = CodeFile::fromText("ab", doc.file, nullptr);
        CodeLine& line = *code->lineAtIndex(0);
        doc.file.batchSync([&] {
            auto run = std::make_shared<CodeRun>();
            run->setText("cd");
            // The ids right after the first run's: the two runs can merge.
            run->setId(doc.file.reserveObjectIds(run->implicitIdCount()));
            run->setOrder({2, 1});
            run->setLineId(line.id());
            doc.file.addObject(run);
        });
        core::CaptureOptions loaded;
        loaded.recordToJournal = false;
        doc.file.captureJournalEntry(loaded);
    }
    ~SharedCodeDocument() { doc.file.dispose(); core::test::drainEventLoop(); }

    // Collaborator 6 joins, its code cursors in `codeFileId` (none: no
    // cursor message at all).
    void collaboratorJoins(std::optional<core::Id> codeFileId) {
        peer.send(core::encodePlayers({{5, 100}, {6, 101}}));
        ASSERT_TRUE(kavo::test_support::processEventsUntil(
            [&] { return doc.file.players().size() == 2; }));
        if (!codeFileId) return;
        WireCodeCursors cursors{*codeFileId, {WireCodeCursor{{1, 1}, {1, 1}, {}, {1, 1}, {1, 1}, {}}}};
        peer.send(core::encodePlayerDataList(
            {{6, codeCursorsPlayerDataKind, encodeCodeCursors(codeCursorsPlayerDataKind, cursors)}}));
        ASSERT_TRUE(kavo::test_support::processEventsUntil([&] {
            for (const auto& player : doc.file.players()) {
                auto* codePlayer = dynamic_cast<CodePlayer*>(player.get());
                if (player->clientId() == 6 && codePlayer && !codePlayer->cursors().empty()) return true;
            }
            return false;
        }));
    }

    core::test::ScriptedPeer peer;
    RepairDocument doc;
    std::shared_ptr<CodeFile> code;
};

TEST(CodeFileCompaction, RealFilesAreCompactedUnlessACollaboratorMayBeEditingThem) {
    struct Case {
        const char* name;
        bool collaborator;
        bool cursorsInThisFile;
        bool compacts;
    };
    const Case cases[] = {
        {"alone", false, false, true},
        {"collaborator in another file", true, false, true},
        {"collaborator's cursors in it", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CodeRunsOn codeRuns(true);
        SharedCodeDocument shared;
        CodeFile& code = *shared.code;
        if (c.collaborator) {
            shared.collaboratorJoins(c.cursorsInThisFile ? code.id() : core::Id(6, 77));
        }
        ASSERT_TRUE(code.needsCompaction());
        EXPECT_EQ(code.canCompact(), c.compacts);
        shared.doc.validateLeavingNoUndo();
        EXPECT_EQ(code.needsCompaction(), !c.compacts);
        EXPECT_EQ(code.lineAtIndex(0)->sortedRuns().size(), c.compacts ? 1U : 2U);
        EXPECT_EQ(code.text(), "abcd");
    }
}

TEST(CodeFileCompaction, ACodeEditAfterCompactionIsJournaledInTheFile) {
    CodeRunsOn codeRuns(true);
    SharedCodeDocument shared;
    CodeFile& code = *shared.code;
    KavoFile& file = shared.doc.file;
    shared.doc.validateLeavingNoUndo();
    ASSERT_FALSE(code.needsCompaction());
    // Compaction left no undo step of the file's own.
    EXPECT_TRUE(file.journalById(code.id()).entries.empty());

    const auto sent = file.freshChangeCount();
    file.batchSyncAndCapture([&] {
        AddOperation add(code);
        code.insertCodeUnits(toCodeUnits("X"), CursorPosition{0, 4}, add);
        add.process();
    });
    EXPECT_EQ(code.text(), "abcdX");
    EXPECT_EQ(file.freshChangeCount(), sent + 1);
    EXPECT_EQ(file.journalById(code.id()).entries.size(), 1U);
    ASSERT_TRUE(file.undo(code.id()));
    EXPECT_EQ(code.text(), "abcd");
}

// ---- Repairs for writers ----

TEST(DocumentRepairs, LayoutsGetAStyleInOneCaptureWithoutUndo) {
    RepairDocument doc;
    auto artboard = doc.addArtboard("A");
    auto bare = doc.addChild<LayoutComponent>(*artboard);
    auto withChildStyle = doc.addChild<LayoutComponent>(*artboard);
    auto childStyle = doc.addChild<LayoutComponentStyle>(*withChildStyle);
    auto styled = doc.addChild<LayoutComponent>(*artboard);
    auto ownStyle = doc.addChild<LayoutComponentStyle>(*styled);
    styled->setStyleId(ownStyle->id());
    doc.file.captureJournalEntry();
    const auto objectsBefore = doc.file.objects().size();

    doc.validateLeavingNoUndo();
    EXPECT_GT(doc.repairsSent, 0u);
    EXPECT_EQ(withChildStyle->styleId(), childStyle->id());
    EXPECT_EQ(styled->styleId(), ownStyle->id());
    auto made = doc.file.resolve<LayoutComponentStyle>(bare->styleId());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parentId(), bare->id());
    EXPECT_EQ(made->paddingLeftUnitsValue(), 1);
    EXPECT_EQ(made->gapVerticalUnitsValue(), 1);
    // One style made; the artboard, a layout itself, is left alone.
    EXPECT_EQ(doc.file.objects().size(), objectsBefore + 1);
    EXPECT_TRUE(artboard->styleId().isZero());
}

TEST(DocumentRepairs, LayersGetTheirAnyAndExitStatesAboveTheirStates) {
    RepairDocument doc;
    auto addLayer = [&] {
        auto layer = std::make_shared<StateMachineLayer>();
        doc.file.addObject(layer);
        return layer;
    };
    auto addState = [&](auto state, const StateMachineLayer& layer, double x, double y) {
        state->setLayerId(layer.id());
        state->setX(x);
        state->setY(y);
        doc.file.addObject(state);
        return state;
    };
    auto bare = addLayer();
    auto withEntry = addLayer();
    addState(std::make_shared<EntryState>(), *withEntry, 300, 50);
    addState(std::make_shared<EntryState>(), *withEntry, 100, 400);
    auto withAny = addLayer();
    auto keptAny = addState(std::make_shared<AnyState>(), *withAny, 10, 10);
    auto complete = addLayer();
    addState(std::make_shared<AnyState>(), *complete, 0, 0);
    addState(std::make_shared<ExitState>(), *complete, 0, 0);
    doc.file.captureJournalEntry();

    doc.validateLeavingNoUndo();
    struct Expect {
        const char* name;
        std::shared_ptr<StateMachineLayer> layer;
        double anyX, anyY, exitX, exitY;
    };
    const Expect rows[] = {{"bare", bare, 0, -120, 120, -120},
                           {"with entry", withEntry, 100, -70, 220, -70},
                           {"with any", withAny, 10, 10, 130, -110}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int anys = 0, exits = 0;
        for (const auto& state : doc.file.objectsOfType<LayerState>()) {
            if (state->layerId() != row.layer->id()) continue;
            if (dynamic_cast<AnyState*>(state.get()) != nullptr) {
                ++anys;
                EXPECT_EQ(state->x(), row.anyX);
                EXPECT_EQ(state->y(), row.anyY);
            }
            if (dynamic_cast<ExitState*>(state.get()) != nullptr) {
                ++exits;
                EXPECT_EQ(state->x(), row.exitX);
                EXPECT_EQ(state->y(), row.exitY);
            }
        }
        EXPECT_EQ(anys, 1);
        EXPECT_EQ(exits, 1);
    }
    int completeStates = 0;
    for (const auto& state : doc.file.objectsOfType<LayerState>()) {
        if (state->layerId() == complete->id()) ++completeStates;
    }
    EXPECT_EQ(completeStates, 2);
    EXPECT_TRUE(doc.file.has(keptAny->id()));
}

TEST(DocumentRepairs, ScriptAssetsWithWgslBecomeShaderAssets) {
    RepairDocument doc;
    // An asset whose parent is missing is corrupt: the scripts live in a folder.
    const core::Id folderId = doc.file.addObject(std::make_shared<Folder>())->id();
    auto addCodeFile = [&](int64_t type) {
        auto codeFile = std::make_shared<CodeFile>();
        codeFile->setCodeFileTypeValue(type);
        return doc.file.addObject(codeFile);
    };
    auto addScript = [&](const std::string& name, const core::Id& codeFileId) {
        auto script = std::make_shared<ScriptAsset>();
        script->setName(name);
        script->setAssetId(42);
        script->setParentId(folderId);
        script->setFolderPath("shaders/blur");
        script->setCodeFileId(codeFileId);
        return doc.file.addObject(script);
    };
    auto wgsl = addCodeFile(1);
    auto luau = addCodeFile(0);
    auto shaderScript = addScript("blur", wgsl->id());
    auto luauScript = addScript("logic", luau->id());
    auto orphanScript = addScript("lost", core::Id(5, 5));
    doc.file.captureJournalEntry();
    const auto order = shaderScript->order();
    ASSERT_FALSE(doc.file.patched());

    doc.validateLeavingNoUndo();
    EXPECT_FALSE(doc.file.has(shaderScript->id()));
    EXPECT_TRUE(doc.file.has(wgsl->id()));
    EXPECT_TRUE(doc.file.has(luauScript->id()));
    EXPECT_TRUE(doc.file.has(orphanScript->id()));
    EXPECT_TRUE(doc.file.patched());
    std::vector<std::shared_ptr<ShaderAsset>> shaders;
    for (const auto& shader : doc.file.objectsOfType<ShaderAsset>()) shaders.push_back(shader);
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(shaders[0]->name(), "blur");
    EXPECT_EQ(shaders[0]->assetId(), 42);
    EXPECT_EQ(shaders[0]->parentId(), folderId);
    EXPECT_EQ(shaders[0]->order(), order);
    EXPECT_EQ(shaders[0]->folderPath(), "shaders/blur");
    EXPECT_EQ(shaders[0]->codeFileId(), wgsl->id());
}

// A viewer's document is checked for cycles and has its journal settled, but
// is not repaired.
TEST(DocumentRepairs, AViewersDocumentIsNotRepaired) {
    RepairDocument doc(false);
    auto a = doc.addArtboard("A");
    doc.nest(*a, *a);
    auto layout = doc.addChild<LayoutComponent>(*a);
    auto layer = std::make_shared<StateMachineLayer>();
    doc.file.addObject(layer);
    auto codeFile = std::make_shared<CodeFile>();
    codeFile->setCodeFileTypeValue(1);
    doc.file.addObject(codeFile);
    auto script = std::make_shared<ScriptAsset>();
    script->setCodeFileId(codeFile->id());
    doc.file.addObject(script);
    const auto objectsBefore = doc.file.objects().size();

    validateDocument(doc.file);
    EXPECT_TRUE(a->hasNestedArtboardCycle());
    EXPECT_FALSE(doc.file.hasPendingJournalChanges());
    EXPECT_TRUE(layout->styleId().isZero());
    EXPECT_TRUE(doc.file.has(script->id()));
    EXPECT_EQ(doc.file.objects().size(), objectsBefore);
}

// A repair that throws half-way fails the import; the document still
// journals and sends the next edit.
TEST(DocumentRepairs, ARepairThrowingHalfWayFailsTheImportOnly) {
    RepairDocument source;
    auto artboard = source.addArtboard("A");
    source.addChild<LayoutComponent>(*artboard);
    source.addChild<LayoutComponent>(*artboard);
    const auto bytes = CoopExporter(source.file).exportBytes();

    KavoFile target;
    target.host().checkCanWrite = [] { return true; };
    auto delegate = std::make_shared<spine_test::RecordingDelegate>();
    delegate->onAdded = [](core::Core& object) {
        if (dynamic_cast<LayoutComponentStyle*>(&object) != nullptr) {
            throw std::runtime_error("style refused");
        }
    };
    target.addDelegate(delegate);
    EXPECT_FALSE(CoopImporter(target).import(bytes));
    delegate->onAdded = nullptr;
    expectEditsStillRecorded(target);
    EXPECT_FALSE(target.undo());
}

// ---- Render migrations ----

TEST(RenderMigrations, WhatEachCoreVersionResets) {
    struct Case {
        int64_t version;
        bool imageScales;
        bool layoutTransforms;
        bool fitFontSize;
    };
    const Case cases[] = {{0, true, true, true},   {4, true, true, true},
                          {5, false, true, true},  {6, false, true, true},
                          {7, false, false, true}, {8, false, false, false},
                          {12, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        RepairDocument doc;
        doc.backboard->setCoreVersion(c.version);
        auto artboard = doc.addArtboard("A");
        auto layout = doc.addChild<LayoutComponent>(*artboard);
        auto inLayout = doc.addChild<Image>(*layout);
        auto inArtboard = doc.addChild<Image>(*artboard);
        auto text = doc.addChild<Text>(*artboard);
        for (TransformComponent* component :
             {static_cast<TransformComponent*>(layout.get()), static_cast<TransformComponent*>(inLayout.get()),
              static_cast<TransformComponent*>(inArtboard.get())}) {
            component->setScaleX(2);
            component->setScaleY(3);
            component->setRotation(0.5);
        }
        layout->setX(10);
        layout->setY(20);
        artboard->setX(30);
        ASSERT_TRUE(text->fitFontSizeResizesBox());
        doc.file.captureJournalEntry();

        const auto sent = doc.file.freshChangeCount();
        applyRenderMigrations(doc.file);
        EXPECT_EQ(inLayout->scaleX() == 1 && inLayout->scaleY() == 1, c.imageScales);
        EXPECT_EQ(inLayout->rotation(), 0.5);
        EXPECT_EQ(inArtboard->scaleX(), 2);
        const bool layoutReset = layout->scaleX() == 1 && layout->scaleY() == 1 &&
                                 layout->rotation() == 0 && layout->x() == 0 && layout->y() == 0;
        EXPECT_EQ(layoutReset, c.layoutTransforms);
        EXPECT_EQ(artboard->x(), 30);
        EXPECT_EQ(text->fitFontSizeResizesBox(), !c.fitFontSize);
        // The stored version is the caller's to raise.
        EXPECT_EQ(doc.backboard->coreVersion(), c.version);
        // The resets are ordinary changes, pending until the caller captures them.
        const bool any = c.imageScales || c.layoutTransforms || c.fitFontSize;
        EXPECT_EQ(doc.file.hasPendingJournalChanges(), any);
        EXPECT_EQ(doc.file.freshChangeCount(), sent);
    }
}

}  // namespace
}  // namespace kavo::model
