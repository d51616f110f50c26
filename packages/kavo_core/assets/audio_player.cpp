#include "kavo_core/assets/audio_player.hpp"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "kavo_core/assets/audio_asset.hpp"
#include "kavo_core/assets/audio_backend.hpp"

namespace kavo::model {

AudioPlayer::AudioPlayer(std::unique_ptr<AudioEngine> engine) : engine_(std::move(engine)) {
    latest().setValue(this);
}

AudioPlayer::~AudioPlayer() {
    dispose();
    if (latest().value() == this) latest().setValue(nullptr);
}

utilities::ValueNotifier<AudioPlayer*>& AudioPlayer::latest() {
    static utilities::ValueNotifier<AudioPlayer*> shared{nullptr};
    return shared;
}

std::unique_ptr<AudioPlayer> AudioPlayer::make() {
    auto* backend = audioBackend();
    auto engine = backend != nullptr ? backend->initAudioDevice(2, 44100) : nullptr;
    if (engine == nullptr) return nullptr;
    engine->monitorLevels();
    return std::make_unique<AudioPlayer>(std::move(engine));
}

AudioPlayer* AudioPlayer::makeLatest(AudioPlayer* player, std::unique_ptr<AudioPlayer>* made) {
    if (player == nullptr) {
        auto fresh = make();
        player = fresh.get();
        if (made != nullptr) *made = std::move(fresh);
    }
    latest().setValue(player);
    return player;
}

void AudioPlayer::play(AudioAsset& asset, int64_t startMicros, std::optional<int64_t> endMicros) {
    if (auto* source = asset.bufferedSource()) {
        playBuffered(*source, startMicros, endMicros, asset.volume());
    }
}

void AudioPlayer::playBuffered(BufferedAudioSource& source, int64_t startMicros,
                               std::optional<int64_t> endMicros, double volume) {
    if (engine_ == nullptr) return;
    // Clip times come from files and peers: out of range they read as the
    // source's own start or end.
    startMicros = std::max<int64_t>(startMicros, 0);
    if (endMicros && *endMicros < 0) endMicros.reset();
    const int64_t duration = source.durationMicros();
    if (startMicros > duration) return;
    const int64_t now = engine_->timeInFrames();
    isPlaying_.setValue(true);
    const double rate = engine_->sampleRate();
    const int64_t endFrame =
        endMicros ? std::llround(static_cast<double>(now) +
                                 static_cast<double>(*endMicros - startMicros) * 0.000001 * rate)
                  : 0;
    const int64_t sourceStartFrame = std::llround(static_cast<double>(startMicros) * 0.000001 * rate);
    auto sound = engine_->play(source, now, endFrame, sourceStartFrame);
    if (sound == nullptr) return;
    if (volume != 1.0) sound->setVolume(volume);
    sounds_.push_back(std::move(sound));
    sourceDuration_ = duration;
    frameOrigin_ = now - sourceStartFrame;
    if (timer_ == nullptr) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(0);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { tick(); });
        timer_->start();
    }
}

bool AudioPlayer::playExportAudio(FileAsset& asset) {
    if (auto* audio = dynamic_cast<AudioAsset*>(&asset)) {
        play(*audio);
        return true;
    }
    auto* clip = dynamic_cast<AudioAssetClip*>(&asset);
    if (clip == nullptr || clip->audioAsset() == nullptr) return false;
    play(*clip->audioAsset(), clip->audioPlayStartTime().value_or(0), clip->audioPlayEndTime());
    return true;
}

void AudioPlayer::tick() {
    if (engine_ == nullptr) return;
    const double rate = engine_->sampleRate();
    const double elapsed = static_cast<double>(engine_->timeInFrames() - frameOrigin_);
    const int64_t position = rate > 0 ? static_cast<int64_t>(std::floor(elapsed / rate / 0.000001)) : 0;
    position_.setValue(position);
    progress_.setValue(sourceDuration_ == 0
                           ? 0.0
                           : std::clamp(static_cast<double>(position) /
                                            static_cast<double>(sourceDuration_),
                                        0.0, 1.0));
    std::erase_if(sounds_, [](const std::unique_ptr<AudioSound>& sound) { return sound->completed(); });
    if (sounds_.empty()) stop();
}

void AudioPlayer::stop() {
    isPlaying_.setValue(false);
    timer_.reset();
    position_.setValue(0);
    progress_.setValue(0);
    for (auto& sound : sounds_) sound->stop(0);
    sounds_.clear();
    if (engine_ != nullptr) engine_->stop();
}

void AudioPlayer::dispose() {
    if (engine_ == nullptr) return;
    stop();
    engine_->dispose();
    engine_.reset();
    if (latest().value() == this) latest().setValue(nullptr);
}

double AudioPlayer::engineTimeInSeconds() const {
    if (engine_ == nullptr || engine_->sampleRate() <= 0) return 0;
    return static_cast<double>(engine_->timeInFrames()) / engine_->sampleRate();
}

}  // namespace kavo::model
