#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kavo_native/hit/path_interface.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::native {

// Answers whether a path, filled non-zero, covers the centre of any pixel of
// a small integer box. Replay the path into it, then ask test(). Coordinates
// must be finite: a NaN or infinity reaching the rasteriser throws
// std::domain_error.
class HitTester : public PathInterface {
public:
    explicit HitTester(const IAABB& box);

    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void close() override;
    bool test();

    const std::vector<int64_t>& cells() const { return cells_; }

private:
    void addEdge(double x0, double y0, double x1, double y1);

    std::vector<int64_t> cells_;
    double offsetX_, offsetY_;
    int64_t width_;
    double height_;
    double startX_ = 0, startY_ = 0;
    double prevX_ = 0, prevY_ = 0;
    bool closed_ = true;
};

// A hit tester that passes every incoming point, control points included,
// through a deform function first.
class TransformingHitTester : public HitTester {
public:
    using Deform = std::function<Vec2D(const Vec2D&)>;
    using HitTester::HitTester;

    void setDeform(Deform deform) { deform_ = std::move(deform); }
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;

private:
    Deform deform_ = [](const Vec2D& p) { return p; };
};

}  // namespace kavo::native
