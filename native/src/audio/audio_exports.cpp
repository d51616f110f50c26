// The audio exports: handles over the engine, no logic of their own.
#include <memory>
#include <vector>

#include "audio_engine.hpp"
#include "kavo_native/kavo_audio_abi.h"

namespace a = kavo::native::audio;

struct KavoAudioSource {
    std::vector<uint8_t> bytes;
};

struct KavoBufferedAudio {
    std::shared_ptr<const a::BufferedSamples> samples;
};

struct KavoBufferedDecode {
    std::atomic<int32_t> status{KAVO_AUDIO_DECODING};
    std::atomic<bool> cancelled{false};
    std::shared_ptr<a::BufferedSamples> result;
    std::thread thread;
};

struct KavoAudioEngine {
    std::unique_ptr<a::Engine> engine;
};

struct KavoAudioSound {
    std::shared_ptr<a::SoundState> state;
};

extern "C" {

KavoAudioSource* loadAudioSource(const uint8_t* bytes, uint64_t length) {
    if (bytes == nullptr || length == 0) return nullptr;
    std::span<const uint8_t> view(bytes, static_cast<std::size_t>(length));
    if (!a::probeSound(view)) return nullptr;
    return new KavoAudioSource{{view.begin(), view.end()}};
}

void deleteAudioSource(KavoAudioSource* source) { delete source; }

KavoBufferedDecode* makeBufferedAudio(KavoAudioSource* source, uint32_t sampleRate) {
    if (source == nullptr) return nullptr;
    auto* decode = new KavoBufferedDecode();
    // The thread decodes its own copy: the source may go first.
    decode->thread = std::thread([decode, bytes = source->bytes, sampleRate] {
        auto samples = a::decodeSound(bytes, sampleRate, decode->cancelled);
        decode->result = std::move(samples);
        decode->status = decode->result != nullptr ? KAVO_AUDIO_DECODED : KAVO_AUDIO_DECODE_FAILED;
    });
    return decode;
}

int32_t bufferedDecodeStatus(KavoBufferedDecode* decode) {
    return decode == nullptr ? KAVO_AUDIO_DECODE_FAILED : decode->status.load();
}

KavoBufferedAudio* takeBufferedAudio(KavoBufferedDecode* decode) {
    if (decode == nullptr || decode->status.load() != KAVO_AUDIO_DECODED || decode->result == nullptr) {
        return nullptr;
    }
    return new KavoBufferedAudio{std::move(decode->result)};
}

void deleteBufferedDecode(KavoBufferedDecode* decode) {
    if (decode == nullptr) return;
    decode->cancelled = true;
    if (decode->thread.joinable()) decode->thread.join();
    delete decode;
}

uint64_t bufferedAudioDurationMicros(KavoBufferedAudio* audio) {
    return audio == nullptr ? 0 : static_cast<uint64_t>(audio->samples->durationMicros());
}

void deleteBufferedAudio(KavoBufferedAudio* audio) { delete audio; }

KavoAudioEngine* initAudioDevice(uint32_t channels, uint32_t sampleRate) {
    auto engine = a::Engine::open(channels, sampleRate);
    return engine != nullptr ? new KavoAudioEngine{std::move(engine)} : nullptr;
}

void audioEngineMonitorLevels(KavoAudioEngine* engine) {
    if (engine != nullptr) engine->engine->monitorLevels();
}

float audioEngineLevel(KavoAudioEngine* engine) {
    return engine == nullptr ? 0.0f : engine->engine->level();
}

uint64_t audioEngineTimeInFrames(KavoAudioEngine* engine) {
    return engine == nullptr ? 0 : engine->engine->timeInFrames();
}

uint32_t audioEngineSampleRate(KavoAudioEngine* engine) {
    return engine == nullptr ? 0 : engine->engine->sampleRate();
}

KavoAudioSound* audioEnginePlay(KavoAudioEngine* engine, KavoBufferedAudio* audio, uint64_t startFrame,
                                uint64_t endFrame, uint64_t sourceStartFrame) {
    if (engine == nullptr || audio == nullptr) return nullptr;
    auto state = engine->engine->play(audio->samples, static_cast<int64_t>(startFrame),
                                      static_cast<int64_t>(endFrame),
                                      static_cast<int64_t>(sourceStartFrame));
    return new KavoAudioSound{std::move(state)};
}

void audioEngineStop(KavoAudioEngine* engine) {
    if (engine != nullptr) engine->engine->stopAll();
}

void deleteAudioEngine(KavoAudioEngine* engine) { delete engine; }

void audioSoundSetVolume(KavoAudioSound* sound, float volume) {
    if (sound != nullptr) sound->state->volume = volume;
}

bool audioSoundCompleted(KavoAudioSound* sound) {
    return sound == nullptr || sound->state->completed.load();
}

void audioSoundStop(KavoAudioSound* sound, uint64_t fadeFrames) {
    if (sound == nullptr) return;
    sound->state->fadeTotal = static_cast<int64_t>(fadeFrames);
    sound->state->fadeLeft = static_cast<int64_t>(fadeFrames);
    if (fadeFrames == 0) sound->state->completed = true;
}

void deleteAudioSound(KavoAudioSound* sound) { delete sound; }

}  // extern "C"
