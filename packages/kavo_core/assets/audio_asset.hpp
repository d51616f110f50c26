// Sound files of the document and named time ranges of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavo_core/assets/audio_backend.hpp"
#include "kavo_core/assets/export_audio.hpp"
#include "kavo_core/generated/audio_asset_base.hpp"
#include "kavo_core/generated/audio_asset_clip_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class AudioAssetClip;

// UI thread only. Owns its streaming and buffered sources and releases them
// when replaced or when the asset leaves the document.
class AudioAsset : public AudioAssetBase {
public:
    AudioAsset();
    ~AudioAsset() override;

    bool decode(std::span<const uint8_t> bytes) override;
    const std::optional<std::vector<uint8_t>>& audioBytes() const { return audioBytes_; }
    void setAudioBytes(std::vector<uint8_t> bytes);

    AudioSource* streamingSource() const { return streamingSource_.get(); }
    BufferedAudioSource* bufferedSource() const { return bufferedSource_.get(); }
    // Fires when either source changes.
    utilities::ChangeNotifier& sourcesNotifier() { return sourcesNotifier_; }

    AudioContainerFormat containerFormat() const;
    void setContainerFormat(AudioContainerFormat format) { setFormatValue(static_cast<int64_t>(format)); }
    int64_t durationMicros() const { return secondsToMicros(durationSeconds()); }

    bool isAnalyzed() const override { return sampleRate() != 0; }
    bool canDraw() const override { return sampleRate() != 0 && audioBytes_.has_value(); }
    void updateState() override;
    void updateParsedAttributes(const AssetAttributes& attributes) override;
    std::optional<AudioContainerFormat> sourceFormat() const override { return containerFormat(); }

    // A new clip of this asset, not yet in any document.
    std::shared_ptr<AudioAssetClip> getClip(const std::string& name, double startSeconds,
                                            double endSeconds) const;
    std::string clipName() const { return name() + " clip"; }
    const std::vector<AudioAssetClip*>& clips() const { return clips_; }
    void addClip(AudioAssetClip& clip);
    void removeClip(const AudioAssetClip& clip);

    void onRemoved() override;

private:
    void releaseSources();

    std::optional<std::vector<uint8_t>> audioBytes_;
    std::unique_ptr<AudioSource> streamingSource_;
    std::unique_ptr<BufferedAudioSource> bufferedSource_;
    utilities::ChangeNotifier sourcesNotifier_;
    std::vector<AudioAssetClip*> clips_;
    uint64_t sourceGeneration_ = 0;
};

// A time range of an audio asset, exported and played as a sound of its own.
class AudioAssetClip : public AudioAssetClipBase {
public:
    // Always throws: a clip has no file of its own.
    bool decode(std::span<const uint8_t> bytes) override;
    AudioAsset* audioAsset() const;
    std::shared_ptr<FileAsset> exportProxy() const override;
    // None when the stored time is not finite or negative: the player then
    // reads it as the source's start or end.
    std::optional<int64_t> audioPlayStartTime() const { return clipTimeMicros(startSeconds()); }
    std::optional<int64_t> audioPlayEndTime() const { return clipTimeMicros(endSeconds()); }
    std::optional<AudioContainerFormat> sourceFormat() const override;

    void onAddedDirty() override;
    bool validate() override;
    void onRemoved() override;

private:
    std::weak_ptr<core::Core> audioAsset_;
};

}  // namespace kavo::model
