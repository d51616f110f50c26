#include "kavo_native/render/render_contracts.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavo::native {

namespace {
constexpr double kCircleConstant = 0.5519150244935106;
}

const Vec2D RenderPath::unitCircle[13] = {{1, 0},  {1, kCircleConstant},   {kCircleConstant, 1},
                                          {0, 1},  {-kCircleConstant, 1},  {-1, kCircleConstant},
                                          {-1, 0}, {-1, -kCircleConstant}, {-kCircleConstant, -1},
                                          {0, -1}, {kCircleConstant, -1},  {1, -kCircleConstant},
                                          {1, 0}};

ImageSampler ImageSampler::fromKey(int key) {
    auto mod = [](int a, int b) { return ((a % b) + b) % b; };
    ImageSampler s;
    s.wrapX = static_cast<ImageSamplerWrap>(mod(key, 3));
    s.wrapY = static_cast<ImageSamplerWrap>(mod(key / 3, 3));
    s.filter = static_cast<ImageSamplerFilter>(mod(key / 9, 2));
    return s;
}

void RenderPath::addRect(const Rect& r) {
    moveTo(r.left, r.top);
    lineTo(r.right, r.top);
    lineTo(r.right, r.bottom);
    lineTo(r.left, r.bottom);
    close();
}

void RenderPath::addOval(const Rect& r) {
    double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    double rx = r.width() / 2, ry = r.height() / 2;
    auto at = [&](int i) { return Vec2D(unitCircle[i].x * rx + cx, unitCircle[i].y * ry + cy); };
    move(at(0));
    for (int i = 1; i < 13; i += 3) {
        Vec2D a = at(i), b = at(i + 1), c = at(i + 2);
        cubicTo(a.x, a.y, b.x, b.y, c.x, c.y);
    }
    close();
}

void RenderPath::addArc(const Vec2D& center, double radius, double start, double sweep) {
    const double cx = center.x, cy = center.y, r = radius;
    moveTo(cx, cy);
    lineTo(cx + r * std::cos(start), cy + r * std::sin(start));
    if (start + sweep != start) {
        long n = std::lround(sweep * 4 / std::numbers::pi);
        long segments = n > 0 ? n + 1 : 1;
        double step = sweep / static_cast<double>(segments);
        double a0 = start;
        for (long i = 0; i < segments; ++i) {
            double a1 = i + 1 == segments ? start + sweep : a0 + step;
            double t = std::tan((a1 - a0) / 4) * 4 / 3;
            cubicTo(cx + r * std::cos(a0) - r * std::sin(a0) * t,
                    cy + r * std::sin(a0) + r * std::cos(a0) * t,
                    cx + r * std::cos(a1) + r * std::sin(a1) * t,
                    cy + r * std::sin(a1) - r * std::cos(a1) * t, cx + r * std::cos(a1),
                    cy + r * std::sin(a1));
            a0 = a1;
        }
    }
    close();
}

void Renderer::rotate(double angle) {
    Mat2D m;
    transform(Mat2D::fromRotation(m, angle));
}

Mat2D Renderer::computeAlignment(Fit fit, Alignment alignment, const AABB& frame,
                                 const AABB& content) {
    double cw = content.width(), ch = content.height();
    if (cw == 0 || ch == 0) return Mat2D();
    double fw = frame.width(), fh = frame.height();
    double sx = fw / cw, sy = fh / ch;
    double scaleX = 1, scaleY = 1;
    switch (fit) {
        case Fit::fill:
            scaleX = sx;
            scaleY = sy;
            break;
        case Fit::contain:
            scaleX = scaleY = std::min(sx, sy);
            break;
        case Fit::cover:
            scaleX = scaleY = std::max(sx, sy);
            break;
        case Fit::fitWidth:
            scaleX = scaleY = sx;
            break;
        case Fit::fitHeight:
            scaleX = scaleY = sy;
            break;
        case Fit::none:
            break;
        case Fit::scaleDown:
            scaleX = scaleY = std::min(sx, sy) < 1 ? std::min(sx, sy) : 1;
            break;
        case Fit::layout:
            return Mat2D();
    }
    double t1x = frame.minX() + fw / 2 + alignment.x * fw / 2;
    double t1y = frame.minY() + fh / 2 + alignment.y * fh / 2;
    double t2x = -content.minX() - cw / 2 - alignment.x * cw / 2;
    double t2y = -content.minY() - ch / 2 - alignment.y * ch / 2;
    return Mat2D(scaleX, 0, 0, scaleY, t1x + scaleX * t2x, t1y + scaleY * t2y);
}

void Renderer::drawRect(const Rect& rect, RenderPaint& paint) {
    auto path = factory().makePath();
    path->addRect(rect);
    drawPath(*path, paint);
}

void Renderer::clipRect(const Rect& rect) {
    auto path = factory().makePath();
    path->addRect(rect);
    clipPath(*path);
}

void Renderer::drawLine(const Vec2D& from, const Vec2D& to, RenderPaint& paint) {
    auto path = factory().makePath();
    path->moveTo(from.x, from.y);
    path->lineTo(to.x, to.y);
    drawPath(*path, paint);
}

void Renderer::drawCircle(const Vec2D& center, double radius, RenderPaint& paint) {
    auto path = factory().makePath();
    path->addOval({center.x - radius, center.y - radius, center.x + radius, center.y + radius});
    drawPath(*path, paint);
}

}  // namespace kavo::native
