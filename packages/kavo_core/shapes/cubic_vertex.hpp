#pragma once

#include <optional>

#include "kavo_core/generated/cubic_vertex_base.hpp"

namespace kavo::model {

// A path vertex with in and out control points, each stored by the kinds as a
// rotation and a distance from the vertex and cached here once computed.
class CubicVertex : public CubicVertexBase {
public:
    native::Vec2D inPoint() const;
    native::Vec2D outPoint() const;
    virtual void setInPoint(const native::Vec2D& point) = 0;
    virtual void setOutPoint(const native::Vec2D& point) = 0;
    native::Vec2D renderIn() const { return inPoint(); }
    native::Vec2D renderOut() const { return outPoint(); }
    VertexPoints points() const override {
        return VertexPoints::curve(renderTranslation(), renderIn(), renderOut());
    }
    // While set, point setters keep each new rotation within half a turn of
    // the previous one (a dragged handle keeps turning instead of jumping).
    bool continuousRotation = false;
    std::string toString() const override;

protected:
    virtual native::Vec2D computeIn() const = 0;
    virtual native::Vec2D computeOut() const = 0;
    void translationChanged() override;
    // Dirt on the vertex, the path dirtied, and the named caches dropped.
    void handlesChanged(bool dropIn, bool dropOut);
    // rotation moved by whole turns next to previous when continuousRotation is set.
    double wrapped(double previous, double rotation) const;

    mutable std::optional<native::Vec2D> inCache_;
    mutable std::optional<native::Vec2D> outCache_;
};

}  // namespace kavo::model
