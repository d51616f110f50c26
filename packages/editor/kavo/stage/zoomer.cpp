#include "editor/kavo/stage/zoomer.hpp"

#include <algorithm>

namespace kavo::editor {

double Zoomer::velocity(bool isTrackpad, double dy, double zoom) {
    if (isTrackpad) return -dy / 100 * zoom;
    double direction = dy > 0 ? -1 : 1;
    auto now = now_();
    auto elapsed = lastTime_ ? std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastTime_)
                             : thresholdDuration;
    // A reversed step right after another is the wheel bouncing back.
    if (direction != lastDirection_ && elapsed.count() < 10) return 0;
    lastTime_ = now;
    lastDirection_ = direction;
    double speed = 1;
    if (elapsed < thresholdDuration) {
        auto ms = elapsed.count();
        speed = ms <= 0 ? 50 : std::clamp(std::min(500.0 / static_cast<double>(ms) * 2, 100.0), 1.0, 50.0);
    }
    return speed * direction * zoom / 100;
}

}  // namespace kavo::editor
