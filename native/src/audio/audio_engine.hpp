// The audio engine behind the audio exports: libsndfile decodes, SDL2 plays.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace kavo::native::audio {

// Stereo float samples at one rate.
struct BufferedSamples {
    std::vector<float> stereo;
    uint32_t sampleRate = 0;
    int64_t frames() const { return static_cast<int64_t>(stereo.size() / 2); }
    int64_t durationMicros() const;
};

// About 1 GiB of float samples: more than hours of stereo sound. A file
// claiming more fails its decode instead of exhausting memory.
inline constexpr int64_t maxBufferedSamples = (int64_t{1} << 30) / int64_t{sizeof(float)};

// Whether bytes open as a sound; the bytes are kept for decoding.
bool probeSound(std::span<const uint8_t> bytes);
// Every sample of the bytes as stereo at the rate; null when undecodable,
// over the sample limit, or cancelled.
std::shared_ptr<BufferedSamples> decodeSound(std::span<const uint8_t> bytes, uint32_t sampleRate,
                                             const std::atomic<bool>& cancelled,
                                             int64_t maxSamples = maxBufferedSamples);

struct SoundState {
    std::shared_ptr<const BufferedSamples> samples;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    int64_t sourceStartFrame = 0;
    std::atomic<float> volume{1.0f};
    std::atomic<bool> completed{false};
    // Frames of fade left once stopped; -1 while playing.
    std::atomic<int64_t> fadeLeft{-1};
    std::atomic<int64_t> fadeTotal{0};
};

// Owns the device; the callback mixes on SDL's audio thread.
class Engine {
public:
    static std::unique_ptr<Engine> open(uint32_t channels, uint32_t sampleRate);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    uint32_t sampleRate() const { return sampleRate_; }
    uint64_t timeInFrames() const { return frames_.load(); }
    void monitorLevels() { monitor_ = true; }
    float level() const { return level_.load(); }
    std::shared_ptr<SoundState> play(std::shared_ptr<const BufferedSamples> samples, int64_t startFrame,
                                     int64_t endFrame, int64_t sourceStartFrame);
    void stopAll();
    // Mixes the next `frames` stereo frames into `out` (the device callback).
    void mix(float* out, int frames);

private:
    Engine() = default;
    uint32_t device_ = 0;
    uint32_t sampleRate_ = 0;
    std::atomic<uint64_t> frames_{0};
    std::atomic<bool> monitor_{false};
    std::atomic<float> level_{0};
    std::mutex mutex_;
    std::vector<std::shared_ptr<SoundState>> sounds_;
};

}  // namespace kavo::native::audio
