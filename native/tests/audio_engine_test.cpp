#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kavo_native/kavo_audio_abi.h"

namespace {

// Bytes of a sound written by libsndfile into memory.
struct MemoryOut {
    std::vector<uint8_t> bytes;
    sf_count_t pos = 0;
};

std::vector<uint8_t> encodeSound(int format, int channels, int rate, int frames) {
    MemoryOut out;
    SF_VIRTUAL_IO io{
        [](void* u) { return static_cast<sf_count_t>(static_cast<MemoryOut*>(u)->bytes.size()); },
        [](sf_count_t offset, int whence, void* u) {
            auto* m = static_cast<MemoryOut*>(u);
            sf_count_t to = whence == SEEK_SET ? offset
                            : whence == SEEK_CUR ? m->pos + offset
                                                 : static_cast<sf_count_t>(m->bytes.size()) + offset;
            m->pos = to;
            return to;
        },
        [](void* ptr, sf_count_t count, void* u) {
            auto* m = static_cast<MemoryOut*>(u);
            const sf_count_t n = std::max<sf_count_t>(
                0, std::min<sf_count_t>(count, static_cast<sf_count_t>(m->bytes.size()) - m->pos));
            std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
            m->pos += n;
            return n;
        },
        [](const void* ptr, sf_count_t count, void* u) {
            auto* m = static_cast<MemoryOut*>(u);
            const auto end = static_cast<std::size_t>(m->pos + count);
            if (m->bytes.size() < end) m->bytes.resize(end);
            std::memcpy(m->bytes.data() + m->pos, ptr, static_cast<std::size_t>(count));
            m->pos += count;
            return count;
        },
        [](void* u) { return static_cast<MemoryOut*>(u)->pos; }};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return out.bytes;
}

// Polls like the binding does, with a bound.
int32_t waitForDecode(KavoBufferedDecode* decode) {
    for (int i = 0; i < 1000 && bufferedDecodeStatus(decode) == KAVO_AUDIO_DECODING; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return bufferedDecodeStatus(decode);
}

TEST(AudioEngine, SoundsDecodeToStereoAtTheAskedRate) {
    struct Case {
        const char* label;
        int format;
        int channels;
        int rate;
        int frames;
        uint64_t micros;
    };
    const Case cases[] = {
        {"wav mono 22050", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 22050, 1000000},
        {"flac stereo 44100", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 4410, 100000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        const auto bytes = encodeSound(row.format, row.channels, row.rate, row.frames);
        KavoAudioSource* source = loadAudioSource(bytes.data(), bytes.size());
        ASSERT_NE(source, nullptr);
        KavoBufferedDecode* decode = makeBufferedAudio(source, 44100);
        deleteAudioSource(source);  // the decode keeps its own bytes
        ASSERT_EQ(waitForDecode(decode), KAVO_AUDIO_DECODED);
        KavoBufferedAudio* audio = takeBufferedAudio(decode);
        ASSERT_NE(audio, nullptr);
        EXPECT_NEAR(static_cast<double>(bufferedAudioDurationMicros(audio)), row.micros, 50);
        EXPECT_EQ(takeBufferedAudio(decode), nullptr) << "taken once";
        deleteBufferedDecode(decode);
        deleteBufferedAudio(audio);
    }
}

// A small FLAC whose stream header claims about 430 hours: the decode fails
// instead of reserving terabytes.
TEST(AudioEngine, ASoundClaimingHoursFailsItsDecode) {
    auto bytes = encodeSound(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 4410);
    ASSERT_EQ(std::memcmp(bytes.data(), "fLaC", 4), 0);
    // Stream info: the low 36 bits of the big-endian word at byte 18.
    bytes[21] |= 0x0f;
    for (int i = 22; i < 26; ++i) bytes[static_cast<std::size_t>(i)] = 0xff;
    KavoAudioSource* source = loadAudioSource(bytes.data(), bytes.size());
    ASSERT_NE(source, nullptr);
    KavoBufferedDecode* decode = makeBufferedAudio(source, 44100);
    EXPECT_EQ(waitForDecode(decode), KAVO_AUDIO_DECODE_FAILED);
    EXPECT_EQ(takeBufferedAudio(decode), nullptr);
    deleteBufferedDecode(decode);
    deleteAudioSource(source);
}

TEST(AudioEngine, BytesThatAreNoSoundMakeNoSource) {
    const uint8_t junk[] = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 5};
    EXPECT_EQ(loadAudioSource(junk, sizeof junk), nullptr);
    EXPECT_EQ(loadAudioSource(nullptr, 0), nullptr);
    EXPECT_EQ(bufferedDecodeStatus(nullptr), KAVO_AUDIO_DECODE_FAILED);
    EXPECT_TRUE(audioSoundCompleted(nullptr));
}

// End to end on SDL's dummy output: the clock runs and a short sound ends.
TEST(AudioEngine, ASoundPlaysToItsEndOnTheDummyDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    KavoAudioEngine* engine = initAudioDevice(2, 44100);
    ASSERT_NE(engine, nullptr);
    audioEngineMonitorLevels(engine);
    const auto bytes = encodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 2205);
    KavoAudioSource* source = loadAudioSource(bytes.data(), bytes.size());
    KavoBufferedDecode* decode = makeBufferedAudio(source, 44100);
    ASSERT_EQ(waitForDecode(decode), KAVO_AUDIO_DECODED);
    KavoBufferedAudio* audio = takeBufferedAudio(decode);
    const uint64_t now = audioEngineTimeInFrames(engine);
    KavoAudioSound* sound = audioEnginePlay(engine, audio, now, 0, 0);
    audioSoundSetVolume(sound, 0.5f);
    deleteBufferedAudio(audio);  // the sound keeps the samples alive
    for (int i = 0; i < 300 && !audioSoundCompleted(sound); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(audioSoundCompleted(sound));
    EXPECT_GT(audioEngineTimeInFrames(engine), now + 2205);
    EXPECT_EQ(audioEngineSampleRate(engine), 44100u);

    KavoAudioSound* stopped = audioEnginePlay(engine, nullptr, 0, 0, 0);
    EXPECT_EQ(stopped, nullptr);
    deleteAudioSound(sound);
    audioEngineStop(engine);
    deleteAudioEngine(engine);
    deleteBufferedDecode(decode);
    deleteAudioSource(source);
}

}  // namespace
