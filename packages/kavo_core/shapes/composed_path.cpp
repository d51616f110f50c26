#include "kavo_core/shapes/composed_path.hpp"

namespace kavo::model {

using native::Mat2D;
using native::Vec2D;

bool composesReversed(const Mat2D& toLocal, int winding, bool isHole) {
    const double d = (toLocal[0] * toLocal[3] - toLocal[2] * toLocal[1]) * winding;
    const bool positive = d >= 0;
    return positive == isHole;
}

void ComposedPathBuffer::reset() {
    verbs_.clear();
    points_.clear();
}

void ComposedPathBuffer::moveTo(double x, double y) {
    verbs_.push_back(Verb::move);
    points_.emplace_back(x, y);
}

void ComposedPathBuffer::lineTo(double x, double y) {
    verbs_.push_back(Verb::line);
    points_.emplace_back(x, y);
}

void ComposedPathBuffer::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    verbs_.push_back(Verb::cubic);
    points_.emplace_back(c1x, c1y);
    points_.emplace_back(c2x, c2y);
    points_.emplace_back(x, y);
}

void ComposedPathBuffer::close() { verbs_.push_back(Verb::close); }

native::AABB ComposedPathBuffer::bounds(const Mat2D& transform) const {
    if (points_.empty()) return {};
    native::AABB box = native::AABB::emptyAccumulator();
    for (const Vec2D& point : points_) box.expandToPoint(transform * point);
    return box;
}

void ComposedPathBuffer::addTo(native::PathInterface& target, const Mat2D& transform) const {
    size_t p = 0;
    for (Verb verb : verbs_) {
        switch (verb) {
            case Verb::move: {
                const Vec2D a = transform * points_[p++];
                target.moveTo(a.x, a.y);
                break;
            }
            case Verb::line: {
                const Vec2D a = transform * points_[p++];
                target.lineTo(a.x, a.y);
                break;
            }
            case Verb::cubic: {
                const Vec2D c1 = transform * points_[p];
                const Vec2D c2 = transform * points_[p + 1];
                const Vec2D end = transform * points_[p + 2];
                p += 3;
                target.cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
                break;
            }
            case Verb::close:
                target.close();
                break;
        }
    }
}

void ComposedPathBuffer::addBackwardsTo(native::PathInterface& target, const Mat2D& transform) const {
    size_t begin = 0;
    size_t pointBegin = 0;
    size_t points = 0;
    for (size_t i = 0; i <= verbs_.size(); ++i) {
        if (i == verbs_.size() || (verbs_[i] == Verb::move && i > begin)) {
            addContourBackwards(target, transform, begin, i, pointBegin);
            begin = i;
            pointBegin = points;
        }
        if (i < verbs_.size()) {
            points += verbs_[i] == Verb::cubic ? 3 : (verbs_[i] == Verb::close ? 0 : 1);
        }
    }
}

void ComposedPathBuffer::addContourBackwards(native::PathInterface& target, const Mat2D& transform,
                                             size_t verbBegin, size_t verbEnd, size_t pointBegin) const {
    if (verbBegin == verbEnd) {
        return;
    }
    bool closed = false;
    size_t pointEnd = pointBegin;
    for (size_t i = verbBegin; i < verbEnd; ++i) {
        closed = closed || verbs_[i] == Verb::close;
        pointEnd += verbs_[i] == Verb::cubic ? 3 : (verbs_[i] == Verb::close ? 0 : 1);
    }
    if (pointEnd == pointBegin) {
        return;
    }
    const Vec2D last = transform * points_[pointEnd - 1];
    target.moveTo(last.x, last.y);
    // Walk the segments from the end; each ends where the one before it ended.
    size_t p = pointEnd;
    for (size_t i = verbEnd; i-- > verbBegin;) {
        const Verb verb = verbs_[i];
        if (verb == Verb::close || verb == Verb::move) {
            continue;
        }
        const size_t count = verb == Verb::cubic ? 3 : 1;
        if (p < pointBegin + count + 1) {
            break;  // a segment without a start point before it
        }
        p -= count;
        const Vec2D start = transform * points_[p - 1];
        if (verb == Verb::line) {
            target.lineTo(start.x, start.y);
        } else {
            const Vec2D c1 = transform * points_[p];
            const Vec2D c2 = transform * points_[p + 1];
            target.cubicTo(c2.x, c2.y, c1.x, c1.y, start.x, start.y);
        }
    }
    if (closed) {
        target.close();
    }
}

}  // namespace kavo::model
