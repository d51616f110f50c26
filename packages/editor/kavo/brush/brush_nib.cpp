#include "editor/kavo/brush/brush_nib.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace kavo::editor {

namespace {
constexpr double kNibPi = 3.14159265358979323846;
const std::array<BrushNib, BrushNib::count> kNibTable{{
    {false, 1.0, 0, "nib_round"},
    {false, 0.3, -kNibPi / 2, "nib_ellipse_tall"},
    {false, 0.3, 0, "nib_ellipse_wide"},
    {true, 1.0, 0, "nib_square"},
    {true, 0.3, -kNibPi / 2, "nib_bar_tall"},
    {true, 0.3, 0, "nib_bar_wide"},
    {true, 0.4, -kNibPi / 4, "nib_diagonal_heavy"},
    {true, 0.22, -kNibPi / 4, "nib_diagonal"},
    {true, 0.1, -kNibPi / 4, "nib_diagonal_light"},
}};
}  // namespace

const BrushNib& BrushNib::byValue(int64_t index) {
    return index < 0 || index >= count ? kNibTable[0] : kNibTable[static_cast<std::size_t>(index)];
}

native::Vec2D BrushNib::supportPoint(const native::Vec2D& d, double r) const {
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double lx = d.x * cs + d.y * sn;
    const double ly = -d.x * sn + d.y * cs;
    const double hx = r, hy = aspect * r;
    double x, y;
    if (square) {
        x = lx >= 0 ? hx : -hx;
        y = ly >= 0 ? hy : -hy;
    } else {
        const double g = std::sqrt(lx * lx * hx * hx + ly * ly * hy * hy);
        if (!(g >= 1e-12)) return {0, 0};
        x = hx * hx * lx / g;
        y = hy * hy * ly / g;
    }
    return {x * cs - y * sn, x * sn + y * cs};
}

std::vector<native::Vec2D> BrushNib::outline(double r) const {
    std::vector<native::Vec2D> out;
    const double cs = std::cos(angle), sn = std::sin(angle);
    if (square) {
        const double hx = r, hy = aspect * r;
        for (const auto& [x, y] : {std::pair{hx, hy}, {-hx, hy}, {-hx, -hy}, {hx, -hy}}) {
            out.push_back({x * cs - y * sn, x * sn + y * cs});
        }
        return out;
    }
    out.reserve(32);
    for (int k = 0; k < 32; ++k) {
        const double theta = k / 32.0 * 2 * kNibPi;
        out.push_back(supportPoint({std::cos(theta), std::sin(theta)}, r));
    }
    return out;
}

}  // namespace kavo::editor
