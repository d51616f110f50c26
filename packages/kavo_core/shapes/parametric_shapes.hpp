#pragma once

#include "kavo_core/generated/ellipse_base.hpp"
#include "kavo_core/generated/polygon_base.hpp"
#include "kavo_core/generated/rectangle_base.hpp"
#include "kavo_core/generated/triangle_base.hpp"

namespace kavo::model {

class Rectangle : public RectangleBase {
public:
    // The per-corner radii are not written while all corners follow the top
    // left, and the flag word only by the path's own writer.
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
public:
    // The generated answer is true for every key while exporting everything;
    // the flag word still goes out only through the path's own writer.
    bool exports(core::PropertyKey key, const core::ExportScope& scope) const override {
        return key != pathFlagsPropertyKey && EllipseBase::exports(key, scope);
    }
protected:
    void collectVertices(std::vector<VertexPoints>& out) override;
};

class Triangle : public TriangleBase {
public:
    // The generated answer is true for every key while exporting everything;
    // the flag word still goes out only through the path's own writer.
    bool exports(core::PropertyKey key, const core::ExportScope& scope) const override {
        return key != pathFlagsPropertyKey && TriangleBase::exports(key, scope);
    }
protected:
    void collectVertices(std::vector<VertexPoints>& out) override;
};

class Polygon : public PolygonBase {
public:
    // The generated answer is true for every key while exporting everything;
    // the flag word still goes out only through the path's own writer.
    bool exports(core::PropertyKey key, const core::ExportScope& scope) const override {
        return key != pathFlagsPropertyKey && PolygonBase::exports(key, scope);
    }
protected:
    void collectVertices(std::vector<VertexPoints>& out) override;
    void pointsChanged(int64_t, int64_t) override { markPathDirty(); }
    void cornerRadiusChanged(double, double) override { markPathDirty(); }
};

}  // namespace kavo::model
