#include "kavo_native/hit/path_contour.hpp"

#include <cmath>
#include <stdexcept>

namespace kavo::native {

Vec2D PathContour::segmentStart(std::size_t i) const {
    if (i == 0) return {startX, startY};
    return segments.at(i - 1).end();
}

bool PathContour::isExplicitlyClosed() const {
    if (segments.empty()) return false;
    Vec2D end = segments.back().end();
    return std::abs(end.x - startX) < 1e-9 && std::abs(end.y - startY) < 1e-9;
}

std::vector<Vec2D> PathContour::flattenSegment(std::size_t i, int count,
                                               bool subdivideLines) const {
    const Segment& seg = segments.at(i);
    Vec2D s = segmentStart(i);
    std::vector<Vec2D> out{s};
    Vec2D e = seg.end();
    if (seg.kind == Kind::line) {
        if (!subdivideLines) {
            out.push_back(e);
            return out;
        }
        for (int k = 1; k <= count; ++k)
            out.push_back(s + (e - s) * (static_cast<double>(k) / count));
        return out;
    }
    Vec2D c1, c2;
    if (seg.kind == Kind::quad) {
        Vec2D q(seg.coords[0], seg.coords[1]);
        c1 = s + (q - s) * (2.0 / 3.0);
        c2 = e + (q - e) * (2.0 / 3.0);
    } else {
        c1 = Vec2D(seg.coords[0], seg.coords[1]);
        c2 = Vec2D(seg.coords[2], seg.coords[3]);
    }
    for (int k = 1; k <= count; ++k) {
        double t = static_cast<double>(k) / count, u = 1 - t;
        out.push_back(s * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) +
                      e * (t * t * t));
    }
    return out;
}

std::vector<Vec2D> PathContour::flatten(int steps) const {
    std::vector<Vec2D> out{{startX, startY}};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        auto pts = flattenSegment(i, steps);
        out.insert(out.end(), pts.begin() + 1, pts.end());
    }
    return out;
}

void PathContour::emitSegment(PathOpsPathBuffers& buffers, std::size_t i) const {
    const Segment& s = segments.at(i);
    const auto& c = s.coords;
    switch (s.kind) {
        case Kind::line:
            buffers.lineTo(c[0], c[1]);
            break;
        case Kind::quad:
            buffers.quadTo(c[0], c[1], c[2], c[3]);
            break;
        case Kind::cubic:
            buffers.cubicTo(c[0], c[1], c[2], c[3], c[4], c[5]);
            break;
    }
}

}  // namespace kavo::native
