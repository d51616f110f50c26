#pragma once

#include "kavo_core/generated/straight_vertex_base.hpp"

namespace kavo::model {

// A corner without control points; a radius rounds it (negative: inwards).
class StraightVertex : public StraightVertexBase {
public:
    // Valid outside any document, so its hooks run (generated outlines, previews).
    static std::shared_ptr<StraightVertex> procedural();
    VertexPoints points() const override {
        const native::Vec2D at = renderTranslation();
        return VertexPoints::straight(at.x, at.y, radius());
    }
    std::string toString() const override;

protected:
    void radiusChanged(double from, double to) override;
};

}  // namespace kavo::model
