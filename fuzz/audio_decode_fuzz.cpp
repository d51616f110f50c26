// Audio bytes from documents: opening and fully decoding them (WAV, FLAC,
// MP3) must never crash; the sample limit is lowered so that the fuzzer's
// memory limit is not what ends a run.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/audio_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (!kavo::native::audio::probeSound(bytes)) return 0;
    const std::atomic<bool> cancelled{false};
    (void)kavo::native::audio::decodeSound(bytes, 44100, cancelled, int64_t{1} << 22);
    return 0;
}
