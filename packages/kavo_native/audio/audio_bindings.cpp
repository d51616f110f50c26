#include "kavo_native/audio/audio_bindings.hpp"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/kavo_audio_abi.h"

namespace kavo::native {

namespace {

class FFIBufferedAudioSource final : public BufferedAudioSource {
public:
    FFIBufferedAudioSource(AudioBindings& bindings, void* handle) : bindings_(bindings), handle_(handle) {}
    ~FFIBufferedAudioSource() override { bindings_.deleteBufferedAudio(handle_); }
    FFIBufferedAudioSource(const FFIBufferedAudioSource&) = delete;
    FFIBufferedAudioSource& operator=(const FFIBufferedAudioSource&) = delete;
    int64_t durationMicros() const override {
        return static_cast<int64_t>(bindings_.bufferedAudioDurationMicros(handle_));
    }
    void* handle() const { return handle_; }

private:
    AudioBindings& bindings_;
    void* handle_;
};

// A running decode, released once: when it ends or when its source goes.
class FFIBufferedDecode {
public:
    FFIBufferedDecode(AudioBindings& bindings, void* handle) : bindings_(bindings), handle_(handle) {}
    ~FFIBufferedDecode() { bindings_.deleteBufferedDecode(handle_); }
    FFIBufferedDecode(const FFIBufferedDecode&) = delete;
    FFIBufferedDecode& operator=(const FFIBufferedDecode&) = delete;
    void* handle() const { return handle_; }

private:
    AudioBindings& bindings_;
    void* handle_;
};

class FFIAudioSource final : public AudioSource {
public:
    FFIAudioSource(AudioBindings& bindings, AudioPoller poller, void* handle)
        : bindings_(bindings), poller_(std::move(poller)), handle_(handle) {}
    ~FFIAudioSource() override { bindings_.deleteAudioSource(handle_); }
    FFIAudioSource(const FFIAudioSource&) = delete;
    FFIAudioSource& operator=(const FFIAudioSource&) = delete;

    void makeBuffered(int sampleRate,
                      std::function<void(std::unique_ptr<BufferedAudioSource>)> done) override {
        void* started = bindings_.makeBufferedAudio(handle_, static_cast<uint32_t>(sampleRate));
        if (started == nullptr) {
            done(nullptr);
            return;
        }
        // Held by this source: dropping the source cancels the decode, and the
        // poll step then finds it gone.
        auto decode = std::make_shared<FFIBufferedDecode>(bindings_, started);
        decodes_.push_back(decode);
        std::weak_ptr<FFIBufferedDecode> weak = decode;
        AudioBindings& bindings = bindings_;
        poller_(decode, [weak, &bindings, done = std::move(done)]() {
            auto held = weak.lock();
            if (held == nullptr) return false;
            const int32_t status = bindings.bufferedDecodeStatus(held->handle());
            if (status == KAVO_AUDIO_DECODING) return true;
            // Decoded or failed: either way the polling ends here.
            void* audio = status == KAVO_AUDIO_DECODED ? bindings.takeBufferedAudio(held->handle()) : nullptr;
            done(audio != nullptr ? std::make_unique<FFIBufferedAudioSource>(bindings, audio) : nullptr);
            return false;
        });
    }

private:
    AudioBindings& bindings_;
    AudioPoller poller_;
    void* handle_;
    std::vector<std::shared_ptr<FFIBufferedDecode>> decodes_;
};

class FFIAudioSound final : public AudioSound {
public:
    FFIAudioSound(AudioBindings& bindings, void* handle) : bindings_(bindings), handle_(handle) {}
    ~FFIAudioSound() override { bindings_.deleteAudioSound(handle_); }
    FFIAudioSound(const FFIAudioSound&) = delete;
    FFIAudioSound& operator=(const FFIAudioSound&) = delete;
    void setVolume(double volume) override { bindings_.audioSoundSetVolume(handle_, static_cast<float>(volume)); }
    bool completed() const override { return bindings_.audioSoundCompleted(handle_); }
    void stop(int64_t fadeFrames) override {
        bindings_.audioSoundStop(handle_, static_cast<uint64_t>(std::max<int64_t>(fadeFrames, 0)));
    }

private:
    AudioBindings& bindings_;
    void* handle_;
};

class FFIAudioEngine final : public AudioEngine {
public:
    FFIAudioEngine(AudioBindings& bindings, void* handle) : bindings_(bindings), handle_(handle) {}
    ~FFIAudioEngine() override { dispose(); }
    FFIAudioEngine(const FFIAudioEngine&) = delete;
    FFIAudioEngine& operator=(const FFIAudioEngine&) = delete;

    void monitorLevels() override { bindings_.audioEngineMonitorLevels(handle_); }
    int64_t timeInFrames() const override {
        return handle_ == nullptr ? 0 : static_cast<int64_t>(bindings_.audioEngineTimeInFrames(handle_));
    }
    int sampleRate() const override {
        return handle_ == nullptr ? 0 : static_cast<int>(bindings_.audioEngineSampleRate(handle_));
    }
    std::unique_ptr<AudioSound> play(BufferedAudioSource& source, int64_t startFrame, int64_t endFrame,
                                     int64_t sourceStartFrame) override {
        auto* buffered = dynamic_cast<FFIBufferedAudioSource*>(&source);
        if (handle_ == nullptr || buffered == nullptr) return nullptr;
        void* sound = bindings_.audioEnginePlay(handle_, buffered->handle(),
                                                static_cast<uint64_t>(std::max<int64_t>(startFrame, 0)),
                                                static_cast<uint64_t>(std::max<int64_t>(endFrame, 0)),
                                                static_cast<uint64_t>(std::max<int64_t>(sourceStartFrame, 0)));
        return sound != nullptr ? std::make_unique<FFIAudioSound>(bindings_, sound) : nullptr;
    }
    void stop() override {
        if (handle_ != nullptr) bindings_.audioEngineStop(handle_);
    }
    void dispose() override {
        if (handle_ == nullptr) return;
        bindings_.deleteAudioEngine(handle_);
        handle_ = nullptr;
    }

private:
    AudioBindings& bindings_;
    void* handle_;
};

}  // namespace

AudioBindings::AudioBindings(SymbolSource& s)
    : loadAudioSource(s, "loadAudioSource"),
      deleteAudioSource(s, "deleteAudioSource"),
      makeBufferedAudio(s, "makeBufferedAudio"),
      bufferedDecodeStatus(s, "bufferedDecodeStatus"),
      takeBufferedAudio(s, "takeBufferedAudio"),
      deleteBufferedDecode(s, "deleteBufferedDecode"),
      bufferedAudioDurationMicros(s, "bufferedAudioDurationMicros"),
      deleteBufferedAudio(s, "deleteBufferedAudio"),
      initAudioDevice(s, "initAudioDevice"),
      audioEngineMonitorLevels(s, "audioEngineMonitorLevels"),
      audioEngineTimeInFrames(s, "audioEngineTimeInFrames"),
      audioEngineSampleRate(s, "audioEngineSampleRate"),
      audioEnginePlay(s, "audioEnginePlay"),
      audioEngineStop(s, "audioEngineStop"),
      deleteAudioEngine(s, "deleteAudioEngine"),
      audioSoundSetVolume(s, "audioSoundSetVolume"),
      audioSoundCompleted(s, "audioSoundCompleted"),
      audioSoundStop(s, "audioSoundStop"),
      deleteAudioSound(s, "deleteAudioSound") {}

AudioBindings& AudioBindings::instance() {
    static AudioBindings bindings(DynamicLibraryHelper::open());
    return bindings;
}

AudioPoller eventLoopAudioPoller() {
    return [](std::weak_ptr<void> alive, std::function<bool()> step) {
        auto* timer = new QTimer();
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, alive = std::move(alive), step = std::move(step)] {
            if (alive.expired() || !step()) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start();
    };
}

FFIAudioBackend::FFIAudioBackend(AudioBindings& bindings, AudioPoller poller)
    : bindings_(bindings), poller_(std::move(poller)) {}

std::unique_ptr<AudioSource> FFIAudioBackend::loadAudioSource(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    void* handle = bindings_.loadAudioSource(bytes.data(), bytes.size());
    return handle != nullptr ? std::make_unique<FFIAudioSource>(bindings_, poller_, handle) : nullptr;
}

std::unique_ptr<AudioEngine> FFIAudioBackend::initAudioDevice(int channels, int sampleRate) {
    void* handle = bindings_.initAudioDevice(static_cast<uint32_t>(channels), static_cast<uint32_t>(sampleRate));
    return handle != nullptr ? std::make_unique<FFIAudioEngine>(bindings_, handle) : nullptr;
}

}  // namespace kavo::native
