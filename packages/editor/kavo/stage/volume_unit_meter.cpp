#include "editor/kavo/stage/volume_unit_meter.hpp"

#include <algorithm>

namespace kavo::editor {

void VolumeUnitMeter::advance(AudioLevelSource& engine, int channel, double dt) {
    const double input = engine.level(channel);
    if (input > level_) {
        level_ = input;
    } else {
        level_ += (input - level_) * std::min(decayRate * dt, 1.0);
        if (level_ < silence) level_ = 0;
    }
    if (input > peak_) {
        peak_ = input;
        peakHold_ = 0;
    } else {
        peakHold_ += dt;
        if (peakHold_ > peakHoldSeconds) peak_ = level_;
    }
}

}  // namespace kavo::editor
