#include "triangulation/delaunay.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kavo::triangulation {

namespace {

constexpr double kDelaunayEpsilon = 0x1p-52;
constexpr uint32_t kEdgeStackSize = 512;
// Shared by every instance: all triangulation runs on one thread.
std::array<uint32_t, kEdgeStackSize> delaunayEdgeStack{};

double delaunaySquaredDistance(double ax, double ay, double bx, double by) {
    const double dx = ax - bx;
    const double dy = ay - by;
    return dx * dx + dy * dy;
}

// The circumcentre of a, b, c relative to a.
Point2 delaunayCircumOffset(double ax, double ay, double bx, double by, double cx, double cy) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double ex = cx - ax;
    const double ey = cy - ay;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double d = 0.5 / (dx * ey - dy * ex);
    return {(ey * bl - dy * cl) * d, (dx * cl - ex * bl) * d};
}

double delaunayCircumradius(double ax, double ay, double bx, double by, double cx, double cy) {
    const Point2 o = delaunayCircumOffset(ax, ay, bx, by, cx, cy);
    return o.x * o.x + o.y * o.y;
}

}  // namespace

double orient2d(double ax, double ay, double bx, double by, double cx, double cy) {
    return (ay - cy) * (bx - cx) - (ax - cx) * (by - cy);
}

Point2 circumcenter(double ax, double ay, double bx, double by, double cx, double cy) {
    const Point2 o = delaunayCircumOffset(ax, ay, bx, by, cx, cy);
    return {ax + o.x, ay + o.y};
}

bool inCircle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    const double dx = ax - px;
    const double dy = ay - py;
    const double ex = bx - px;
    const double ey = by - py;
    const double fx = cx - px;
    const double fy = cy - py;
    const double ap = dx * dx + dy * dy;
    const double bp = ex * ex + ey * ey;
    const double cp = fx * fx + fy * fy;
    return dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx) < 0;
}

double pseudoAngle(double dx, double dy) {
    const double p = dx / (std::abs(dx) + std::abs(dy));
    return (dy > 0 ? 3 - p : 1 + p) / 4;
}

void quicksort(std::span<uint32_t> ids, std::span<const double> dists, int64_t left, int64_t right) {
    auto key = [&](int64_t i) { return dists[ids[i]]; };
    auto swap = [&](int64_t i, int64_t j) { std::swap(ids[i], ids[j]); };
    if (right - left <= 20) {
        for (int64_t i = left + 1; i <= right; ++i) {
            const uint32_t temp = ids[i];
            const double tempDist = dists[temp];
            int64_t j = i - 1;
            while (j >= left && dists[ids[j]] > tempDist) {
                ids[j + 1] = ids[j];
                --j;
            }
            ids[j + 1] = temp;
        }
        return;
    }
    const int64_t median = (left + right) >> 1;
    int64_t i = left + 1;
    int64_t j = right;
    swap(median, i);
    if (key(left) > key(right)) swap(left, right);
    if (key(i) > key(right)) swap(i, right);
    if (key(left) > key(i)) swap(left, i);
    const uint32_t temp = ids[i];
    const double tempDist = dists[temp];
    while (true) {
        do ++i;
        while (key(i) < tempDist);
        do --j;
        while (key(j) > tempDist);
        if (j < i) break;
        swap(i, j);
    }
    ids[left + 1] = ids[j];
    ids[j] = temp;
    if (right - i + 1 >= j - left) {
        quicksort(ids, dists, i, right);
        quicksort(ids, dists, left, j - 1);
    } else {
        quicksort(ids, dists, left, j - 1);
        quicksort(ids, dists, i, right);
    }
}

Delaunay::Delaunay(std::span<const double> coords)
    : _coords(coords.begin(), coords.end()), _n(coords.size() / 2) {
    const std::size_t maxTriangles = _n >= 3 ? 2 * _n - 5 : 0;
    _triangles.assign(maxTriangles * 3, 0);
    _halfEdges.assign(maxTriangles * 3, -1);
    _hashSize = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(_n))));
    _hullPrev.assign(_n, 0);
    _hullNext.assign(_n, 0);
    _hullTri.assign(_n, 0);
    _hullHash.assign(_hashSize, -1);
    _ids.assign(_n, 0);
    _dists.assign(_n, 0);
}

uint32_t Delaunay::_hashKey(double px, double py) const {
    const double scaled = std::floor(pseudoAngle(px - _cx, py - _cy) * _hashSize);
    // Overflowing coordinates give NaN or infinities here: any bucket will do.
    if (!(scaled >= 0 && scaled < _hashSize)) return 0;
    return static_cast<uint32_t>(scaled) % _hashSize;
}

void Delaunay::_link(uint32_t e, int32_t o) {
    _halfEdges[e] = o;
    if (o != -1) _halfEdges[static_cast<uint32_t>(o)] = static_cast<int32_t>(e);
}

uint32_t Delaunay::_addTriangle(uint32_t a, uint32_t b, uint32_t c, int32_t ab, int32_t bc,
                                int32_t ca) {
    const auto t = static_cast<uint32_t>(_trianglesLen);
    _triangles[t] = a;
    _triangles[t + 1] = b;
    _triangles[t + 2] = c;
    _link(t, ab);
    _link(t + 1, bc);
    _link(t + 2, ca);
    _trianglesLen += 3;
    return t;
}

uint32_t Delaunay::_legalize(uint32_t a) {
    uint32_t k = 0;
    uint32_t ar = 0;
    while (true) {
        const int32_t b = _halfEdges[a];
        const uint32_t a0 = a - a % 3;
        ar = a0 + (a + 2) % 3;
        if (b == -1) {
            if (k == 0) break;
            a = delaunayEdgeStack[--k];
            continue;
        }
        const auto ub = static_cast<uint32_t>(b);
        const uint32_t b0 = ub - ub % 3;
        const uint32_t al = a0 + (a + 1) % 3;
        const uint32_t bl = b0 + (ub + 2) % 3;
        const uint32_t p0 = _triangles[ar];
        const uint32_t pr = _triangles[a];
        const uint32_t pl = _triangles[al];
        const uint32_t p1 = _triangles[bl];
        if (inCircle(x(p0), y(p0), x(pr), y(pr), x(pl), y(pl), x(p1), y(p1))) {
            _triangles[a] = p1;
            _triangles[ub] = p0;
            const int32_t hbl = _halfEdges[bl];
            if (hbl == -1) {
                uint32_t e = _hullStart;
                do {
                    if (_hullTri[e] == bl) {
                        _hullTri[e] = a;
                        break;
                    }
                    e = _hullPrev[e];
                } while (e != _hullStart);
            }
            _link(a, hbl);
            _link(ub, _halfEdges[ar]);
            _link(ar, static_cast<int32_t>(bl));
            const uint32_t br = b0 + (ub + 1) % 3;
            if (k < kEdgeStackSize) delaunayEdgeStack[k++] = br;
        } else {
            if (k == 0) break;
            a = delaunayEdgeStack[--k];
        }
    }
    return ar;
}

void Delaunay::_sortIds() {
    // A NaN key would break the sort's sentinels; overflowed distances sort last.
    for (double& d : _dists) {
        if (std::isnan(d)) d = std::numeric_limits<double>::infinity();
    }
    if (_n > 0) quicksort(_ids, _dists, 0, static_cast<int64_t>(_n) - 1);
}

void Delaunay::triangulate() {
    if (_n < 3) return;
    // Non-finite coordinates have no place in the plane: no result.
    if (!std::all_of(_coords.begin(), _coords.begin() + 2 * _n, [](double v) { return std::isfinite(v); }))
        return;
    const auto n = static_cast<uint32_t>(_n);
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (uint32_t i = 0; i < n; ++i) {
        minX = std::min(minX, x(i));
        minY = std::min(minY, y(i));
        maxX = std::max(maxX, x(i));
        maxY = std::max(maxY, y(i));
        _ids[i] = i;
    }
    const double cx = (minX + maxX) / 2;
    const double cy = (minY + maxY) / 2;

    uint32_t i0 = 0;
    double minDist = std::numeric_limits<double>::infinity();
    for (uint32_t i = 0; i < n; ++i) {
        const double d = delaunaySquaredDistance(cx, cy, x(i), y(i));
        if (d < minDist) {
            i0 = i;
            minDist = d;
        }
    }
    const double i0x = x(i0);
    const double i0y = y(i0);

    constexpr uint32_t none = UINT32_MAX;
    uint32_t i1 = none;
    minDist = std::numeric_limits<double>::infinity();
    for (uint32_t i = 0; i < n; ++i) {
        if (i == i0) continue;
        const double d = delaunaySquaredDistance(i0x, i0y, x(i), y(i));
        if (d < minDist && d > 0) {
            i1 = i;
            minDist = d;
        }
    }
    if (i1 == none) {
        // Every point coincides with the first seed.
        _hull.assign(1, i0);
        return;
    }
    const double i1x = x(i1);
    const double i1y = y(i1);

    uint32_t i2 = none;
    double minRadius = std::numeric_limits<double>::infinity();
    for (uint32_t i = 0; i < n; ++i) {
        if (i == i0 || i == i1) continue;
        const double r = delaunayCircumradius(i0x, i0y, i1x, i1y, x(i), y(i));
        if (r < minRadius) {
            i2 = i;
            minRadius = r;
        }
    }

    if (i2 == none) {
        // Collinear: the points in order along their line, each once.
        for (uint32_t i = 0; i < n; ++i) {
            const double dx = x(i) - x(0);
            _dists[i] = dx != 0 ? dx : y(i) - y(0);
        }
        _sortIds();
        double last = -std::numeric_limits<double>::infinity();
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t id = _ids[i];
            if (_dists[id] > last) {
                _hull.push_back(id);
                last = _dists[id];
            }
        }
        return;
    }

    if (orient2d(i0x, i0y, i1x, i1y, x(i2), y(i2)) < 0) std::swap(i1, i2);
    const Point2 center = circumcenter(x(i0), y(i0), x(i1), y(i1), x(i2), y(i2));
    _cx = center.x;
    _cy = center.y;
    for (uint32_t i = 0; i < n; ++i) _dists[i] = delaunaySquaredDistance(x(i), y(i), _cx, _cy);
    _sortIds();

    _hullStart = i0;
    uint32_t hullSize = 3;
    _hullNext[i0] = _hullPrev[i2] = i1;
    _hullNext[i1] = _hullPrev[i0] = i2;
    _hullNext[i2] = _hullPrev[i1] = i0;
    _hullTri[i0] = 0;
    _hullTri[i1] = 1;
    _hullTri[i2] = 2;
    std::fill(_hullHash.begin(), _hullHash.end(), -1);
    _hullHash[_hashKey(x(i0), y(i0))] = static_cast<int32_t>(i0);
    _hullHash[_hashKey(x(i1), y(i1))] = static_cast<int32_t>(i1);
    _hullHash[_hashKey(x(i2), y(i2))] = static_cast<int32_t>(i2);
    _trianglesLen = 0;
    _addTriangle(i0, i1, i2, -1, -1, -1);

    double xp = 0;
    double yp = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = _ids[k];
        const double px = x(i);
        const double py = y(i);
        if (k > 0 && std::abs(px - xp) <= kDelaunayEpsilon && std::abs(py - yp) <= kDelaunayEpsilon) continue;
        xp = px;
        yp = py;
        if (i == i0 || i == i1 || i == i2) continue;

        uint32_t start = 0;
        const uint32_t key = _hashKey(px, py);
        for (uint32_t j = 0; j < _hashSize; ++j) {
            const int32_t s = _hullHash[(key + j) % _hashSize];
            if (s != -1 && _hullNext[static_cast<uint32_t>(s)] != static_cast<uint32_t>(s)) {
                start = static_cast<uint32_t>(s);
                break;
            }
        }
        start = _hullPrev[start];
        uint32_t e = start;
        uint32_t q = 0;
        bool visible = true;
        while (q = _hullNext[e], orient2d(px, py, x(e), y(e), x(q), y(q)) >= 0) {
            e = q;
            if (e == start) {
                visible = false;
                break;
            }
        }
        if (!visible) continue;

        uint32_t t = _addTriangle(e, i, _hullNext[e], -1, -1, static_cast<int32_t>(_hullTri[e]));
        _hullTri[i] = _legalize(t + 2);
        _hullTri[e] = t;
        ++hullSize;

        uint32_t m = _hullNext[e];
        // The hull never shrinks below a triangle; rounding must not walk it round.
        while (hullSize > 3 && (q = _hullNext[m], orient2d(px, py, x(m), y(m), x(q), y(q)) < 0)) {
            t = _addTriangle(m, i, q, static_cast<int32_t>(_hullTri[i]), -1, static_cast<int32_t>(_hullTri[m]));
            _hullTri[i] = _legalize(t + 2);
            _hullNext[m] = m;
            --hullSize;
            m = q;
        }
        if (e == start) {
            while (hullSize > 3 && (q = _hullPrev[e], orient2d(px, py, x(q), y(q), x(e), y(e)) < 0)) {
                t = _addTriangle(q, i, e, -1, static_cast<int32_t>(_hullTri[e]), static_cast<int32_t>(_hullTri[q]));
                _legalize(t + 2);
                _hullTri[q] = t;
                _hullNext[e] = e;
                --hullSize;
                e = q;
            }
        }
        _hullStart = _hullPrev[i] = e;
        _hullNext[e] = _hullPrev[m] = i;
        _hullNext[i] = m;
        _hullHash[_hashKey(px, py)] = static_cast<int32_t>(i);
        _hullHash[_hashKey(x(e), y(e))] = static_cast<int32_t>(e);
    }

    _hull.resize(hullSize);
    uint32_t e = _hullStart;
    for (uint32_t i = 0; i < hullSize; ++i) {
        _hull[i] = e;
        e = _hullNext[e];
    }
}

}  // namespace kavo::triangulation
