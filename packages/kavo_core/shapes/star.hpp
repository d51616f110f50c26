#pragma once

#include "kavo_core/generated/star_base.hpp"

namespace kavo::model {

class Star : public StarBase {
public:
    // The generated answer is true for every key while exporting everything;
    // the flag word still goes out only through the path's own writer.
    bool exports(core::PropertyKey key, const core::ExportScope& scope) const override {
        return key != pathFlagsPropertyKey && StarBase::exports(key, scope);
    }
protected:
    void collectVertices(std::vector<VertexPoints>& out) override;
    void innerRadiusChanged(double, double) override { markPathDirty(); }
};

}  // namespace kavo::model
