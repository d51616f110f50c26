#pragma once

#include <memory>

#include "kavo_core/generated/cubic_asymmetric_vertex_base.hpp"
#include "kavo_core/generated/cubic_detached_vertex_base.hpp"
#include "kavo_core/generated/cubic_mirrored_vertex_base.hpp"

namespace kavo::model {

// Both handles on one line through the vertex, with one length.
class CubicMirroredVertex : public CubicMirroredVertexBase {
public:
    void setInPoint(const native::Vec2D& point) override;
    void setOutPoint(const native::Vec2D& point) override;

protected:
    native::Vec2D computeIn() const override;
    native::Vec2D computeOut() const override;
    void rotationChanged(double, double) override { handlesChanged(true, true); }
    void distanceChanged(double, double) override { handlesChanged(true, true); }
};

// Each handle points its own way.
class CubicDetachedVertex : public CubicDetachedVertexBase {
public:
    // Valid outside any document, at (x, y) with the given handle points.
    static std::shared_ptr<CubicDetachedVertex> fromValues(double x, double y, const native::Vec2D& in,
                                                           const native::Vec2D& out);
    void setInPoint(const native::Vec2D& point) override;
    void setOutPoint(const native::Vec2D& point) override;
    // A handle of (near) zero length is left out with its angle.
    bool exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const override;

protected:
    native::Vec2D computeIn() const override;
    native::Vec2D computeOut() const override;
    void inRotationChanged(double, double) override { handlesChanged(true, false); }
    void inDistanceChanged(double, double) override { handlesChanged(true, false); }
    void outRotationChanged(double, double) override { handlesChanged(false, true); }
    void outDistanceChanged(double, double) override { handlesChanged(false, true); }
};

// Both handles on one line through the vertex, each with its own length.
class CubicAsymmetricVertex : public CubicAsymmetricVertexBase {
public:
    void setInPoint(const native::Vec2D& point) override;
    void setOutPoint(const native::Vec2D& point) override;

protected:
    native::Vec2D computeIn() const override;
    native::Vec2D computeOut() const override;
    void rotationChanged(double, double) override { handlesChanged(true, true); }
    void inDistanceChanged(double, double) override { handlesChanged(true, true); }
    void outDistanceChanged(double, double) override { handlesChanged(true, true); }
};

}  // namespace kavo::model
