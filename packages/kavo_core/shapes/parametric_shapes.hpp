#pragma once

#include "kavo_core/generated/ellipse_base.hpp"
#include "kavo_core/generated/polygon_base.hpp"
#include "kavo_core/generated/rectangle_base.hpp"
#include "kavo_core/generated/triangle_base.hpp"

namespace kavo::model {

class Rectangle : public RectangleBase {
public:
    // The per-corner radii are not written while all corners follow the top
    // left.
    bool exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const override;

protected:
    void collectVertices(std::vector<VertexPoints>& out) override;
    void linkCornerRadiusChanged(bool, bool) override { markPathDirty(); }
    void cornerRadiusTLChanged(double, double) override { markPathDirty(); }
    void cornerRadiusTRChanged(double, double) override { markPathDirty(); }
    void cornerRadiusBLChanged(double, double) override { markPathDirty(); }
    void cornerRadiusBRChanged(double, double) override { markPathDirty(); }
};

class Ellipse : public EllipseBase {
protected:
    void collectVertices(std::vector<VertexPoints>& out) override;
};

class Triangle : public TriangleBase {
protected:
    void collectVertices(std::vector<VertexPoints>& out) override;
};

class Polygon : public PolygonBase {
protected:
    void collectVertices(std::vector<VertexPoints>& out) override;
    void pointsChanged(int64_t, int64_t) override { markPathDirty(); }
    void cornerRadiusChanged(double, double) override { markPathDirty(); }
};

}  // namespace kavo::model
