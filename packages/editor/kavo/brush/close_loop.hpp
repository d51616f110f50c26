#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "editor/kavo/brush/brush_spine_io.hpp"

namespace kavo::editor {

// Turns the samples of a stroke that should close into a closed loop: the
// head the pen went past is cut away and the end joins the cut with a smooth
// bridge, or, when directions disagree or the overlap is large, is welded
// onto the start. Returns the input when the stroke is too short to close.
std::vector<BrushSample> closeLoop(const std::vector<BrushSample>& samples, double tailMinimum,
                                   double snapRadius);

struct HeadHit {
    double arc;
    double distance;
};

// Distance from a point to the first stretch (the head) of a stroke.
struct HeadProbe {
    std::vector<BrushSample> samples;
    std::vector<double> arcs;
    double reach = 0;

    // Cumulative arc lengths; stops just past the first sample beyond upTo.
    static std::vector<double> arcLengths(const std::vector<BrushSample>& samples,
                                          double upTo = std::numeric_limits<double>::infinity());
    std::optional<HeadHit> hit(const Vec2D& point) const;
};

// The close-loop hold: arms after the pen rests in the tool's corridor for
// the delay, and answers on release whether the loop closes. Its timer comes
// from the utilities' timer source, so tests drive it by hand. UI thread only.
class CloseHold {
public:
    CloseHold(std::function<std::chrono::milliseconds()> delay,
              std::function<bool(const Vec2D&)> inCorridor, std::function<void()> onChanged);
    ~CloseHold();
    CloseHold(const CloseHold&) = delete;
    CloseHold& operator=(const CloseHold&) = delete;

    static constexpr std::chrono::milliseconds closeHoldDelay{600};

    void motion(const Vec2D& position, bool moved, double tolerance);
    bool confirmRelease(const Vec2D& position);
    void reset();

    bool armed() const { return armed_; }
    bool timing() const { return timer_.has_value(); }

private:
    void rearm(const Vec2D& position);
    void startTimer();
    void stopTimer();

    std::function<std::chrono::milliseconds()> delay_;
    std::function<bool(const Vec2D&)> inCorridor_;
    std::function<void()> onChanged_;
    std::optional<uint64_t> timer_;
    bool armed_ = false;
    std::optional<Vec2D> anchor_;
    std::optional<Vec2D> lastPosition_;
};

}  // namespace kavo::editor
