#include "editor/kavo/file/editor_kavo_file.hpp"

#include <algorithm>
#include <coroutine>
#include <exception>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "core/store/scope_exit.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/artboard_host.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/document/nested_artboard_cycles.hpp"
#include "utilities/logging/logger.hpp"
#include "utilities/observable/change_notifier.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {

using namespace std::chrono_literals;

namespace {

const utilities::Logger& runtimeFileLog() {
    return utilities::Logger::get("RuntimeKavoFile");
}

}  // namespace

// One running generation that any number of callers await together.
struct EditorKavoFile::GenerationRun {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    void finish(std::exception_ptr failure) {
        done = true;
        error = std::move(failure);
        auto resume = std::move(waiters);
        for (auto handle : resume) handle.resume();
    }
    // Holds the run by pointer: the awaiting frame keeps it alive (a
    // temporary with a non-trivial destructor in co_await trips GCC 12).
    struct Awaiter {
        GenerationRun* run;
        bool await_ready() const noexcept { return run->done; }
        void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
        void await_resume() const {
            if (run->error) std::rethrow_exception(run->error);
        }
    };
};

EditorKavoFile::EditorKavoFile(int64_t fileId, std::shared_ptr<RuntimeMirrorBackend> backend,
                               std::shared_ptr<local_data::LocalDataPlatform> localDataPlatform,
                               EditorKavoFileOptions options)
    : model::KavoFile(fileId, std::move(localDataPlatform), std::move(options.roster)),
      backend_(std::move(backend)),
      flags_(options.flags),
      fileSafeMode_(options.fileSafeMode),
      bytesRead_(std::make_unique<utilities::ValueNotifier<int64_t>>(0)),
      bytesWritten_(std::make_unique<utilities::ValueNotifier<int64_t>>(0)),
      journalChanged_(std::make_unique<utilities::ChangeNotifier>()),
      runtimeReloaded_(std::make_unique<utilities::ChangeNotifier>()) {
    setSpacesEnabled(flags_.editorSpaces);
    updateCallback_ = utilities::makeDebounceCallback([this] { launchUpdate(); });
    coopCacheCallback_ = utilities::makeDebounceCallback([this] { writeCoopCache(); });
    subscriptions_.push_back(renderPausedNotifier().listen([this] { regenerateRuntimeIfStale(); }));
    subscriptions_.push_back(
        suppressRuntimeGenerationNotifier().listen([this] { regenerateRuntimeIfStale(); }));
}

EditorKavoFile::~EditorKavoFile() {
    if (!disposed_) dispose();
}

void EditorKavoFile::dispose() {
    if (disposed_) return;
    utilities::cancelDebounce(coopCacheCallback_);
    if (flags_.coopFastOpen) writeCoopCache();
    disposed_ = true;
    runtimeMappingContext_.reset();
    std::vector<model::Artboard*> all;
    for (const auto& artboard : artboards()) all.push_back(artboard.get());
    releaseMountedArtboards(all);
    utilities::cancelDebounce(updateCallback_);
    subscriptions_.clear();
    disposeRuntimeFile();
    model::KavoFile::dispose();
}

void EditorKavoFile::disposeRuntimeFile() {
    if (!runtimeFile_) return;
    auto file = std::move(runtimeFile_);
    file->dispose();
}

// ---- Model and collaboration hooks ----

void EditorKavoFile::completeChanges() {
    model::KavoFile::completeChanges();
    bool needsUpdate = std::exchange(regenerateOnComplete_, false);
    for (const auto& artboard : artboards()) {
        if (!artboard->isChanged()) continue;
        artboard->clearChanged();
        if (!changedArtboards_.contains(artboard.get()))
            changedArtboards_.insertOrAssign(artboard.get(), artboard);
        // A plain artboard is spliced by a later generation; only what other
        // artboards show asks for one now (script inputs are not built yet).
        if (artboard->isComponent()) needsUpdate = true;
    }
    if (!needsUpdate) return;
    if (playbackActive_) {
        regenDeferredByPlayback_ = true;
        return;
    }
    scheduleUpdate(RegenTrigger::completeChanges, 200ms, false);
}

void EditorKavoFile::requestRuntimeRegeneration(bool assetsOnly) {
    if (!assetsOnly) regenerateOnComplete_ = true;
    globalRuntimeChange_ = true;
}

void EditorKavoFile::addJournalEntry(const core::Id& journalId,
                                     std::shared_ptr<core::CorePropertyChanges> entry) {
    model::KavoFile::addJournalEntry(journalId, std::move(entry));
    journalChanged_->notifyListeners();
}

void EditorKavoFile::applyJournalEntry(core::CorePropertyChanges& entry, bool isUndo,
                                       bool sendToCoop) {
    model::KavoFile::applyJournalEntry(entry, isUndo, sendToCoop);
    journalChanged_->notifyListeners();
}

void EditorKavoFile::changesAccepted(const std::shared_ptr<core::ChangeSet>& changeSet) {
    model::KavoFile::changesAccepted(changeSet);
    if (flags_.coopFastOpen && !disposed_) utilities::debounce(coopCacheCallback_, 2s);
}

void EditorKavoFile::onPlayersChanged() {
    model::KavoFile::onPlayersChanged();
    // Orphaned scripts and library assets are collected by their managers on
    // the first players update once those managers exist.
    awaitingFirstPlayers_ = false;
}

void EditorKavoFile::readBytes(int64_t count) {
    bytesRead_->setValue(bytesRead_->value() + count);
}

void EditorKavoFile::wroteBytes(int64_t count) {
    bytesWritten_->setValue(bytesWritten_->value() + count);
}

bool EditorKavoFile::advance(double elapsedSeconds, model::Artboard* advanceOnly, int flags,
                             const std::optional<std::vector<core::Id>>& visibleSpaceIds) {
    advanceFrameId();
    return model::KavoFile::advance(elapsedSeconds, advanceOnly, flags, visibleSpaceIds);
}

void EditorKavoFile::advanceFrameId() {
    if (runtimeFile_) runtimeFile_->advanceFrameId();
}

// ---- Holds and requests ----

std::optional<RuntimeGenerationHold> EditorKavoFile::runtimeGenerationHold() const {
    if (openingHold_) return RuntimeGenerationHold::opening;
    if (suppressRuntimeGeneration()) return RuntimeGenerationHold::suppressed;
    if (renderPaused() && runtimeFile_) return RuntimeGenerationHold::renderPaused;
    return std::nullopt;
}

void EditorKavoFile::holdRuntimeGeneration() {
    openingHold_ = true;
}

void EditorKavoFile::releaseRuntimeGeneration() {
    if (!openingHold_) return;
    openingHold_ = false;
    regenerateRuntimeIfStale();
}

void EditorKavoFile::regenerateRuntimeIfStale() {
    if (disposed_ || !runtimeStale_ || runtimeGenerationHold()) return;
    scheduleUpdate(RegenTrigger::holdLifted, 13ms, true);
}

void EditorKavoFile::reloadRuntime() {
    scheduleUpdate(RegenTrigger::reloadRuntime, 13ms, true);
}

void EditorKavoFile::scheduleUpdate(RegenTrigger trigger, std::chrono::milliseconds delay,
                                    bool reset) {
    regenTrigger_ = trigger;
    utilities::debounce(updateCallback_, delay, reset);
}

void EditorKavoFile::launchUpdate() {
    // Started from a timer: nobody awaits it, so its failure ends here.
    [](EditorKavoFile& file) -> QCoro::Task<void> {
        try {
            co_await file.updateRuntimePass();
        } catch (const std::exception& error) {
            runtimeFileLog().warning("Runtime update failed", error);
        }
    }(*this);
}

QCoro::Task<void> EditorKavoFile::updateRuntime() {
    if (playbackActive_) {
        regenDeferredByPlayback_ = true;
        co_return;
    }
    co_await genRuntimeFile(false);
}

void EditorKavoFile::playbackChanged(bool playing) {
    playbackActive_ = playing;
    if (!playing) {
        if (regenDeferredByPlayback_) {
            regenTrigger_ = RegenTrigger::playbackStop;
            regenDeferredByPlayback_ = false;
            launchUpdate();
        }
        if (runtimeFile_) runtimeFile_->clearViewModelInstances();
    }
    regenDeferredByPlayback_ = false;
}

bool EditorKavoFile::shouldRunTrailingPass(bool hasRuntimeFile, bool needsFull) const {
    if (needsFull || !hasRuntimeFile || !changedArtboards_.empty()) return true;
    return globalRuntimeChange_;
}

// ---- Update pass ----

QCoro::Task<void> EditorKavoFile::updateRuntimePass() {
    utilities::cancelDebounce(updateCallback_);
    if (disposed_) co_return;
    if (openingHold_) {
        runtimeStale_ = true;
        co_return;
    }
    if (updatingRuntime_) {
        trailingPassRequested_ = true;
        if (regenTrigger_ != RegenTrigger::completeChanges && regenTrigger_ != RegenTrigger::trailing)
            trailingPassNeedsFull_ = true;
        co_return;
    }
    std::weak_ptr<AliveToken> alive = alive_;
    updatingRuntime_ = true;
    std::exception_ptr failure;
    try {
        nestedArtboardCycles().check(*this);
        if (playbackActive_) {
            regenDeferredByPlayback_ = true;
        } else {
            co_await genRuntimeFile();
        }
        if (alive.expired()) co_return;
        if (!disposed_) {
            if (!lastRegenWasSplice_) reloadMountedArtboards();
            lastRegenWasSplice_ = false;
            runtimeReloaded_->notifyListeners();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    updatingRuntime_ = false;
    if (trailingPassRequested_) {
        trailingPassRequested_ = false;
        bool needsFull = std::exchange(trailingPassNeedsFull_, false);
        if (!disposed_ && shouldRunTrailingPass(runtimeFile_ != nullptr, needsFull))
            scheduleUpdate(RegenTrigger::trailing, 13ms, true);
    }
    if (failure) std::rethrow_exception(failure);
}

// ---- Generation ----

QCoro::Task<void> EditorKavoFile::genRuntimeFile(bool force) {
    std::shared_ptr<GenerationRun> run = runningGeneration_;
    if (!run) {
        run = std::make_shared<GenerationRun>();
        runningGeneration_ = run;
        generationLoop(run, force);
    } else if (force) {
        rerunGeneration_ = true;
    }
    co_await GenerationRun::Awaiter{run.get()};
}

QCoro::Task<void> EditorKavoFile::generationLoop(std::shared_ptr<GenerationRun> run, bool force) {
    std::weak_ptr<AliveToken> alive = alive_;
    while (true) {
        rerunGeneration_ = false;
        std::exception_ptr failure;
        try {
            co_await generateRuntimeFile(force);
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.expired()) {
            run->finish(failure);
            co_return;
        }
        if (failure || !rerunGeneration_ || disposed_) {
            if (runningGeneration_ == run) runningGeneration_.reset();
            rerunGeneration_ = false;
            run->finish(failure);
            co_return;
        }
        force = true;
    }
}

RegenChanges EditorKavoFile::takeRegenChanges() {
    RegenChanges changes;
    for (const auto& [key, artboard] : changedArtboards_) changes.artboards.push_back(artboard);
    changes.globalChange = globalRuntimeChange_;
    changedArtboards_.clear();
    globalRuntimeChange_ = false;
    return changes;
}

void EditorKavoFile::restoreRegenChanges(const RegenChanges& changes) {
    for (const auto& artboard : changes.artboards) {
        if (!changedArtboards_.contains(artboard.get()))
            changedArtboards_.insertOrAssign(artboard.get(), artboard);
    }
    if (changes.globalChange) globalRuntimeChange_ = true;
}

std::vector<std::shared_ptr<model::Artboard>> EditorKavoFile::changedArtboards() const {
    std::vector<std::shared_ptr<model::Artboard>> out;
    for (const auto& [key, artboard] : changedArtboards_) out.push_back(artboard);
    return out;
}

QCoro::Task<void> EditorKavoFile::generateRuntimeFile(bool force) {
    if (disposed_ || !(force || !runtimeFile_) || fileSafeMode_ || !backend_) co_return;
    if (runtimeGenerationHold()) {
        runtimeStale_ = true;
        co_return;
    }
    utilities::cancelDebounce(updateCallback_);
    std::weak_ptr<AliveToken> alive = alive_;
    auto previousContext = runtimeMappingContext_;
    bool hadRuntimeFile = runtimeFile_ != nullptr;
    lastRegenWasSplice_ = false;
    auto changes = takeRegenChanges();

    std::optional<RuntimeMirrorBackend::Export> exported;
    try {
        exported = co_await backend_->exportFile(*this);
    } catch (...) {
        if (!alive.expired()) restoreRegenChanges(changes);
        throw;
    }
    if (alive.expired()) co_return;
    if (!exported || !exported->context) {
        restoreRegenChanges(changes);
        co_return;
    }
    runtimeMappingContext_ = exported->context;

    auto reason = spliceRefusalReason(previousContext, hadRuntimeFile, changes);
    recordSpliceGate(reason, changes);
    if (!reason && flags_.incrementalRuntimeRegen) {
        try {
            if (spliceChangedArtboards(exported->bytes, *exported->context, changes)) {
                runtimeStale_ = false;
                co_return;
            }
        } catch (...) {
            restoreRegenChanges(changes);
            throw;
        }
    }

    auto previousAssets = runtimeAssets_;
    assetLoadQueue_ = exported->context->fileAssetIds;
    assetLoadIndex_ = 0;
    runtimeAssets_ = exported->context->fileAssetIds;
    // A decode that fails, by giving nothing or by throwing, leaves the live
    // file with the mapping and asset order it was decoded with.
    auto keepLiveFile = [&] {
        runtimeMappingContext_ = previousContext;
        runtimeAssets_ = previousAssets;
        restoreRegenChanges(changes);
    };
    std::unique_ptr<RuntimeKavoFile> decoded;
    try {
        decoded = co_await backend_->decode(exported->bytes, *this);
    } catch (...) {
        if (!alive.expired()) keepLiveFile();
        throw;
    }
    if (alive.expired()) {
        if (decoded) decoded->dispose();
        co_return;
    }
    if (!decoded) {
        keepLiveFile();
        co_return;
    }
    if (disposed_) {
        decoded->dispose();
        backend_->flushDeferredDestructions();
        co_return;
    }
    auto old = std::exchange(runtimeFile_, std::move(decoded));
    if (old) old->dispose();
    runtimeStale_ = false;
}

// ---- Splicing ----

std::optional<std::string> EditorKavoFile::spliceRefusalReason(
    const std::shared_ptr<const RuntimeMappingContext>& previous, bool hadRuntimeFile,
    const RegenChanges& changes) const {
    if (!hadRuntimeFile || !previous) return "no-live-file";
    if (changes.globalChange) return "global-change";
    if (changes.artboards.empty()) return "no-changed-artboards";
    const auto& next = runtimeMappingContext_;
    if (!next || !next->signature || !previous->signature) return "no-signature";
    auto difference = next->signature->compare(*previous->signature);
    if (difference != "none") return "indices-moved:" + difference;
    if (runtimeAssets_ != next->fileAssetIds) return "asset-order-moved";
    for (const auto& artboard : changes.artboards) {
        auto index = next->runtimeArtboardIndex(artboard->id());
        if (index < 0 || !next->artboardByteRanges.contains(index)) return "no-byte-range";
    }
    return std::nullopt;
}

void EditorKavoFile::recordSpliceGate(const std::optional<std::string>& reason,
                                      const RegenChanges& changes) {
    if (!flags_.incrementalRuntimeRegen) return;
    ++spliceGateCount_;
    if (!reason) {
        ++spliceEligibleCount_;
    } else {
        ++spliceRefusalCounts_[*reason];
    }
    std::ostringstream line;
    line << "[splice-gate] " << (reason ? *reason : std::string("ELIGIBLE"))
         << " trigger=" << regenTriggerName(regenTrigger_) << " eligible=" << spliceEligibleCount_
         << "/" << spliceGateCount_ << " changedArtboards=" << changes.artboards.size()
         << " refusals: ";
    bool first = true;
    for (const auto& [name, count] : spliceRefusalCounts_) {
        line << (first ? "" : " ") << name << "=" << count;
        first = false;
    }
    runtimeFileLog().info(line.str());
    regenTrigger_ = RegenTrigger::unknown;
}

bool EditorKavoFile::spliceChangedArtboards(const core::Bytes& bytes,
                                            const RuntimeMappingContext& context,
                                            const RegenChanges& changes) {
    if (!runtimeFile_) {
        restoreRegenChanges(changes);
        return false;
    }
    std::vector<std::pair<int64_t, std::span<const uint8_t>>> records;
    for (const auto& artboard : changes.artboards) {
        auto index = context.runtimeArtboardIndex(artboard->id());
        auto range = context.artboardByteRanges.find(index);
        if (index < 0 || range == context.artboardByteRanges.end()) {
            restoreRegenChanges(changes);
            return false;
        }
        auto start = context.headerLength + range->second.first;
        auto end = context.headerLength + range->second.second;
        if (start > end || end > bytes.size()) {
            restoreRegenChanges(changes);
            return false;
        }
        records.emplace_back(index, std::span<const uint8_t>(bytes).subspan(start, end - start));
    }
    if (records.empty()) {
        restoreRegenChanges(changes);
        return false;
    }
    std::vector<model::Artboard*> changed;
    for (const auto& artboard : changes.artboards) changed.push_back(artboard.get());
    auto affected = artboardsAffectedByReplacing(changed);
    releaseMountedArtboards(affected);
    for (const auto& [index, record] : records) {
        if (!runtimeFile_->replaceArtboard(static_cast<uint64_t>(index), record)) {
            runtimeFileLog().warning("Failed to re-import artboard " + std::to_string(index) +
                                     "; falling back to a full rebuild.");
            restoreRegenChanges(changes);
            return false;
        }
    }
    remountAffectedArtboards(affected);
    lastRegenWasSplice_ = true;
    return true;
}

std::vector<model::Artboard*> EditorKavoFile::artboardsAffectedByReplacing(
    const std::vector<model::Artboard*>& artboards) const {
    std::unordered_map<model::Artboard*, std::vector<model::Artboard*>> hostsOf;
    for (const auto& nested : const_cast<EditorKavoFile*>(this)
                                  ->cachedObjectsOfType<model::NestedArtboard>()
                                  .as<model::NestedArtboard>()) {
        auto* container = nested->artboard();
        auto* shown = nested->editTimeArtboard();
        if (!container || !shown || container == shown) continue;
        hostsOf[shown].push_back(container);
    }
    std::vector<model::Artboard*> result;
    std::unordered_set<model::Artboard*> seen;
    std::vector<model::Artboard*> work(artboards.begin(), artboards.end());
    while (!work.empty()) {
        auto* artboard = work.back();
        work.pop_back();
        if (!seen.insert(artboard).second) continue;
        result.push_back(artboard);
        if (auto it = hostsOf.find(artboard); it != hostsOf.end())
            work.insert(work.end(), it->second.begin(), it->second.end());
    }
    return result;
}

std::vector<model::ArtboardHost*> EditorKavoFile::artboardHosts() const {
    std::vector<model::ArtboardHost*> hosts;
    for (const auto& nested : const_cast<EditorKavoFile*>(this)
                                  ->cachedObjectsOfType<model::NestedArtboard>()
                                  .as<model::NestedArtboard>())
        hosts.push_back(nested.get());
    return hosts;
}

model::Artboard* EditorKavoFile::hostedArtboard(const model::ArtboardHost& host, int index) const {
    return resolve<model::Artboard>(host.hostedEditTimeArtboardId(index)).get();
}

bool EditorKavoFile::hostsAnyOf(const model::ArtboardHost& host,
                                const std::vector<model::Artboard*>& artboards) const {
    const int count = host.hostedArtboardCount();
    for (int i = 0; i < count; ++i) {
        if (std::find(artboards.begin(), artboards.end(), hostedArtboard(host, i)) !=
            artboards.end())
            return true;
    }
    return false;
}

void EditorKavoFile::releaseMountedArtboards(const std::vector<model::Artboard*>& artboards) {
    for (auto* host : artboardHosts()) {
        if (!hostsAnyOf(*host, artboards)) continue;
        const int count = host->hostedArtboardCount();
        for (int j = 0; j < count; ++j) host->disposeMountedArtboard(j);
    }
}

void EditorKavoFile::remountAffectedArtboards(const std::vector<model::Artboard*>& artboards) {
    for (auto* host : artboardHosts()) {
        if (hostsAnyOf(*host, artboards) && !renderPaused()) remountHost(*host);
    }
}

}  // namespace kavo::editor
