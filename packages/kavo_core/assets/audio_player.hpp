// Plays audio assets and clips through the native audio engine and reports
// the position and progress of the sound started last.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/assets/audio_backend.hpp"
#include "utilities/observable/value_notifier.hpp"

class QTimer;

namespace kavo::model {

class AudioAsset;
class FileAsset;

// UI thread only. Owns its engine and the sounds it started; the engine
// plays on its own thread and the player only reads its frame clock.
class AudioPlayer {
public:
    explicit AudioPlayer(std::unique_ptr<AudioEngine> engine);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Null when no audio device (or no audio backend) is there.
    static std::unique_ptr<AudioPlayer> make();
    // Publishes the given player (or a new one) as latest; the caller owns a
    // new one through `made`.
    static AudioPlayer* makeLatest(AudioPlayer* player, std::unique_ptr<AudioPlayer>* made = nullptr);
    static utilities::ValueNotifier<AudioPlayer*>& latest();

    // Nothing while the asset has no buffered source yet.
    void play(AudioAsset& asset, int64_t startMicros = 0, std::optional<int64_t> endMicros = std::nullopt);
    // A negative start reads as the source's start, a negative end as its end.
    void playBuffered(BufferedAudioSource& source, int64_t startMicros,
                      std::optional<int64_t> endMicros = std::nullopt, double volume = 1.0);
    // Audio assets and clips with an asset; false for anything else.
    bool playExportAudio(FileAsset& asset);
    void stop();
    void dispose();

    // One turn of the update timer.
    void tick();
    bool isTimerRunning() const { return timer_ != nullptr; }

    utilities::ValueNotifier<int64_t>& position() { return position_; }
    utilities::ValueNotifier<double>& progress() { return progress_; }
    utilities::ValueNotifier<bool>& isPlaying() { return isPlaying_; }
    double engineTimeInSeconds() const;
    std::size_t soundCount() const { return sounds_.size(); }
    bool hasEngine() const { return engine_ != nullptr; }

private:
    std::unique_ptr<AudioEngine> engine_;
    std::vector<std::unique_ptr<AudioSound>> sounds_;
    utilities::ValueNotifier<int64_t> position_{0};
    utilities::ValueNotifier<double> progress_{0};
    utilities::ValueNotifier<bool> isPlaying_{false};
    int64_t frameOrigin_ = 0;
    int64_t sourceDuration_ = 0;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace kavo::model
