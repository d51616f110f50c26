#include "triangulation/constrain_delaunay.hpp"

#include <algorithm>
#include <string>

#include "triangulation/delaunay.hpp"

namespace kavo::triangulation {

namespace {

constexpr uint32_t kUnsetVertex = 0xFFFFFFFF;

// Rounding can make a walk or a repair revisit the same flips; past this many
// steps per half-edge the segment is given up instead of spinning.
constexpr std::size_t kConstrainStepsPerHalfEdge = 16;

}  // namespace

bool intersectSegments(double p1x, double p1y, double p2x, double p2y, double p3x, double p3y,
                       double p4x, double p4y) {
    const double o1 = orient2d(p1x, p1y, p3x, p3y, p4x, p4y);
    const double o2 = orient2d(p2x, p2y, p3x, p3y, p4x, p4y);
    if ((o1 > 0 && o2 > 0) || (o1 < 0 && o2 < 0)) return false;
    const double o3 = orient2d(p3x, p3y, p1x, p1y, p2x, p2y);
    const double o4 = orient2d(p4x, p4y, p1x, p1y, p2x, p2y);
    if ((o3 > 0 && o4 > 0) || (o3 < 0 && o4 < 0)) return false;
    if (o1 != 0 || o2 != 0 || o3 != 0 || o4 != 0) return true;
    if (std::max(p3x, p4x) < std::min(p1x, p2x) || std::max(p1x, p2x) < std::min(p3x, p4x) ||
        std::max(p3y, p4y) < std::min(p1y, p2y) || std::max(p1y, p2y) < std::min(p3y, p4y))
        return false;
    return true;
}

ConstrainDelaunay::ConstrainDelaunay(Delaunay& delaunay)
    : _delaunay(delaunay),
      _triangles(delaunay.triangles()),
      _halfEdges(delaunay.halfEdges()),
      _vertMap(delaunay.pointCount(), kUnsetVertex) {
    for (uint32_t e = 0; e < _triangles.size(); ++e) {
        if (_vertMap[_triangles[e]] == kUnsetVertex) _updateVert(e);
    }
}

double ConstrainDelaunay::x(uint32_t i) const { return _delaunay.coords()[2 * i]; }
double ConstrainDelaunay::y(uint32_t i) const { return _delaunay.coords()[2 * i + 1]; }

void ConstrainDelaunay::_setFlag(uint32_t e, bool on) {
    if (on)
        _flips.insert(e);
    else
        _flips.erase(e);
}

void ConstrainDelaunay::_setConstrained(uint32_t e, bool on) {
    if (on)
        _constrained.insert(e);
    else
        _constrained.erase(e);
}

uint32_t ConstrainDelaunay::_updateVert(uint32_t start) {
    const uint32_t v = _triangles[start];
    uint32_t inc = prevHalfEdge(start);
    int32_t adj = 0;
    while ((adj = _halfEdges[inc]) != -1 && static_cast<uint32_t>(adj) != start) {
        inc = prevHalfEdge(static_cast<uint32_t>(adj));
    }
    _vertMap[v] = inc;
    return inc;
}

bool ConstrainDelaunay::_markFlip(uint32_t e) {
    if (_constrained.contains(e)) return false;
    const int32_t adj = _halfEdges[e];
    if (adj != -1) {
        _flips.insert(e);
        _flips.insert(static_cast<uint32_t>(adj));
    }
    return true;
}

int64_t ConstrainDelaunay::_protect(int64_t e) {
    if (e < 0) return -e;
    const auto ue = static_cast<uint32_t>(e);
    _flips.erase(ue);
    _constrained.insert(ue);
    const int32_t adj = _halfEdges[ue];
    if (adj == -1) return -e;
    _flips.erase(static_cast<uint32_t>(adj));
    _constrained.insert(static_cast<uint32_t>(adj));
    return adj;
}

uint32_t ConstrainDelaunay::_flipDiagonal(uint32_t edg) {
    if (_constrained.contains(edg)) throw TriangulationStateError("Trying to flip a constrained edge");
    const auto adj = static_cast<uint32_t>(_halfEdges[edg]);
    const uint32_t bot = prevHalfEdge(edg);
    const uint32_t lft = nextHalfEdge(edg);
    const uint32_t top = prevHalfEdge(adj);
    const uint32_t rgt = nextHalfEdge(adj);
    const int32_t adjBot = _halfEdges[bot];
    const int32_t adjTop = _halfEdges[top];

    // Each side of the new diagonal takes over the flags of the edge it replaces.
    auto inherit = [this](uint32_t to, uint32_t from) {
        if (_flips.contains(from)) {
            _flips.insert(to);
        } else {
            _flips.erase(to);
            _setConstrained(to, _constrained.contains(from));
        }
    };
    _triangles[edg] = _triangles[top];
    _halfEdges[edg] = adjTop;
    inherit(edg, top);
    if (adjTop != -1) _halfEdges[static_cast<uint32_t>(adjTop)] = static_cast<int32_t>(edg);
    _halfEdges[bot] = static_cast<int32_t>(top);

    _triangles[adj] = _triangles[bot];
    _halfEdges[adj] = adjBot;
    inherit(adj, bot);
    if (adjBot != -1) _halfEdges[static_cast<uint32_t>(adjBot)] = static_cast<int32_t>(adj);
    _halfEdges[top] = static_cast<int32_t>(bot);

    _markFlip(edg);
    _markFlip(lft);
    _markFlip(adj);
    _markFlip(rgt);
    _flips.insert(bot);
    _constrained.erase(bot);
    _flips.insert(top);
    _constrained.erase(top);
    _updateVert(edg);
    _updateVert(lft);
    _updateVert(adj);
    _updateVert(rgt);
    return bot;
}

bool ConstrainDelaunay::_inCircle(uint32_t a, uint32_t b, uint32_t c, uint32_t p) const {
    return inCircle(x(a), y(a), x(b), y(b), x(c), y(c), x(p), y(p));
}

bool ConstrainDelaunay::_isDelaunay(uint32_t e) const {
    const int32_t adj = _halfEdges[e];
    if (adj == -1) return true;
    return !_inCircle(_triangles[prevHalfEdge(e)], _triangles[e], _triangles[nextHalfEdge(e)],
                      _triangles[prevHalfEdge(static_cast<uint32_t>(adj))]);
}

bool ConstrainDelaunay::_intersectSegments(uint32_t i1, uint32_t i2, uint32_t i3, uint32_t i4) const {
    if (i1 == i3 || i1 == i4 || i2 == i3 || i2 == i4) return false;
    return intersectSegments(x(i1), y(i1), x(i2), y(i2), x(i3), y(i3), x(i4), y(i4));
}

std::optional<int64_t> ConstrainDelaunay::_findEdge(uint32_t p1, uint32_t p2) const {
    const uint32_t start = _vertMap[p2];
    if (start == kUnsetVertex) return std::nullopt;
    uint32_t e = start;
    uint32_t prv = 0;
    while (true) {
        if (_triangles[e] == p1) return e;
        prv = nextHalfEdge(e);
        const int32_t next = _halfEdges[prv];
        if (next == -1 || static_cast<uint32_t>(next) == start) break;
        e = static_cast<uint32_t>(next);
    }
    if (_triangles[nextHalfEdge(prv)] == p1) return -static_cast<int64_t>(prv);
    return std::nullopt;
}

std::optional<int64_t> ConstrainDelaunay::constrainOne(uint32_t p1, uint32_t p2) {
    if (p1 >= _vertMap.size() || p2 >= _vertMap.size() || p1 == p2) return std::nullopt;
    const uint32_t start = _vertMap[p1];
    if (start == kUnsetVertex) return std::nullopt;

    constexpr int64_t none = -1;
    int64_t edg = start;
    while (true) {
        const auto ue = static_cast<uint32_t>(edg);
        const uint32_t p4 = _triangles[ue];
        const uint32_t nxt = nextHalfEdge(ue);
        if (p4 == p2) return _protect(edg);
        const uint32_t opp = prevHalfEdge(ue);
        const uint32_t p3 = _triangles[opp];
        if (p3 == p2) {
            _protect(nxt);
            return nxt;
        }
        if (_intersectSegments(p1, p2, p3, p4)) {
            edg = opp;
            break;
        }
        edg = _halfEdges[nxt];
        if (edg == none || edg == start) break;
    }

    const int64_t conEdge0 = edg;
    int64_t conEdge = conEdge0;
    int64_t rescan = none;
    const std::size_t stepLimit = kConstrainStepsPerHalfEdge * _halfEdges.size() + 64;
    std::size_t steps = 0;
    while (edg != none) {
        if (++steps > stepLimit) return std::nullopt;
        const auto ue = static_cast<uint32_t>(edg);
        const int32_t adj = _halfEdges[ue];
        if (adj == -1 || _constrained.contains(ue)) return std::nullopt;
        const auto uadj = static_cast<uint32_t>(adj);
        const uint32_t bot = prevHalfEdge(ue);
        const uint32_t top = prevHalfEdge(uadj);
        const uint32_t rgt = nextHalfEdge(uadj);
        if (orient2d(x(p1), y(p1), x(p2), y(p2), x(_triangles[ue]), y(_triangles[ue])) == 0 ||
            orient2d(x(p1), y(p1), x(p2), y(p2), x(_triangles[uadj]), y(_triangles[uadj])) == 0)
            return std::nullopt;
        const bool convex = _intersectSegments(_triangles[ue], _triangles[uadj], _triangles[bot], _triangles[top]);
        if (!convex) {
            if (rescan == none) rescan = edg;
            if (_triangles[top] == p2) {
                if (edg == rescan) throw TriangulationStateError("Infinite loop: non-convex quadrilateral");
                edg = rescan;
                rescan = none;
            } else if (_intersectSegments(p1, p2, _triangles[top], _triangles[uadj])) {
                edg = top;
            } else if (_intersectSegments(p1, p2, _triangles[rgt], _triangles[top])) {
                edg = rgt;
            } else if (edg == rescan) {
                return std::nullopt;
            }
            continue;
        }
        _flipDiagonal(ue);
        if (_intersectSegments(p1, p2, _triangles[bot], _triangles[top])) {
            if (rescan == none) rescan = bot;
            if (rescan == bot) return std::nullopt;
        }
        if (_triangles[top] == p2) {
            conEdge = top;
            edg = rescan;
            rescan = none;
        } else if (_intersectSegments(p1, p2, _triangles[rgt], _triangles[top])) {
            edg = rgt;
        }
    }
    _protect(conEdge);

    bool fixed = true;
    steps = 0;
    while (!_flips.empty() && fixed) {
        if (++steps > stepLimit) return std::nullopt;
        const uint32_t e = *_flips.begin();
        _flips.erase(e);
        const int32_t adj = _halfEdges[e];
        if (adj == -1) return std::nullopt;
        _flips.erase(static_cast<uint32_t>(adj));
        if (_isDelaunay(e)) {
            fixed = false;
        } else {
            _flipDiagonal(e);
            fixed = true;
        }
    }
    return _findEdge(p1, p2);
}

std::vector<uint16_t> ConstrainDelaunay::removeExteriorTriangles(std::size_t outlineCount) const {
    std::vector<uint16_t> kept;
    for (std::size_t t = 0; t + 2 < _triangles.size(); t += 3) {
        const uint32_t a = _triangles[t];
        const uint32_t b = _triangles[t + 1];
        const uint32_t c = _triangles[t + 2];
        const double cx = (x(a) + x(b) + x(c)) / 3;
        const double cy = (y(a) + y(b) + y(c)) / 3;
        std::size_t crossings = 0;
        for (std::size_t j = 0; j < outlineCount; ++j) {
            const auto p = static_cast<uint32_t>(j);
            const auto q = static_cast<uint32_t>((j + 1) % outlineCount);
            if (intersectSegments(cx, cy, cx + 1e6, cy, x(p), y(p), x(q), y(q))) ++crossings;
        }
        if (crossings % 2 == 1) {
            kept.push_back(static_cast<uint16_t>(a));
            kept.push_back(static_cast<uint16_t>(b));
            kept.push_back(static_cast<uint16_t>(c));
        }
    }
    return kept;
}

std::vector<uint16_t> triangulate(std::span<const double> coords, std::size_t outlineCount,
                                  std::span<const uint16_t> extraEdges) {
    const std::size_t n = coords.size() / 2;
    if (coords.size() < 3 || outlineCount < 3) return {};
    if (n > kMaxTriangulationPoints) {
        throw std::length_error("Too many points to triangulate: " + std::to_string(n) + " (at most " +
                                std::to_string(kMaxTriangulationPoints) + ")");
    }
    // An outline longer than the point list would name points that do not exist.
    if (outlineCount > n) return {};
    Delaunay delaunay(coords);
    delaunay.triangulate();
    ConstrainDelaunay constrain(delaunay);
    for (std::size_t i = 0; i < outlineCount; ++i) {
        constrain.constrainOne(static_cast<uint32_t>(i), static_cast<uint32_t>((i + 1) % outlineCount));
    }
    if (extraEdges.size() % 2 == 0) {
        for (std::size_t k = 0; k < extraEdges.size(); k += 2) {
            const uint32_t a = extraEdges[k];
            const uint32_t b = extraEdges[k + 1];
            constrain.constrainOne(a, b);
        }
    }
    return constrain.removeExteriorTriangles(outlineCount);
}

}  // namespace kavo::triangulation
