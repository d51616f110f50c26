#pragma once

#include <cstdint>
#include <vector>

#include "kavo_native/hit/path_interface.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model {

// Whether a path goes into the shape's clockwise path reversed, so outer
// contours end up positive and holes negative in the shape's local space.
// toLocal maps the path's vertices into that space (inverse world x path
// transform); a mirroring transform flips the path's winding.
bool composesReversed(const native::Mat2D& toLocal, int winding, bool isHole);

// One path's commands kept in a reused buffer, so the composer can write
// them into its composed paths forwards or backwards under a transform
// without asking the path for them again.
class ComposedPathBuffer final : public native::PathInterface {
public:
    void reset();
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void close() override;

    void addTo(native::PathInterface& target, const native::Mat2D& transform) const;
    bool empty() const { return verbs_.empty(); }
    // Box of every point under the transform, control points included (an
    // outline's curves stay inside it); empty for no points.
    native::AABB bounds(const native::Mat2D& transform) const;
    // Every contour reversed: it starts at its old end and runs back through
    // the same segments, closed when it was closed.
    void addBackwardsTo(native::PathInterface& target, const native::Mat2D& transform) const;

private:
    enum class Verb : uint8_t { move, line, cubic, close };
    void addContourBackwards(native::PathInterface& target, const native::Mat2D& transform, size_t verbBegin,
                             size_t verbEnd, size_t pointBegin) const;
    std::vector<Verb> verbs_;
    std::vector<native::Vec2D> points_;
};

}  // namespace kavo::model
