#pragma once

#include <optional>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {

class Mat2D;

struct ProjectionResult {
    double t = 0;
    Vec2D point;
};

// A segment whose difference vector (start - end) and squared length are
// computed on first use and kept.
class Segment2D {
public:
    Segment2D(const Vec2D& start, const Vec2D& end) : start_(start), end_(end) {}

    const Vec2D& start() const { return start_; }
    const Vec2D& end() const { return end_; }
    const Vec2D& diff() const;
    double squaredLength() const;

    // t of point along the segment and the projected point; with clamp, t is
    // kept in 0..1. A zero-length segment gives t = 0 at start.
    ProjectionResult projectPoint(const Vec2D& point, bool clamp = true) const;
    Segment2D transform(const Mat2D& m) const;

private:
    void computeDiff() const;

    Vec2D start_;
    Vec2D end_;
    mutable std::optional<Vec2D> diff_;
    mutable double squaredLength_ = 0;
};

}  // namespace kavo::native
