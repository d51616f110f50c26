// The native audio layer bound by name: sources, buffered decodes polled
// every 10 ms on the event loop, the engine and its sounds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kavo_native/audio/audio_contracts.hpp"
#include "kavo_native/ffi/native_function.hpp"

namespace kavo::native {

class AudioBindings {
public:
    explicit AudioBindings(SymbolSource& source);
    static AudioBindings& instance();

    using Handle = void*;
    NativeFunction<Handle(const uint8_t*, uint64_t)> loadAudioSource;
    NativeFunction<void(Handle)> deleteAudioSource;
    NativeFunction<Handle(Handle, uint32_t)> makeBufferedAudio;
    NativeFunction<int32_t(Handle)> bufferedDecodeStatus;
    NativeFunction<Handle(Handle)> takeBufferedAudio;
    NativeFunction<void(Handle)> deleteBufferedDecode;
    NativeFunction<uint64_t(Handle)> bufferedAudioDurationMicros;
    NativeFunction<void(Handle)> deleteBufferedAudio;
    NativeFunction<Handle(uint32_t, uint32_t)> initAudioDevice;
    NativeFunction<void(Handle)> audioEngineMonitorLevels;
    NativeFunction<uint64_t(Handle)> audioEngineTimeInFrames;
    NativeFunction<uint32_t(Handle)> audioEngineSampleRate;
    NativeFunction<Handle(Handle, Handle, uint64_t, uint64_t, uint64_t)> audioEnginePlay;
    NativeFunction<void(Handle)> audioEngineStop;
    NativeFunction<void(Handle)> deleteAudioEngine;
    NativeFunction<void(Handle, float)> audioSoundSetVolume;
    NativeFunction<bool(Handle)> audioSoundCompleted;
    NativeFunction<void(Handle, uint64_t)> audioSoundStop;
    NativeFunction<void(Handle)> deleteAudioSound;
};

// Runs `step` again every 10 ms until it answers false or `alive` expires.
using AudioPoller = std::function<void(std::weak_ptr<void> alive, std::function<bool()> step)>;
// The event loop's poller (a Qt timer).
AudioPoller eventLoopAudioPoller();

// The audio backend over the bindings. Every wrapper owns one native handle
// and releases it once.
class FFIAudioBackend : public AudioBackend {
public:
    explicit FFIAudioBackend(AudioBindings& bindings, AudioPoller poller = eventLoopAudioPoller());
    std::unique_ptr<AudioSource> loadAudioSource(std::span<const uint8_t> bytes) override;
    std::unique_ptr<AudioEngine> initAudioDevice(int channels, int sampleRate) override;

private:
    AudioBindings& bindings_;
    AudioPoller poller_;
};

}  // namespace kavo::native
