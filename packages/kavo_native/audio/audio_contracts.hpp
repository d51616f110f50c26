// The audio contracts of the native layer: sources, sounds and the engine
// that mixes them. The bindings implement them; tests use fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace kavo::native {

// All samples decoded in memory.
class BufferedAudioSource {
public:
    virtual ~BufferedAudioSource() = default;
    virtual int64_t durationMicros() const = 0;
};

// A source decoded as it plays.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Decodes everything at the sample rate; `done` runs later on the event
    // loop with the result, or null when the bytes could not be decoded.
    // Dropping the source before then cancels it.
    virtual void makeBuffered(int sampleRate,
                              std::function<void(std::unique_ptr<BufferedAudioSource>)> done) = 0;
};

class AudioSound {
public:
    virtual ~AudioSound() = default;
    virtual void setVolume(double volume) = 0;
    virtual bool completed() const = 0;
    virtual void stop(int64_t fadeFrames) = 0;
};

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    virtual void monitorLevels() = 0;
    virtual int64_t timeInFrames() const = 0;
    virtual int sampleRate() const = 0;
    // endFrame 0 plays to the end of the source.
    virtual std::unique_ptr<AudioSound> play(BufferedAudioSource& source, int64_t startFrame,
                                             int64_t endFrame, int64_t sourceStartFrame) = 0;
    virtual void stop() = 0;
    virtual void dispose() = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Null when the bytes are no sound.
    virtual std::unique_ptr<AudioSource> loadAudioSource(std::span<const uint8_t> bytes) = 0;
    // Null when no device can be opened.
    virtual std::unique_ptr<AudioEngine> initAudioDevice(int channels, int sampleRate) = 0;
};

}  // namespace kavo::native
