#include "kavo_core/shapes/parametric_vertices.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavo::model {

int64_t generatedPointCount(int64_t points) { return std::clamp<int64_t>(points, 0, maxGeneratedPoints); }

void rectangleVertices(std::vector<VertexPoints>& out, const ParametricBox& box, const RectangleRadii& radii) {
    const double ox = box.left();
    const double oy = box.top();
    const double w = box.width;
    const double h = box.height;
    const double tl = radii.topLeft;
    out.clear();
    out.push_back(VertexPoints::straight(ox, oy, tl));
    out.push_back(VertexPoints::straight(ox + w, oy, radii.linked ? tl : radii.topRight));
    out.push_back(VertexPoints::straight(ox + w, oy + h, radii.linked ? tl : radii.bottomRight));
    out.push_back(VertexPoints::straight(ox, oy + h, radii.linked ? tl : radii.bottomLeft));
}

void ellipseVertices(std::vector<VertexPoints>& out, const ParametricBox& box) {
    constexpr double k = 0.552284749831;
    const double rx = box.width / 2;
    const double ry = box.height / 2;
    const double cx = box.left() + rx;
    const double cy = box.top() + ry;
    out.clear();
    out.push_back(VertexPoints::curve({cx, cy - ry}, {cx - rx * k, cy - ry}, {cx + rx * k, cy - ry}));
    out.push_back(VertexPoints::curve({cx + rx, cy}, {cx + rx, cy - ry * k}, {cx + rx, cy + ry * k}));
    out.push_back(VertexPoints::curve({cx, cy + ry}, {cx + rx * k, cy + ry}, {cx - rx * k, cy + ry}));
    out.push_back(VertexPoints::curve({cx - rx, cy}, {cx - rx, cy + ry * k}, {cx - rx, cy - ry * k}));
}

void triangleVertices(std::vector<VertexPoints>& out, const ParametricBox& box) {
    const double ox = box.left();
    const double oy = box.top();
    out.clear();
    out.push_back(VertexPoints::straight(ox + box.width / 2, oy));
    out.push_back(VertexPoints::straight(ox + box.width, oy + box.height));
    out.push_back(VertexPoints::straight(ox, oy + box.height));
}

void polygonVertices(std::vector<VertexPoints>& out, const ParametricBox& box, int64_t points, double cornerRadius) {
    const int64_t n = generatedPointCount(points);
    const double cx = box.left() + box.width / 2;
    const double cy = box.top() + box.height / 2;
    out.clear();
    out.reserve(static_cast<size_t>(n));
    double angle = -std::numbers::pi / 2;
    const double step = 2 * std::numbers::pi / static_cast<double>(n);
    for (int64_t i = 0; i < n; ++i) {
        out.push_back(VertexPoints::straight(cx + box.width / 2 * std::cos(angle),
                                             cy + box.height / 2 * std::sin(angle), cornerRadius));
        angle += step;
    }
}

void starVertices(std::vector<VertexPoints>& out, const ParametricBox& box, int64_t points, double cornerRadius,
                  double innerRadius) {
    const int64_t n = generatedPointCount(points);
    const double cx = box.left() + box.width / 2;
    const double cy = box.top() + box.height / 2;
    const double halfW = box.width / 2;
    const double halfH = box.height / 2;
    const double t = 2 * std::numbers::pi / static_cast<double>(2 * n);
    out.clear();
    out.reserve(static_cast<size_t>(2 * n));
    double angle = -std::numbers::pi / 2;
    for (int64_t i = 0; i < n; ++i) {
        out.push_back(VertexPoints::straight(cx + halfW * std::cos(angle), cy + halfH * std::sin(angle), cornerRadius));
        out.push_back(VertexPoints::straight(cx + halfW * innerRadius * std::cos(angle + t),
                                             cy + halfH * innerRadius * std::sin(angle + t), cornerRadius));
        angle += 2 * t;
    }
}

}  // namespace kavo::model
