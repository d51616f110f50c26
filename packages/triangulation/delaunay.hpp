#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kavo::triangulation {

// Plain double arithmetic: zero means collinear, the sign gives the turn.
double orient2d(double ax, double ay, double bx, double by, double cx, double cy);

struct Point2 {
    double x = 0;
    double y = 0;
};
Point2 circumcenter(double ax, double ay, double bx, double by, double cx, double cy);

// Whether p lies strictly inside the circle through a, b and c (counter-
// clockwise in the sweep's sense); cocircular counts as outside.
bool inCircle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py);

// Monotone in the angle of (dx, dy), in [0, 1).
double pseudoAngle(double dx, double dy);

// Sorts ids[left..right] by dists[id], ascending, in place.
void quicksort(std::span<uint32_t> ids, std::span<const double> dists, int64_t left, int64_t right);

inline uint32_t nextHalfEdge(uint32_t e) { return e % 3 == 2 ? e - 2 : e + 1; }
inline uint32_t prevHalfEdge(uint32_t e) { return e % 3 == 0 ? e + 2 : e - 1; }

// Delaunay triangulation of points x0, y0, x1, y1, ... by a sweep outward
// from a seed triangle. All storage is sized from the point count up front.
class Delaunay {
public:
    explicit Delaunay(std::span<const double> coords);

    // Fills triangles, halfEdges and hull; call once.
    void triangulate();

    std::size_t pointCount() const { return _n; }
    std::span<const double> coords() const { return _coords; }
    std::span<uint32_t> triangles() { return {_triangles.data(), _trianglesLen}; }
    std::span<const uint32_t> triangles() const { return {_triangles.data(), _trianglesLen}; }
    std::span<int32_t> halfEdges() { return {_halfEdges.data(), _trianglesLen}; }
    std::span<const int32_t> halfEdges() const { return {_halfEdges.data(), _trianglesLen}; }
    const std::vector<uint32_t>& hull() const { return _hull; }

private:
    double x(uint32_t i) const { return _coords[2 * i]; }
    double y(uint32_t i) const { return _coords[2 * i + 1]; }
    uint32_t _hashKey(double px, double py) const;
    void _link(uint32_t e, int32_t o);
    uint32_t _addTriangle(uint32_t a, uint32_t b, uint32_t c, int32_t ab, int32_t bc, int32_t ca);
    uint32_t _legalize(uint32_t a);
    void _sortIds();

    std::vector<double> _coords;
    std::size_t _n = 0;
    std::vector<uint32_t> _triangles;
    std::vector<int32_t> _halfEdges;
    std::size_t _trianglesLen = 0;
    uint32_t _hashSize = 0;
    std::vector<uint32_t> _hullPrev;
    std::vector<uint32_t> _hullNext;
    std::vector<uint32_t> _hullTri;
    std::vector<int32_t> _hullHash;
    std::vector<uint32_t> _ids;
    std::vector<double> _dists;
    std::vector<uint32_t> _hull;
    uint32_t _hullStart = 0;
    double _cx = 0;
    double _cy = 0;
};

}  // namespace kavo::triangulation
