#include <algorithm>
#include <cmath>

#include "engine.hpp"

namespace kavo::native::engine {

namespace {

// Appends the stretch [from, to] of contours laid end to end.
void extractRange(const std::vector<ContourMeasure>& contours, double from, double to, bool close,
                  PathData& out) {
    double offset = 0;
    for (const auto& c : contours) {
        double a = std::max(from - offset, 0.0);
        double b = std::min(to - offset, c.length());
        if (b > a) {
            c.extract(a, b, out, true);
            if (close) out.close();
        }
        offset += c.length();
    }
}

void trimRange(const std::vector<ContourMeasure>& contours, double total, const TrimEffect& e,
               bool close, PathData& out) {
    if (total <= 0) return;
    double start = (static_cast<double>(e.start) + e.offset) * total;
    double end = (static_cast<double>(e.end) + e.offset) * total;
    if (std::abs(e.end - e.start) >= 1) {
        extractRange(contours, 0, total, close, out);
        return;
    }
    if (end < start) std::swap(start, end);
    // Bring the range into [0, total) and wrap what runs past the end.
    double shift = std::floor(start / total) * total;
    start -= shift;
    end -= shift;
    if (end > total && contours.size() == 1 && contours.front().closed()) {
        // Across the start of a closed contour: one piece, no seam.
        const ContourMeasure& c = contours.front();
        c.extract(start, total, out, true);
        c.extract(0, end - total, out, false);
        if (close) out.close();
        return;
    }
    extractRange(contours, start, std::min(end, total), close, out);
    if (end > total) extractRange(contours, 0, end - total, close, out);
}

}  // namespace

PathData dashPath(DashEffect& effect, const PathData& path) {
    PathData out;
    auto contours = measureContours(path, 0.5);
    double total = 0;
    for (const auto& c : contours) total += c.length();
    effect.pathLength = static_cast<float>(total);
    for (const auto& c : contours) {
        double length = c.length();
        std::vector<double> pattern;
        double period = 0;
        bool usable = true;
        for (const auto& d : effect.dashes) {
            double v = d.percentage ? d.length * length : d.length;
            // A negative or non-finite length makes the whole pattern meaningless.
            if (!std::isfinite(v) || v < 0) usable = false;
            pattern.push_back(v);
            period += v;
        }
        if (!usable || !std::isfinite(period)) pattern.clear();
        // An odd list repeats so that dashes and gaps alternate.
        if (pattern.size() % 2 == 1) {
            pattern.insert(pattern.end(), pattern.begin(), pattern.end());
            period *= 2;
        }
        if (pattern.empty() || period <= 0) {
            c.extract(0, length, out, true);
            if (c.closed()) out.close();
            continue;
        }
        double offset = effect.offsetIsPercentage ? effect.offset * length : effect.offset;
        if (!std::isfinite(offset)) offset = 0;
        double phase = std::fmod(offset, period);
        if (phase < 0) phase += period;
        // Start one period early so the first dash is cut at 0.
        double d = -phase;
        std::size_t i = 0;
        // On a closed contour a dash at the start is held back: the dash that
        // reaches the end goes on into it, as one piece.
        double heldEnd = -1;
        bool first = true;
        // A pattern far finer than the contour stops after a bounded number of
        // dashes (and of pattern steps, which zero-length dashes also take).
        std::size_t dashesLeft = kMaxDashesPerContour;
        std::size_t stepsLeft = 2 * kMaxDashesPerContour + pattern.size();
        while (d < length && dashesLeft > 0 && stepsLeft-- > 0) {
            double len = pattern[i];
            if (i % 2 == 0 && len > 0) {
                double a = std::max(d, 0.0);
                double b = std::min(d + len, length);
                if (b > a) {
                    if (first && a <= 0 && c.closed()) {
                        heldEnd = b;
                    } else if (b >= length && heldEnd >= 0) {
                        c.extract(a, length, out, true);
                        c.extract(0, heldEnd, out, false);
                        heldEnd = -1;
                    } else {
                        c.extract(a, b, out, true);
                    }
                    first = false;
                    --dashesLeft;
                }
            }
            d += len;
            i = (i + 1) % pattern.size();
        }
        if (heldEnd >= length) {
            c.extract(0, length, out, true);  // one dash covers the whole contour
            out.close();
        } else if (heldEnd >= 0) {
            c.extract(0, heldEnd, out, true);
        }
    }
    return out;
}

PathData trimPath(const TrimEffect& effect, const PathData& path, uint8_t paintKind) {
    if (effect.mode == 0) return path;
    PathData out;
    auto contours = measureContours(path, 0.5);
    bool close = paintKind == 0;
    if (effect.mode == 1) {
        double total = 0;
        for (const auto& c : contours) total += c.length();
        trimRange(contours, total, effect, close, out);
    } else {
        for (const auto& c : contours) {
            std::vector<ContourMeasure> one{c};
            trimRange(one, c.length(), effect, close, out);
        }
    }
    return out;
}

}  // namespace kavo::native::engine

void KavoPathMeasure::at(double t, float out[5]) const {
    double distance = std::clamp(t, 0.0, 1.0) * length;
    kavo::native::engine::Point pos, tan;
    double offset = 0;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const auto& c = contours[i];
        if (distance <= offset + c.length() || i + 1 == contours.size()) {
            c.posTan(distance - offset, pos, tan);
            break;
        }
        offset += c.length();
    }
    out[0] = static_cast<float>(pos.x);
    out[1] = static_cast<float>(pos.y);
    out[2] = static_cast<float>(tan.x);
    out[3] = static_cast<float>(tan.y);
    out[4] = static_cast<float>(distance);
}
