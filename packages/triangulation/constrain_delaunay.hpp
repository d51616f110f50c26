#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace kavo::triangulation {

class Delaunay;

// A constraint walk reached a state it cannot leave.
class TriangulationStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The largest point count whose indices fit the 16-bit result.
inline constexpr std::size_t kMaxTriangulationPoints = 65535;

// Whether the closed segments p1-p2 and p3-p4 share a point.
bool intersectSegments(double p1x, double p1y, double p2x, double p2y, double p3x, double p3y,
                       double p4x, double p4y);

// Forces segments into a finished Delaunay triangulation by flipping the
// edges they cross, then repairs the Delaunay property around them.
class ConstrainDelaunay {
public:
    explicit ConstrainDelaunay(Delaunay& delaunay);

    // A half-edge of p1-p2 (negative for a hull edge seen from outside), or
    // none when the segment was given up or names a missing point.
    std::optional<int64_t> constrainOne(uint32_t p1, uint32_t p2);
    std::vector<uint16_t> removeExteriorTriangles(std::size_t outlineCount) const;

private:
    uint32_t _updateVert(uint32_t start);
    bool _markFlip(uint32_t e);
    int64_t _protect(int64_t e);
    uint32_t _flipDiagonal(uint32_t edg);
    bool _isDelaunay(uint32_t e) const;
    bool _inCircle(uint32_t a, uint32_t b, uint32_t c, uint32_t p) const;
    std::optional<int64_t> _findEdge(uint32_t p1, uint32_t p2) const;
    bool _intersectSegments(uint32_t i1, uint32_t i2, uint32_t i3, uint32_t i4) const;
    double x(uint32_t i) const;
    double y(uint32_t i) const;
    void _setFlag(uint32_t e, bool on);
    void _setConstrained(uint32_t e, bool on);

    Delaunay& _delaunay;
    std::span<uint32_t> _triangles;
    std::span<int32_t> _halfEdges;
    std::vector<uint32_t> _vertMap;
    std::unordered_set<uint32_t> _flips;
    std::unordered_set<uint32_t> _constrained;
};

// Triangles of the outline points 0..outlineCount-1 (a closed polygon), with
// the further points inside it and the extra edges (index pairs) forced in.
// Throws std::length_error past kMaxTriangulationPoints points.
std::vector<uint16_t> triangulate(std::span<const double> coords, std::size_t outlineCount,
                                  std::span<const uint16_t> extraEdges);

}  // namespace kavo::triangulation
