#include "editor/kavo/brush/lift_hold.hpp"

#include <algorithm>
#include <optional>

#include "editor/kavo/brush/brush_envelope.hpp"
#include "editor/kavo/brush/brush_math.hpp"

namespace kavo::editor {

void LiftHold::record(const Vec2D& raw, bool live, std::size_t sampleIndex, double rawPressure,
                      double alpha, double filteredPressure) {
    positions_.push_back(raw);
    rawPressures_.push_back(rawPressure);
    alphas_.push_back(alpha);
    filteredPressures_.push_back(filteredPressure);
    sampleIndices_.push_back(sampleIndex);
    liveFlags_.push_back(live);
    if (live) anyLive_ = true;
}

void LiftHold::clear() {
    positions_.clear();
    rawPressures_.clear();
    alphas_.clear();
    filteredPressures_.clear();
    sampleIndices_.clear();
    liveFlags_.clear();
    anyLive_ = false;
}

void LiftHold::apply(std::vector<BrushSample>& samples, double size, double deadBand) const {
    // Representatives of the live records: per cluster of records within the
    // dead band of its first one, its first, its peak and its last record.
    std::vector<std::size_t> reps;
    struct Cluster {
        std::size_t first, peak, last;
    };
    std::optional<Cluster> open;
    const auto closeCluster = [&] {
        if (!open) return;
        reps.push_back(open->first);
        if (open->peak != open->first && open->peak != open->last) reps.push_back(open->peak);
        if (open->last != open->first) reps.push_back(open->last);
    };
    for (std::size_t k = 0; k < positions_.size(); ++k) {
        if (!liveFlags_[k]) continue;
        if (!open || brush_math::dist(positions_[k], positions_[open->first]) >= deadBand) {
            closeCluster();
            open = Cluster{k, k, k};
            continue;
        }
        open->last = k;
        if (rawPressures_[k] >= rawPressures_[open->peak]) open->peak = k;
    }
    closeCluster();
    if (reps.size() < 3) return;

    std::vector<BrushSample> repSamples;
    repSamples.reserve(reps.size());
    for (std::size_t k : reps) repSamples.push_back({positions_[k], rawPressures_[k]});
    const std::vector<BrushSample> looked = BrushEnvelope::lookBackEndpointFilter(repSamples, size);
    std::size_t i = 0;
    while (i < reps.size() && looked[i].pressure == repSamples[i].pressure) ++i;
    if (i == reps.size()) return;
    const std::size_t g = i == 0 ? reps[0] : reps[i - 1] + 1;
    const double h = looked.back().pressure;
    double p = filteredPressures_[g];
    for (std::size_t k = g; k < positions_.size(); ++k) {
        const double raw = std::max(rawPressures_[k], h);
        p = p + (raw - p) * alphas_[k];
        if (sampleIndices_[k] < samples.size()) samples[sampleIndices_[k]].pressure = p;
    }
}

std::vector<BrushSample> LiftHold::held(const std::vector<BrushSample>& samples, double size,
                                        double deadBand) const {
    std::vector<BrushSample> copy = samples;
    apply(copy, size, deadBand);
    return copy;
}

}  // namespace kavo::editor
