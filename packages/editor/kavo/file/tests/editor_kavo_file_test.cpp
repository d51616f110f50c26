#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>

#include "editor/kavo/file/editor_kavo_file.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/observable/change_notifier.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {
namespace {

using namespace std::chrono_literals;
using model::Artboard;

// Holds awaiting coroutines until the test opens it.
struct Gate {
    bool open = true;
    std::vector<std::coroutine_handle<>> waiters;
    void release() {
        open = true;
        auto resume = std::move(waiters);
        for (auto handle : resume) handle.resume();
    }
    struct Awaiter {
        Gate& gate;
        bool await_ready() const noexcept { return gate.open; }
        void await_suspend(std::coroutine_handle<> handle) { gate.waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

struct FakeRuntimeFile : RuntimeKavoFile {
    explicit FakeRuntimeFile(int generation, std::vector<int>* disposedLog)
        : generation(generation), disposedLog(disposedLog) {}
    bool replaceArtboard(uint64_t index, std::span<const uint8_t> bytes) override {
        replaced.emplace_back(index, bytes.size());
        return !(failIndex && *failIndex == index) && !bytes.empty();
    }
    void advanceFrameId() override { ++frames; }
    void clearViewModelInstances() override { ++viewModelClears; }
    void dispose() override { disposedLog->push_back(generation); }
    std::string toString() const override { return "fake"; }
    int generation;
    std::vector<int>* disposedLog;
    std::vector<std::pair<uint64_t, std::size_t>> replaced;
    std::optional<uint64_t> failIndex;
    int frames = 0;
    int viewModelClears = 0;
};

// Exports the document's artboards, each as four bytes after a header of
// two; decodes into fake files. Each step can be held, give none or throw.
struct FakeBackend : RuntimeMirrorBackend {
    QCoro::Task<std::optional<Export>> exportFile(EditorKavoFile& file) override {
        ++exports;
        // Read what the export needs before waiting: the document may go meanwhile.
        std::vector<core::Id> artboardIds;
        for (const auto& artboard : file.artboards()) artboardIds.push_back(artboard->id());
        co_await Gate::Awaiter{exportGate};
        if (exportThrows) throw std::runtime_error("export failed");
        if (exportGivesNone) co_return std::nullopt;
        auto context = std::make_shared<RuntimeMappingContext>();
        ExportIndexSignature signature;
        context->headerLength = 2;
        int64_t index = 0;
        for (const auto& id : artboardIds) {
            context->artboardIds.push_back(id);
            signature.artboards.push_back(id);
            context->artboardByteRanges[index] = {static_cast<std::size_t>(index) * 4,
                                                  static_cast<std::size_t>(index) * 4 + 4};
            ++index;
        }
        signature.assets = assets;
        signature.propertyKeys = propertyKeys;
        context->fileAssetIds = assets;
        if (withSignature) context->signature = signature;
        co_return Export{core::Bytes(2 + static_cast<std::size_t>(index) * 4, 1), context};
    }
    QCoro::Task<std::unique_ptr<RuntimeKavoFile>> decode(std::span<const uint8_t>,
                                                         EditorKavoFile&) override {
        ++decodes;
        co_await Gate::Awaiter{decodeGate};
        if (decodeThrows) throw std::runtime_error("decode failed");
        if (decodeGivesNone) co_return std::unique_ptr<RuntimeKavoFile>{};
        auto file = std::make_unique<FakeRuntimeFile>(decodes, &disposed);
        last = file.get();
        co_return file;
    }
    void flushDeferredDestructions() override { ++flushes; }

    int exports = 0, decodes = 0, flushes = 0;
    Gate exportGate, decodeGate;
    bool exportThrows = false, exportGivesNone = false;
    bool decodeThrows = false, decodeGivesNone = false;
    bool withSignature = true;
    std::vector<core::Id> assets;
    std::set<core::PropertyKey> propertyKeys{4, 5};
    std::vector<int> disposed;
    FakeRuntimeFile* last = nullptr;
};

class TestFile : public EditorKavoFile {
public:
    using EditorKavoFile::EditorKavoFile;
    int cacheWrites = 0, fullRemounts = 0;
    std::vector<model::ArtboardHost*> remounted;

protected:
    void writeCoopCache() override { ++cacheWrites; }
    void reloadMountedArtboards() override { ++fullRemounts; }
    void remountHost(model::ArtboardHost& host) override { remounted.push_back(&host); }
};

EditorKavoFileOptions withFlags(EditorKavoFileFlags flags) {
    EditorKavoFileOptions options;
    options.flags = flags;
    return options;
}
constexpr EditorKavoFileFlags splicing{
    .editorSpaces = false, .coopFastOpen = false, .incrementalRuntimeRegen = true};

class EditorKavoFileTest : public ::testing::Test {
public:
    void SetUp() override { utilities::setTimerSource(&timers); }
    void TearDown() override {
        backend->exportGate.release();
        backend->decodeGate.release();
        file.reset();
        utilities::setTimerSource(nullptr);
    }
    void open(EditorKavoFileOptions options = {}) {
        file = std::make_unique<TestFile>(7, backend, nullptr, options);
        passes = file->runtimeReloaded().listen([this] { ++passCount; });
        component = addArtboard(true);
        plain = addArtboard(false);
    }
    std::shared_ptr<Artboard> addArtboard(bool isComponent) {
        std::shared_ptr<Artboard> added;
        file->batchSync([&] {
            added = file->addObject(std::make_shared<Artboard>());
            added->setIsComponent(isComponent);
        });
        added->clearChanged();
        return added;
    }
    std::shared_ptr<model::NestedArtboard> nest(const Artboard& host, const Artboard& shown) {
        std::shared_ptr<model::NestedArtboard> nested;
        file->batchSync([&] {
            nested = std::make_shared<model::NestedArtboard>();
            nested->setParentId(host.id());
            nested->setArtboardId(shown.id());
            file->addObject(nested);
        });
        return nested;
    }
    void edit(Artboard& artboard) {
        artboard.markChanged();
        file->completeChanges();
    }
    // A first generation, so that a live file exists.
    void goLive() {
        file->reloadRuntime();
        timers.advance(13ms);
        ASSERT_NE(file->runtimeFile(), nullptr);
        backend->exports = backend->decodes = passCount = file->fullRemounts = 0;
    }

    utilities::FakeTimers timers;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::unique_ptr<TestFile> file;
    std::shared_ptr<Artboard> component, plain;
    utilities::Subscription passes;
    int passCount = 0;
};

// Request sequences, on the fake clock: how many update passes and
// generations they make, and with which trigger the last one ran.
TEST_F(EditorKavoFileTest, RequestSequencesCoalesceIntoPassesAndGenerations) {
    enum Op { Edit, EditPlain, Reload, Hold, Release, Play, Stop, Pause, Resume, HoldExport,
              OpenExport, Wait };
    struct Step {
        Op op;
        int ms = 0;
    };
    struct Row {
        const char* name;
        bool live;
        std::vector<Step> steps;
        int passes, exports;
        bool stale;
    };
    std::vector<Step> burst;
    // Later edits of a burst never push its update back.
    for (int i = 0; i < 10; ++i) burst.insert(burst.end(), {{Edit}, {Wait, 20}});
    const Row rows[] = {
        {"ten edits 20 ms apart: one pass 200 ms after the first", false, burst, 1, 1, false},
        {"edit: nothing before 200 ms", false, {{Edit}, {Wait, 199}}, 0, 0, false},
        {"edits 50 ms apart past a pass: a second one", false, [] {
             std::vector<Step> steps;
             for (int i = 0; i < 10; ++i) steps.insert(steps.end(), {{Edit}, {Wait, 50}});
             return steps;
         }(), 2, 2, false},
        {"plain artboard edit schedules nothing", true, {{EditPlain}, {Wait, 500}}, 0, 0, false},
        {"reload replaces a pending edit's 200 ms", false,
         {{Edit}, {Wait, 100}, {Reload}, {Wait, 13}}, 1, 1, false},
        {"opening hold only marks stale", false,
         {{Hold}, {Edit}, {Wait, 300}, {Reload}, {Wait, 50}}, 0, 0, true},
        {"release after hold: one update 13 ms later", false,
         {{Hold}, {Edit}, {Wait, 300}, {Release}, {Wait, 12}}, 0, 0, true},
        {"release runs it", false, {{Hold}, {Edit}, {Wait, 300}, {Release}, {Wait, 13}, {Release},
                                    {Wait, 100}}, 1, 1, false},
        {"paused render holds a live file", true,
         {{Pause}, {Reload}, {Wait, 13}}, 1, 0, true},
        {"resumed render regenerates 13 ms later", true,
         {{Pause}, {Reload}, {Wait, 13}, {Resume}, {Wait, 13}}, 2, 1, false},
        {"paused render without a file still generates", false,
         {{Pause}, {Reload}, {Wait, 13}}, 1, 1, false},
        {"edits during playback defer", true, {{Play}, {Edit}, {Wait, 500}}, 0, 0, false},
        {"stopping playback runs the deferred update", true,
         {{Play}, {Edit}, {Wait, 500}, {Stop}}, 1, 1, false},
        {"stopping playback without a deferred update", true, {{Play}, {Stop}, {Wait, 500}}, 0,
         0, false},
        {"a request during a pass: one trailing pass", true,
         {{HoldExport}, {Reload}, {Wait, 13}, {Reload}, {Wait, 13}, {Reload}, {Wait, 13},
          {OpenExport}, {Wait, 13}, {Wait, 100}}, 2, 2, false},
        {"edit completions during a pass: trailing pass skipped", true,
         {{HoldExport}, {Reload}, {Wait, 13}, {OpenExport}, {Wait, 100}}, 1, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        backend = std::make_shared<FakeBackend>();
        passCount = 0;
        open();
        if (row.live) goLive();
        for (const auto& step : row.steps) {
            switch (step.op) {
                case Edit: edit(*component); break;
                case EditPlain: edit(*plain); break;
                case Reload: file->reloadRuntime(); break;
                case Hold: file->holdRuntimeGeneration(); break;
                case Release: file->releaseRuntimeGeneration(); break;
                case Play: file->playbackChanged(true); break;
                case Stop: file->playbackChanged(false); break;
                case Pause: file->setRenderPaused(true); break;
                case Resume: file->setRenderPaused(false); break;
                case HoldExport: backend->exportGate.open = false; break;
                case OpenExport: backend->exportGate.release(); break;
                case Wait: timers.advance(std::chrono::milliseconds(step.ms)); break;
            }
        }
        EXPECT_EQ(passCount, row.passes);
        EXPECT_EQ(backend->exports, row.exports);
        EXPECT_EQ(file->runtimeStale(), row.stale);
        EXPECT_FALSE(file->updatingRuntime());
        EXPECT_FALSE(file->generationRunning());
        TearDown();
        SetUp();
    }
}

TEST_F(EditorKavoFileTest, PlainArtboardEditStaysPendingForALaterGeneration) {
    open();
    edit(*plain);
    ASSERT_EQ(file->changedArtboards().size(), 1u);
    EXPECT_EQ(file->changedArtboards()[0], plain);
    EXPECT_FALSE(plain->isChanged());
}

TEST_F(EditorKavoFileTest, ForcedRequestsDuringAGenerationCollapseIntoOneMore) {
    open();
    backend->exportGate.open = false;
    bool firstDone = false, joinDone = false;
    file->genRuntimeFile().then([&] { firstDone = true; });
    file->genRuntimeFile(false).then([&] { joinDone = true; });
    EXPECT_EQ(backend->exports, 1);
    backend->exportGate.release();
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(joinDone);
    EXPECT_EQ(backend->exports, 1) << "a join asks for nothing more";

    backend->exportGate.open = false;
    file->genRuntimeFile();
    file->genRuntimeFile();
    file->genRuntimeFile();
    backend->exportGate.release();
    EXPECT_EQ(backend->exports, 3) << "three forced requests during one: exactly one more";
    EXPECT_FALSE(file->generationRunning());
}

struct FailureRow {
    const char* name;
    bool exportNone, exportThrows, decodeNone, decodeThrows;
};

// Whatever step fails, the live file keeps its mapping and asset order, the
// changes stay pending, and the next request generates again.
TEST_F(EditorKavoFileTest, AFailedGenerationKeepsTheLiveFileAndItsMapping) {
    const FailureRow rows[] = {
        {"export gives none", true, false, false, false},
        {"export throws", false, true, false, false},
        {"decode gives none", false, false, true, false},
        {"decode throws", false, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        backend = std::make_shared<FakeBackend>();
        backend->assets = {core::Id(1, 10)};
        open();
        goLive();
        auto* live = file->runtimeFile();
        auto liveContext = file->runtimeMappingContext();
        auto liveAssets = file->runtimeAssets();

        backend->assets = {core::Id(1, 11), core::Id(1, 10)};
        backend->exportGivesNone = row.exportNone;
        backend->exportThrows = row.exportThrows;
        backend->decodeGivesNone = row.decodeNone;
        backend->decodeThrows = row.decodeThrows;
        edit(*component);
        file->requestRuntimeRegeneration(true);
        timers.advance(200ms);

        EXPECT_EQ(file->runtimeFile(), live);
        EXPECT_EQ(file->runtimeMappingContext(), liveContext);
        EXPECT_EQ(file->runtimeAssets(), liveAssets);
        EXPECT_EQ(file->changedArtboards().size(), 1u);
        EXPECT_TRUE(file->globalRuntimeChange());
        EXPECT_FALSE(file->updatingRuntime());
        EXPECT_FALSE(file->generationRunning());

        // The next request is not blocked by the failed one.
        backend->exportGivesNone = backend->exportThrows = false;
        backend->decodeGivesNone = backend->decodeThrows = false;
        file->reloadRuntime();
        timers.advance(13ms);
        EXPECT_NE(file->runtimeFile(), live);
        EXPECT_EQ(file->runtimeAssets(), backend->assets);
        EXPECT_TRUE(file->changedArtboards().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(EditorKavoFileTest, ThrowingGenerationReachesTheCaller) {
    open();
    backend->decodeThrows = true;
    bool threw = false;
    [](EditorKavoFile& f, bool& threw) -> QCoro::Task<void> {
        try {
            co_await f.genRuntimeFile();
        } catch (const std::runtime_error&) {
            threw = true;
        }
    }(*file, threw);
    EXPECT_TRUE(threw);
}

TEST_F(EditorKavoFileTest, DisposeDuringAGenerationDropsTheDecodedFile) {
    open();
    backend->decodeGate.open = false;
    file->reloadRuntime();
    timers.advance(13ms);
    ASSERT_EQ(backend->decodes, 1);
    file->dispose();
    backend->decodeGate.release();
    EXPECT_EQ(file->runtimeFile(), nullptr);
    EXPECT_EQ(backend->disposed, std::vector<int>{1});
    EXPECT_EQ(backend->flushes, 1);
    EXPECT_EQ(passCount, 0) << "a disposed document never notifies";
}

TEST_F(EditorKavoFileTest, DocumentDestroyedDuringAGenerationIsNotTouched) {
    open();
    backend->exportGate.open = false;
    file->reloadRuntime();
    timers.advance(13ms);
    file.reset();
    backend->exportGate.release();  // resumes a generation whose document is gone
    EXPECT_EQ(backend->decodes, 0);
}

TEST_F(EditorKavoFileTest, SafeModeNeverMakesAMirrorButStillNotifies) {
    EditorKavoFileOptions options;
    options.fileSafeMode = true;
    open(options);
    edit(*component);
    timers.advance(200ms);
    EXPECT_EQ(file->runtimeFile(), nullptr);
    EXPECT_EQ(backend->exports, 0);
    EXPECT_EQ(passCount, 1);
    EXPECT_EQ(file->changedArtboards().size(), 1u);
}

TEST_F(EditorKavoFileTest, CacheIsWrittenOnceAfterAcceptancesSettle) {
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        open(withFlags({.editorSpaces = false, .coopFastOpen = flag, .incrementalRuntimeRegen = false}));
        for (int i = 0; i < 3; ++i) {
            file->changesAccepted(nullptr);
            timers.advance(1s);
        }
        EXPECT_EQ(file->cacheWrites, 0);
        timers.advance(1s);
        EXPECT_EQ(file->cacheWrites, flag ? 1 : 0);
        file->dispose();
        EXPECT_EQ(file->cacheWrites, flag ? 2 : 0);
        TearDown();
        SetUp();
    }
}

TEST_F(EditorKavoFileTest, ByteCountersAddUpAndStayQuietOnZero) {
    open();
    int told = 0;
    auto sub = file->bytesRead().listen([&] { ++told; });
    file->readBytes(10);
    file->readBytes(0);
    file->wroteBytes(4);
    EXPECT_EQ(file->bytesRead().value(), 10);
    EXPECT_EQ(file->bytesWritten().value(), 4);
    EXPECT_EQ(told, 1);
}

TEST_F(EditorKavoFileTest, AdvanceMarksANewNativeFrame) {
    open();
    goLive();
    file->advance(0.016);
    EXPECT_EQ(backend->last->frames, 1);
}

// One row per refusal of the splice gate, with the flag on.
TEST_F(EditorKavoFileTest, SpliceGateRefusals) {
    struct Row {
        const char* name;
        std::function<void(EditorKavoFileTest&)> between;
        std::string reason;
    };
    const Row rows[] = {
        {"no live file", nullptr, "no-live-file"},
        {"global change", [](auto& t) { t.file->requestRuntimeRegeneration(false); },
         "global-change"},
        {"no changed artboards", [](auto&) {}, "no-changed-artboards"},
        {"no signature", [](auto& t) { t.backend->withSignature = false; }, "no-signature"},
        {"asset added", [](auto& t) { t.backend->assets.push_back(core::Id(1, 99)); },
         "indices-moved:assets"},
        {"new property key", [](auto& t) { t.backend->propertyKeys.insert(77); },
         "indices-moved:propertyKeys"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        backend = std::make_shared<FakeBackend>();
        open(withFlags(splicing));
        if (row.between) {
            goLive();
            row.between(*this);
            if (std::string(row.name) != "no changed artboards") edit(*component);
        }
        file->reloadRuntime();
        timers.advance(13ms);
        ASSERT_NE(file->spliceRefusalCounts().find(row.reason), nullptr);
        EXPECT_EQ(*file->spliceRefusalCounts().find(row.reason), 1);
        EXPECT_EQ(backend->decodes, 1) << "a refusal rebuilds";
        EXPECT_EQ(file->regenTrigger(), RegenTrigger::unknown);
        TearDown();
        SetUp();
    }
}

TEST_F(EditorKavoFileTest, GateCountsNothingWithTheFlagOff) {
    open();
    file->reloadRuntime();
    timers.advance(13ms);
    EXPECT_EQ(file->spliceGateCount(), 0);
}

TEST_F(EditorKavoFileTest, SpliceReplacesChangedArtboardsAndRemountsTheirHosts) {
    open(withFlags(splicing));
    auto c = addArtboard(false);
    auto other = addArtboard(false);
    auto inB = nest(*plain, *component);  // plain (B) shows component (A)
    auto inC = nest(*c, *plain);          // C shows B
    auto elsewhere = nest(*component, *other);
    goLive();
    auto* live = backend->last;
    edit(*component);
    timers.advance(200ms);
    EXPECT_EQ(file->runtimeFile(), live) << "spliced, not rebuilt";
    EXPECT_EQ(backend->decodes, 0);
    ASSERT_EQ(live->replaced.size(), 1u);
    EXPECT_EQ(live->replaced[0], (std::pair<uint64_t, std::size_t>{0, 4}));
    EXPECT_EQ(file->spliceEligibleCount(), 1);
    EXPECT_EQ(file->fullRemounts, 0);
    std::vector<model::ArtboardHost*> expected{inB.get(), inC.get()};
    auto remounted = file->remounted;
    std::sort(remounted.begin(), remounted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(remounted, expected) << "hosts of other artboards keep their mounts";
    EXPECT_EQ(passCount, 1);
    EXPECT_TRUE(file->changedArtboards().empty());
}

TEST_F(EditorKavoFileTest, FailedReimportFallsBackToAFullRebuild) {
    open(withFlags(splicing));
    goLive();
    backend->last->failIndex = 1;
    component->markChanged();
    plain->markChanged();
    file->completeChanges();
    timers.advance(200ms);
    EXPECT_EQ(backend->decodes, 1);
    EXPECT_EQ(file->fullRemounts, 1);
    // Put back by the failed splice, the changes wait for the next generation.
    EXPECT_EQ(file->changedArtboards().size(), 2u);
}

TEST_F(EditorKavoFileTest, AffectedArtboardsFollowHostChainsAndStopAtCycles) {
    open();
    auto c = addArtboard(false);
    nest(*plain, *component);
    nest(*c, *plain);
    nest(*component, *c);  // a cycle back to A
    auto affected = file->artboardsAffectedByReplacing({component.get()});
    std::sort(affected.begin(), affected.end());
    std::vector<Artboard*> expected{component.get(), plain.get(), c.get()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(affected, expected);
}

}  // namespace
}  // namespace kavo::editor
