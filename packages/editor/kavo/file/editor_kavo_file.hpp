#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/store/linked_map.hpp"
#include "editor/kavo/file/runtime_mirror.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "utilities/async/debounce.hpp"

namespace kavo::utilities {
class ChangeNotifier;
template <class T>
class ValueNotifier;
class Subscription;
}  // namespace kavo::utilities

namespace kavo::model {
class ArtboardHost;
}

namespace kavo::editor {

// Rollout switches the document reads.
struct EditorKavoFileFlags {
    bool editorSpaces = false;
    bool coopFastOpen = false;
    bool incrementalRuntimeRegen = false;
};

struct EditorKavoFileOptions {
    bool fileSafeMode = false;
    std::shared_ptr<model::KavoArtists> roster;
    EditorKavoFileFlags flags;
};

// The document of one open file in the editor: the model's document with a
// native runtime mirror kept up to date after edits, whole or artboard by
// artboard. Update requests share one debounce timer and are coalesced: one
// update pass at a time with at most one trailing pass, one generation at a
// time with at most one forced re-run. UI thread only.
class EditorKavoFile : public model::KavoFile {
public:
    EditorKavoFile(int64_t fileId, std::shared_ptr<RuntimeMirrorBackend> backend,
                   std::shared_ptr<local_data::LocalDataPlatform> localDataPlatform,
                   EditorKavoFileOptions options = {});
    ~EditorKavoFile() override;

    void dispose() override;
    bool disposed() const { return disposed_; }

    // ---- Model and collaboration hooks ----
    void completeChanges() override;
    void changesAccepted(const std::shared_ptr<core::ChangeSet>& changeSet) override;
    void readBytes(int64_t count) override;
    void wroteBytes(int64_t count) override;
    void requestRuntimeRegeneration(bool assetsOnly) override;
    void addJournalEntry(const core::Id& journalId,
                         std::shared_ptr<core::CorePropertyChanges> entry) override;
    void applyJournalEntry(core::CorePropertyChanges& entry, bool isUndo,
                           bool sendToCoop = true) override;
    bool advance(double elapsedSeconds, model::Artboard* advanceOnly = nullptr, int flags = 2,
                 const std::optional<std::vector<core::Id>>& visibleSpaceIds = std::nullopt);
    void advanceFrameId();

    // ---- Generation ----
    void holdRuntimeGeneration();
    void releaseRuntimeGeneration();
    void regenerateRuntimeIfStale();
    void reloadRuntime();
    QCoro::Task<void> updateRuntime();
    QCoro::Task<void> genRuntimeFile(bool force = true);
    void playbackChanged(bool playing);
    std::optional<RuntimeGenerationHold> runtimeGenerationHold() const;
    RegenChanges takeRegenChanges();
    void restoreRegenChanges(const RegenChanges& changes);
    bool shouldRunTrailingPass(bool hasRuntimeFile, bool needsFull) const;

    // ---- Splicing ----
    std::optional<std::string> spliceRefusalReason(
        const std::shared_ptr<const RuntimeMappingContext>& previous, bool hadRuntimeFile,
        const RegenChanges& changes) const;
    std::vector<model::Artboard*> artboardsAffectedByReplacing(
        const std::vector<model::Artboard*>& artboards) const;

    // ---- State ----
    bool fileSafeMode() const { return fileSafeMode_; }
    RuntimeKavoFile* runtimeFile() const { return runtimeFile_.get(); }
    const std::shared_ptr<const RuntimeMappingContext>& runtimeMappingContext() const {
        return runtimeMappingContext_;
    }
    const std::vector<core::Id>& runtimeAssets() const { return runtimeAssets_; }
    std::vector<std::shared_ptr<model::Artboard>> changedArtboards() const;
    bool globalRuntimeChange() const { return globalRuntimeChange_; }
    bool runtimeStale() const { return runtimeStale_; }
    bool openingHold() const { return openingHold_; }
    bool regenDeferredByPlayback() const { return regenDeferredByPlayback_; }
    bool playbackActive() const { return playbackActive_; }
    bool updatingRuntime() const { return updatingRuntime_; }
    bool generationRunning() const { return runningGeneration_ != nullptr; }
    RegenTrigger regenTrigger() const { return regenTrigger_; }
    bool awaitingFirstPlayers() const { return awaitingFirstPlayers_; }
    int64_t spliceEligibleCount() const { return spliceEligibleCount_; }
    int64_t spliceGateCount() const { return spliceGateCount_; }
    const core::LinkedMap<std::string, int64_t>& spliceRefusalCounts() const {
        return spliceRefusalCounts_;
    }
    utilities::ValueNotifier<int64_t>& bytesRead() { return *bytesRead_; }
    utilities::ValueNotifier<int64_t>& bytesWritten() { return *bytesWritten_; }
    utilities::ChangeNotifier& journalChanged() { return *journalChanged_; }
    utilities::ChangeNotifier& runtimeReloaded() { return *runtimeReloaded_; }

protected:
    void onPlayersChanged() override;
    // The local snapshot cache of the collaboration document (written after
    // a burst of acceptances settles, and at dispose).
    virtual void writeCoopCache() {}
    // Re-creates the mounts of every host (whole rebuild) or of one host.
    virtual void reloadMountedArtboards() {}
    virtual void remountHost(model::ArtboardHost& /*host*/) {}

private:
    struct GenerationRun;
    struct AliveToken {};

    void scheduleUpdate(RegenTrigger trigger, std::chrono::milliseconds delay, bool reset);
    void launchUpdate();
    QCoro::Task<void> updateRuntimePass();
    QCoro::Task<void> generationLoop(std::shared_ptr<GenerationRun> run, bool force);
    QCoro::Task<void> generateRuntimeFile(bool force);
    void recordSpliceGate(const std::optional<std::string>& reason, const RegenChanges& changes);
    bool spliceChangedArtboards(const core::Bytes& bytes, const RuntimeMappingContext& context,
                                const RegenChanges& changes);
    std::vector<model::ArtboardHost*> artboardHosts() const;
    model::Artboard* hostedArtboard(const model::ArtboardHost& host, int index) const;
    bool hostsAnyOf(const model::ArtboardHost& host, const std::vector<model::Artboard*>& artboards) const;
    void releaseMountedArtboards(const std::vector<model::Artboard*>& artboards);
    void remountAffectedArtboards(const std::vector<model::Artboard*>& artboards);
    void disposeRuntimeFile();

    std::shared_ptr<RuntimeMirrorBackend> backend_;
    EditorKavoFileFlags flags_;
    bool fileSafeMode_;
    bool regenDeferredByPlayback_ = false;
    bool runtimeStale_ = false;
    bool openingHold_ = false;
    bool regenerateOnComplete_ = false;
    core::LinkedMap<const model::Artboard*, std::shared_ptr<model::Artboard>> changedArtboards_;
    std::vector<core::Id> runtimeAssets_;
    bool lastRegenWasSplice_ = false;
    RegenTrigger regenTrigger_ = RegenTrigger::unknown;
    int64_t spliceEligibleCount_ = 0;
    int64_t spliceGateCount_ = 0;
    core::LinkedMap<std::string, int64_t> spliceRefusalCounts_;
    bool globalRuntimeChange_ = false;
    std::shared_ptr<const RuntimeMappingContext> runtimeMappingContext_;
    std::unique_ptr<RuntimeKavoFile> runtimeFile_;
    bool playbackActive_ = false;
    std::shared_ptr<GenerationRun> runningGeneration_;
    bool rerunGeneration_ = false;
    std::vector<core::Id> assetLoadQueue_;
    std::size_t assetLoadIndex_ = 0;
    bool disposed_ = false;
    bool updatingRuntime_ = false;
    bool trailingPassRequested_ = false;
    bool trailingPassNeedsFull_ = false;
    std::unique_ptr<utilities::ValueNotifier<int64_t>> bytesRead_;
    std::unique_ptr<utilities::ValueNotifier<int64_t>> bytesWritten_;
    std::unique_ptr<utilities::ChangeNotifier> journalChanged_;
    std::unique_ptr<utilities::ChangeNotifier> runtimeReloaded_;
    bool awaitingFirstPlayers_ = true;
    utilities::DebounceCallback updateCallback_;
    utilities::DebounceCallback coopCacheCallback_;
    std::vector<utilities::Subscription> subscriptions_;
    // Suspended generations and passes check it when they resume: the
    // document may be gone by then.
    std::shared_ptr<AliveToken> alive_ = std::make_shared<AliveToken>();
};

}  // namespace kavo::editor
