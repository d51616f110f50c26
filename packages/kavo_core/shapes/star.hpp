#pragma once

#include "kavo_core/generated/star_base.hpp"

namespace kavo::model {

class Star : public StarBase {
protected:
    void collectVertices(std::vector<VertexPoints>& out) override;
    void innerRadiusChanged(double, double) override { markPathDirty(); }
};

}  // namespace kavo::model
