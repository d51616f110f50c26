#pragma once

#include "kavo_core/generated/points_common_path_base.hpp"

namespace kavo::model {

// A path with explicit vertices: its closed flag and its design-time winding,
// measured from the built outline and mirrored in the path flags.
class PointsCommonPath : public PointsCommonPathBase {
public:
    bool pathIsClosed() const override { return isClosed(); }
    bool pathIsClockwise() const override { return isClockwise(); }
    int64_t computePathFlags() const override;
    void update(int64_t dirt) override;

protected:
    void pathRebuilt() override { updateDesignTimeWinding(); }
    void isClosedChanged(bool, bool) override { markPathDirty(); }
    void isClockwiseChanged(bool, bool) override { syncPathFlags(); }
    // Measures the built outline's winding into isClockwise (unjournaled).
    virtual void updateDesignTimeWinding();
    // Whether the winding may be measured now (not while animating).
    virtual bool mayMeasureWinding() const;
    bool hasUpdated() const { return updated_; }

private:
    bool updated_ = false;
};

}  // namespace kavo::model
