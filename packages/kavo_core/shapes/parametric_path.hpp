#pragma once

#include <limits>

#include "kavo_core/generated/parametric_path_base.hpp"
#include "kavo_core/shapes/parametric_vertices.hpp"

namespace kavo::model {

// A closed, clockwise path whose vertices are generated from a box and a few
// numbers of its kind on every build, as values (no vertex objects). A layout
// may impose its size over the stored width and height.
class ParametricPath : public ParametricPathBase {
public:
    // The layout's size when it imposes one, else the value in effect.
    double width() const;
    double height() const;
    ParametricBox box() const { return {width(), height(), originX(), originY()}; }

    void controlSize(double width, double height);
    // The smaller of the available size and the stored size in effect; an
    // available size of infinity means no limit. The override is not read.
    void measure(double availableWidth, double availableHeight, double& outWidth, double& outHeight) const;
    void resetLayoutSizeOverride();
    bool hasLayoutSizeOverride() const;

protected:
    void widthChanged(double, double) override { markPathDirty(); }
    void heightChanged(double, double) override { markPathDirty(); }
    void originXChanged(double, double) override { markPathDirty(); }
    void originYChanged(double, double) override { markPathDirty(); }
    void scaleXChanged(double from, double to) override;

private:
    double layoutWidth_ = std::numeric_limits<double>::quiet_NaN();
    double layoutHeight_ = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace kavo::model
