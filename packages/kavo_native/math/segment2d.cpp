#include "kavo_native/math/segment2d.hpp"

#include "kavo_native/math/mat2d.hpp"

namespace kavo::native {

void Segment2D::computeDiff() const {
    if (diff_) return;
    diff_ = start_ - end_;
    squaredLength_ = diff_->x * diff_->x + diff_->y * diff_->y;
}

const Vec2D& Segment2D::diff() const {
    computeDiff();
    return *diff_;
}

double Segment2D::squaredLength() const {
    computeDiff();
    return squaredLength_;
}

ProjectionResult Segment2D::projectPoint(const Vec2D& point, bool clamp) const {
    computeDiff();
    if (squaredLength_ == 0) return {0, start_};
    double t =
        ((point.x - start_.x) * (end_.x - start_.x) + (point.y - start_.y) * (end_.y - start_.y)) /
        squaredLength_;
    if (clamp) {
        if (t < 0) return {0, start_};
        if (t > 1) return {1, end_};
    }
    return {t, start_ + (end_ - start_) * t};
}

Segment2D Segment2D::transform(const Mat2D& m) const {
    return {m * start_, m * end_};
}

}  // namespace kavo::native
