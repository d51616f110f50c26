// Path operations on Clipper: outlines are flattened to polygons in fixed
// point, combined or simplified, and handed back as move/line/close contours.
#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kavo_native/kavo_native_abi.h"

namespace {

// Clipper works on integers: 1/1024 of a unit keeps flattening error visible
// only far below a pixel and leaves room for coordinates up to about 2^50.
constexpr double kPathOpsScale = 1024.0;
// Flattening tolerance, in units.
constexpr double kPathOpsTolerance = 0.05;
constexpr int kPathOpsMaxSegments = 64;

struct PathOpsOutput {
    std::vector<float> points;
    std::vector<uint8_t> verbs;
};

class PathOpsFlattener {
public:
    ClipperLib::Paths paths;

    void moveTo(double x, double y) {
        finish();
        startX_ = curX_ = x;
        startY_ = curY_ = y;
        open_ = true;
        add(x, y);
    }
    void lineTo(double x, double y) {
        if (!open_) moveTo(curX_, curY_);
        add(x, y);
        curX_ = x;
        curY_ = y;
    }
    void quadTo(double cx, double cy, double x, double y) {
        if (!open_) moveTo(curX_, curY_);
        const double x0 = curX_, y0 = curY_;
        const int n = segmentsFor(std::hypot(cx - x0, cy - y0) + std::hypot(x - cx, y - cy));
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            lineTo(u * u * x0 + 2 * u * t * cx + t * t * x, u * u * y0 + 2 * u * t * cy + t * t * y);
        }
    }
    void cubicTo(double ax, double ay, double bx, double by, double x, double y) {
        if (!open_) moveTo(curX_, curY_);
        const double x0 = curX_, y0 = curY_;
        const int n = segmentsFor(std::hypot(ax - x0, ay - y0) + std::hypot(bx - ax, by - ay) +
                                  std::hypot(x - bx, y - by));
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            lineTo(a * x0 + b * ax + c * bx + d * x, a * y0 + b * ay + c * by + d * y);
        }
    }
    void close() {
        finish();
        curX_ = startX_;
        curY_ = startY_;
    }
    void finish() {
        if (open_ && current_.size() >= 3) paths.push_back(std::move(current_));
        current_.clear();
        open_ = false;
    }

private:
    static int segmentsFor(double hullLength) {
        const int n = static_cast<int>(std::ceil(std::sqrt(hullLength / kPathOpsTolerance)));
        return std::clamp(n, 1, kPathOpsMaxSegments);
    }
    void add(double x, double y) {
        ClipperLib::IntPoint p(static_cast<ClipperLib::cInt>(std::llround(x * kPathOpsScale)),
                               static_cast<ClipperLib::cInt>(std::llround(y * kPathOpsScale)));
        if (current_.empty() || !(current_.back() == p)) current_.push_back(p);
    }

    ClipperLib::Path current_;
    double startX_ = 0, startY_ = 0, curX_ = 0, curY_ = 0;
    bool open_ = false;
};

// Coordinates must stay inside Clipper's range and be finite.
bool pathOpsCoordinateOk(float v) {
    return std::isfinite(v) && std::fabs(v) < 1e12f;
}

// False on an unknown verb or a coordinate Clipper cannot take.
bool flattenPathOpsInput(const float* points, const uint8_t* verbs, uint32_t verbCount,
                         ClipperLib::Paths& out) {
    if (verbCount > 0 && verbs == nullptr) return false;
    PathOpsFlattener f;
    std::size_t at = 0;
    auto need = [&](std::size_t floats) {
        if (floats == 0) return true;
        if (points == nullptr) return false;
        for (std::size_t i = 0; i < floats; ++i) {
            if (!pathOpsCoordinateOk(points[at + i])) return false;
        }
        return true;
    };
    for (uint32_t i = 0; i < verbCount; ++i) {
        const float* p = points == nullptr ? nullptr : points + at;
        switch (verbs[i]) {
            case KAVO_VERB_MOVE:
                if (!need(2)) return false;
                f.moveTo(p[0], p[1]);
                at += 2;
                break;
            case KAVO_VERB_LINE:
                if (!need(2)) return false;
                f.lineTo(p[0], p[1]);
                at += 2;
                break;
            case KAVO_VERB_QUAD:
                if (!need(4)) return false;
                f.quadTo(p[0], p[1], p[2], p[3]);
                at += 4;
                break;
            case KAVO_VERB_CUBIC:
                if (!need(6)) return false;
                f.cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
                at += 6;
                break;
            case KAVO_VERB_CLOSE:
                f.close();
                break;
            default:
                return false;
        }
    }
    f.finish();
    out = std::move(f.paths);
    return true;
}

bool pathOpsFillType(uint32_t rule, ClipperLib::PolyFillType& out) {
    switch (rule) {
        case KAVO_PATH_FILL_NON_ZERO: out = ClipperLib::pftNonZero; return true;
        case KAVO_PATH_FILL_EVEN_ODD: out = ClipperLib::pftEvenOdd; return true;
        // Counter-clockwise contours cancel clockwise ones: Clipper's positive rule.
        case KAVO_PATH_FILL_CLOCKWISE: out = ClipperLib::pftPositive; return true;
        default: return false;
    }
}

bool pathOpsClipType(uint32_t op, ClipperLib::ClipType& out) {
    switch (op) {
        case KAVO_PATH_OP_DIFFERENCE: out = ClipperLib::ctDifference; return true;
        case KAVO_PATH_OP_INTERSECT: out = ClipperLib::ctIntersection; return true;
        case KAVO_PATH_OP_JOIN: out = ClipperLib::ctUnion; return true;
        case KAVO_PATH_OP_XOR: out = ClipperLib::ctXor; return true;
        default: return false;
    }
}

KavoPathOpsResult pathOpsFailure() {
    return KavoPathOpsResult{nullptr, nullptr, nullptr, 0, 0, 0, 0};
}

// Clipper's output has holes wound against their outlines, so non-zero fills it.
KavoPathOpsResult pathOpsSuccess(const ClipperLib::Paths& solution) {
    auto* out = new PathOpsOutput;
    for (const auto& poly : solution) {
        if (poly.size() < 2) continue;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            out->verbs.push_back(i == 0 ? KAVO_VERB_MOVE : KAVO_VERB_LINE);
            out->points.push_back(static_cast<float>(poly[i].X / kPathOpsScale));
            out->points.push_back(static_cast<float>(poly[i].Y / kPathOpsScale));
        }
        out->verbs.push_back(KAVO_VERB_CLOSE);
    }
    return KavoPathOpsResult{out,
                             out->points.data(),
                             out->verbs.data(),
                             static_cast<uint32_t>(out->verbs.size()),
                             static_cast<uint32_t>(out->points.size() / 2),
                             KAVO_PATH_FILL_NON_ZERO,
                             1};
}

}  // namespace

extern "C" {

KavoPathOpsResult simplifyPath(const float* points, const uint8_t* verbs, uint32_t verbCount,
                               uint32_t fillRule) {
    ClipperLib::PolyFillType fill;
    ClipperLib::Paths input;
    if (!pathOpsFillType(fillRule, fill) || !flattenPathOpsInput(points, verbs, verbCount, input)) {
        return pathOpsFailure();
    }
    ClipperLib::Paths solution;
    try {
        ClipperLib::SimplifyPolygons(input, solution, fill);
    } catch (...) {
        return pathOpsFailure();
    }
    return pathOpsSuccess(solution);
}

KavoPathOpsResult combinePaths(uint32_t op, const float* pointsA, const uint8_t* verbsA,
                               uint32_t verbCountA, uint32_t fillRuleA, const float* pointsB,
                               const uint8_t* verbsB, uint32_t verbCountB, uint32_t fillRuleB) {
    ClipperLib::ClipType clip;
    ClipperLib::PolyFillType fillA, fillB;
    ClipperLib::Paths a, b;
    if (!pathOpsClipType(op, clip) || !pathOpsFillType(fillRuleA, fillA) ||
        !pathOpsFillType(fillRuleB, fillB) || !flattenPathOpsInput(pointsA, verbsA, verbCountA, a) ||
        !flattenPathOpsInput(pointsB, verbsB, verbCountB, b)) {
        return pathOpsFailure();
    }
    ClipperLib::Paths solution;
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(a, ClipperLib::ptSubject, true);
        clipper.AddPaths(b, ClipperLib::ptClip, true);
        if (!clipper.Execute(clip, solution, fillA, fillB)) return pathOpsFailure();
    } catch (...) {
        return pathOpsFailure();
    }
    return pathOpsSuccess(solution);
}

void deletePathOpsResult(void* handle) {
    delete static_cast<PathOpsOutput*>(handle);
}

}  // extern "C"
