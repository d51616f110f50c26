#pragma once

#include <cstddef>
#include <vector>

#include "editor/kavo/brush/brush_spine_io.hpp"

namespace kavo::editor {

// Holds the pressure at the end of a stylus stroke: a pen that lifts reports
// a quick fall of pressure over its last samples, which would end every
// stroke in a thin tail. Records every live sample with its filter state and,
// at pen-up, replays the pressure filter over the end with the fall removed.
class LiftHold {
public:
    void record(const Vec2D& raw, bool live, std::size_t sampleIndex, double rawPressure,
                double alpha, double filteredPressure);
    void clear();
    void apply(std::vector<BrushSample>& samples, double size, double deadBand) const;
    std::vector<BrushSample> held(const std::vector<BrushSample>& samples, double size,
                                  double deadBand) const;
    bool anyLive() const { return anyLive_; }
    std::size_t size() const { return positions_.size(); }

private:
    std::vector<Vec2D> positions_;
    std::vector<double> rawPressures_;
    std::vector<double> alphas_;
    std::vector<double> filteredPressures_;
    std::vector<std::size_t> sampleIndices_;
    std::vector<bool> liveFlags_;
    bool anyLive_ = false;
};

}  // namespace kavo::editor
