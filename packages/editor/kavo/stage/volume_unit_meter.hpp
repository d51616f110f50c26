#pragma once

namespace kavo::editor {

// What the meter reads of the audio engine binding: a channel's current level, 0 to 1.
class AudioLevelSource {
public:
    virtual ~AudioLevelSource() = default;
    virtual double level(int channel) = 0;
};

// The level of one audio channel as the level panel shows it: instant attack, a smooth
// decay and a peak that holds a moment before it falls with the level.
class VolumeUnitMeter {
public:
    static constexpr double decayRate = 20;
    static constexpr double peakHoldSeconds = 0.22;
    static constexpr double silence = 0.001;

    void advance(AudioLevelSource& engine, int channel, double dt);
    double level() const { return level_; }
    double peak() const { return peak_; }
    double peakHold() const { return peakHold_; }
    // The panel keeps asking for frames while this holds.
    bool isActive() const { return level_ > 0 || peak_ > 0; }

private:
    double level_ = 0;
    double peak_ = 0;
    double peakHold_ = 0;
};

}  // namespace kavo::editor
