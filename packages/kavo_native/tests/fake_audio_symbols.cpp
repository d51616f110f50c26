// One recording function per native symbol of the audio bindings.
#include "fake_symbol_source.hpp"

namespace kavo::native::testing {

void FakeSymbolSource::addAudioSymbols() {
    using N = NativeHandle;
    add<"loadAudioSource", N(const uint8_t*, uint64_t)>();
    add<"deleteAudioSource", void(N)>();
    add<"makeBufferedAudio", N(N, uint32_t)>();
    add<"bufferedDecodeStatus", int32_t(N)>();
    add<"takeBufferedAudio", N(N)>();
    add<"deleteBufferedDecode", void(N)>();
    add<"bufferedAudioDurationMicros", uint64_t(N)>();
    add<"deleteBufferedAudio", void(N)>();
    add<"initAudioDevice", N(uint32_t, uint32_t)>();
    add<"audioEngineMonitorLevels", void(N)>();
    add<"audioEngineTimeInFrames", uint64_t(N)>();
    add<"audioEngineSampleRate", uint32_t(N)>();
    add<"audioEnginePlay", N(N, N, uint64_t, uint64_t, uint64_t)>();
    add<"audioEngineStop", void(N)>();
    add<"deleteAudioEngine", void(N)>();
    add<"audioSoundSetVolume", void(N, float)>();
    add<"audioSoundCompleted", bool(N)>();
    add<"audioSoundStop", void(N, uint64_t)>();
    add<"deleteAudioSound", void(N)>();
}

}  // namespace kavo::native::testing
