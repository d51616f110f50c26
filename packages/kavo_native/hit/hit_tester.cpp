#include "kavo_native/hit/hit_tester.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kavo::native {

namespace {

int64_t roundChecked(double v) {
    if (!std::isfinite(v)) throw std::domain_error("Unsupported operation: non-finite coordinate");
    return static_cast<int64_t>(std::round(v));
}

}  // namespace

HitTester::HitTester(const IAABB& box)
    : offsetX_(static_cast<double>(box.minX)),
      offsetY_(static_cast<double>(box.minY)),
      width_(std::max<int64_t>(0, box.maxX - box.minX)),
      height_(static_cast<double>(box.maxY - box.minY)) {
    // A box with a negative extent is outside the supported input; give it no cells.
    int64_t rows = std::max<int64_t>(0, box.maxY - box.minY);
    cells_.assign(static_cast<std::size_t>(width_ * rows), 0);
}

void HitTester::addEdge(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    int64_t winding = 1;
    double topX = x0, topY = y0, bottomX = x1, bottomY = y1;
    if (y0 > y1) {
        winding = -1;
        topX = x1;
        topY = y1;
        bottomX = x0;
        bottomY = y0;
    }
    if (bottomY <= 0 || topY >= height_) return;
    double slope = (bottomX - topX) / (bottomY - topY);
    if (topY < 0) {
        topX += (0 - topY) * slope;
        topY = 0;
    }
    if (bottomY > height_) bottomY = height_;
    int64_t firstRow = roundChecked(topY);
    int64_t endRow = roundChecked(bottomY);
    if (firstRow == endRow) return;
    double x = topX + (static_cast<double>(firstRow) - topY + 0.5) * slope + 0.5;
    for (int64_t r = firstRow; r < endRow; ++r) {
        double clamped = std::max(x, 0.0);
        if (!std::isfinite(clamped))
            throw std::domain_error("Unsupported operation: non-finite coordinate");
        // Compared as a double: converting a column past int64's range is undefined.
        double column = std::floor(clamped);
        if (column < static_cast<double>(width_)) {
            cells_[static_cast<std::size_t>(r * width_ + static_cast<int64_t>(column))] += winding;
        }
        x += slope;
    }
}

void HitTester::moveTo(double x, double y) {
    if (!closed_) close();
    startX_ = prevX_ = x - offsetX_;
    startY_ = prevY_ = y - offsetY_;
    closed_ = false;
}

void HitTester::lineTo(double x, double y) {
    double lx = x - offsetX_, ly = y - offsetY_;
    addEdge(prevX_, prevY_, lx, ly);
    prevX_ = lx;
    prevY_ = ly;
}

void HitTester::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    const double x0 = prevX_, y0 = prevY_;
    const double x1 = c1x - offsetX_, y1 = c1y - offsetY_;
    const double x2 = c2x - offsetX_, y2 = c2y - offsetY_;
    const double x3 = x - offsetX_, y3 = y - offsetY_;
    prevX_ = x3;
    prevY_ = y3;
    if ((y0 <= 0 && y1 <= 0 && y2 <= 0 && y3 <= 0) ||
        (y0 >= height_ && y1 >= height_ && y2 >= height_ && y3 >= height_)) {
        return;
    }
    double dx = std::max(std::abs(x0 - 2 * x1 + x2), std::abs(x1 - 2 * x2 + x3));
    double dy = std::max(std::abs(y0 - 2 * y1 + y2), std::abs(y1 - 2 * y2 + y3));
    double d = std::sqrt(dx * dx + dy * dy);
    double nReal = std::ceil(std::sqrt(3 * d));
    // NaN control points fall back to one chord; the edge itself then throws.
    int n = std::isnan(nReal) ? 1 : static_cast<int>(std::clamp(nReal, 1.0, 256.0));
    const double ax = x3 - x0 + 3 * (x1 - x2), ay = y3 - y0 + 3 * (y1 - y2);
    const double bx = 3 * ((x2 - x1) + (x0 - x1)), by = 3 * ((y2 - y1) + (y0 - y1));
    const double cx = 3 * (x1 - x0), cy = 3 * (y1 - y0);
    const double dt = 1.0 / n;
    double t = dt;
    double px = x0, py = y0;
    for (int i = 1; i < n; ++i) {
        double qx = ((ax * t + bx) * t + cx) * t + x0;
        double qy = ((ay * t + by) * t + cy) * t + y0;
        addEdge(px, py, qx, qy);
        px = qx;
        py = qy;
        t += dt;
    }
    addEdge(px, py, x3, y3);
}

void HitTester::close() {
    addEdge(prevX_, prevY_, startX_, startY_);
    prevX_ = startX_;
    prevY_ = startY_;
    closed_ = true;
}

bool HitTester::test() {
    if (!closed_) close();
    return std::any_of(cells_.begin(), cells_.end(), [](int64_t c) { return c != 0; });
}

void TransformingHitTester::moveTo(double x, double y) {
    Vec2D p = deform_(Vec2D(x, y));
    HitTester::moveTo(p.x, p.y);
}

void TransformingHitTester::lineTo(double x, double y) {
    Vec2D p = deform_(Vec2D(x, y));
    HitTester::lineTo(p.x, p.y);
}

void TransformingHitTester::cubicTo(double c1x, double c1y, double c2x, double c2y, double x,
                                    double y) {
    Vec2D a = deform_(Vec2D(c1x, c1y));
    Vec2D b = deform_(Vec2D(c2x, c2y));
    Vec2D c = deform_(Vec2D(x, y));
    HitTester::cubicTo(a.x, a.y, b.x, b.y, c.x, c.y);
}

}  // namespace kavo::native
