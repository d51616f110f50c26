#pragma once

#include <optional>
#include <vector>

#include "editor/kavo/brush/brush_nib.hpp"
#include "editor/kavo/brush/brush_spine_io.hpp"

namespace kavo::native {
class Mat2D;
class PathInterface;
}

namespace kavo::editor {

using Contour = Segments;
using Polygon = std::vector<Vec2D>;

// The filled outline of one brush stroke (closed contours of cubics) with the
// spine and radius profile it was built from. Immutable; every view of a
// stored stroke rebuilds it from the record.
class BrushEnvelope {
public:
    BrushEnvelope(Segments cubics, Segments spine, RadiusProfile profile)
        : cubics_(std::move(cubics)), spine_(std::move(spine)), profile_(std::move(profile)) {}

    const Segments& cubics() const { return cubics_; }
    const Segments& spine() const { return spine_; }
    const RadiusProfile& profile() const { return profile_; }
    double maxRadius() const { return profile_.maxRadius(); }

    // From the pen samples of a stroke just drawn.
    static std::optional<BrushEnvelope> build(const std::vector<BrushSample>& samples, bool lookBack,
                                              const BrushNib& nib, double size, double minWidth,
                                              double spacing, double smoothing, bool closed = false);
    // From a stored spine and profile.
    static std::optional<BrushEnvelope> buildFromCenterline(const Segments& spine,
                                                            const RadiusProfile& profile,
                                                            const BrushNib& nib, double size,
                                                            double maxError);

    // Pen input thinning and the pen-lift fall detector.
    static std::vector<BrushSample> decimate(const std::vector<BrushSample>& samples, double spacing);
    static std::vector<BrushSample> lookBackEndpointFilter(const std::vector<BrushSample>& samples,
                                                           double length);
    // Blends the stroke's end onto its start over about `blend` units.
    static std::vector<BrushSample> weldClosed(const std::vector<BrushSample>& samples, double blend);

    // Outline contours, render paths and coverage.
    static std::vector<Contour> contoursOf(const Segments& cubics);
    std::vector<Contour> contours() const { return contoursOf(cubics_); }
    native::PathInterface& outlineInto(native::PathInterface& path, const native::Mat2D& m) const;
    // Whether the fitted outline contains its own centre line (a tight curl
    // can fold it over itself).
    bool coversSpine() const;
    // The stroke as same-wound discs and quadrilaterals of a round tip.
    std::vector<Polygon> sweepPieces() const;

    static int stepsFor(const FitCubic& cubic);
    static Polygon flattenSegments(const Contour& contour);
    static int windingAt(const Polygon& polygon, const Vec2D& point);
    static Polygon sameWound(const Polygon& polygon);

private:
    Segments cubics_;
    Segments spine_;
    RadiusProfile profile_;
};

double sizeScale(double size);
double smoothingToMaxError(double smoothing);
double fitTolerance(double size, double extent, double smoothing);
double extentOf(const std::vector<Vec2D>& points);
double extentClampedMaxError(double maxError, double extent, double floor);
double straightBand(double size, double chord, double tolerance);
double spineArc(const Segments& spine);
std::vector<Vec2D> prepareCenterline(const std::vector<Vec2D>& points, bool closed, double size,
                                     double tolerance);
std::vector<Vec2D> deTremor(const std::vector<Vec2D>& points, double strength);

}  // namespace kavo::editor
