#pragma once

#include <memory>
#include <vector>

#include "kavo_core/generated/vertex_base.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model {

class Weight;
class WeightedVertex;

// A point of a path or a mesh, in its parent's space. A skin's weights for
// it live in a weight child.
class Vertex : public VertexBase {
public:
    // The weight child, or null.
    Weight* weight() const;
    // Adds a default weight (the whole point on the first tendon) as the last child.
    virtual void initWeight();
    // One lane-set view per weighted point: the position, then (cubic) in and out.
    virtual std::vector<std::unique_ptr<WeightedVertex>> makeWeightHelpers();
    // Moves shares off lanes naming tendons at or past `tendonCount`, or adds
    // a missing weight; false when it had to repair (or the count is 0).
    bool validateWeight(int tendonCount);
    // Deforms the weighted points with the skin's bind transform and bone table.
    virtual void deform(const native::Mat2D& world, const std::vector<float>& boneTransforms);

    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void detachLinks() override;

private:
    // The raw pointer saves a lock on every outline build.
    std::weak_ptr<Component> weight_;
    Weight* weightPointer_ = nullptr;
};

}  // namespace kavo::model
