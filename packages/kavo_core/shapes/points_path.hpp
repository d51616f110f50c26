#pragma once

#include <optional>
#include <vector>

#include "kavo_core/bones/skinnable.hpp"
#include "kavo_core/generated/points_path_base.hpp"

namespace kavo::model {

enum class PointsPathEditMode { off, creating, editing };

// The editable path whose vertices are its own children, kept in child order.
// A skin child may deform them: while skinned (a skin, deformation not
// paused) the drawn points are the deformed ones, already in world space.
class PointsPath : public PointsPathBase, public Skinnable {
public:
    const std::vector<PathVertex*>& vertexList() const override { return vertices_; }
    PointsPathEditMode editingMode() const;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void update(int64_t dirt) override;
    void detachLinks() override;

    // Reverses the direction while keeping the first vertex first.
    void reversePoints();
    // Starts the outline at the vertex; nothing for a vertex not in the path.
    void makeFirst(PathVertex& vertex);
    void sortVerticesByOrder();

    // 1, -1, or 0 for fewer than two vertices or a degenerate outline; of
    // the drawn points (deformed while skinned).
    int measureWinding() const;
    // The same of the stored points.
    int measureStoredWinding() const;

    // ---- Skinning ----
    Component& skinnableComponent() override { return *this; }
    size_t skinVertexCount() const override { return vertices_.size(); }
    Vertex* skinVertex(size_t index) const override;
    const native::Mat2D& skinnableWorldTransform() const override { return worldTransform(); }
    void bindingChanged() override { deformedWinding_ = 0; }
    // Rebuilds the outline, keeping the cached windings and the skin.
    void markSkinDirty() override { PointsPathBase::markPathDirty(); }
    bool isSkinned() const { return skin() != nullptr && !disableDeform(); }
    void markPathDirty() override;
    native::Mat2D pathTransform() const override;
    native::Mat2D inversePathTransform() const override;
    int winding() const override;
    void buildDependencies() override;
    void onDirty(int64_t dirt) override;
    void onRemoved() override;

protected:
    void collectVertices(std::vector<VertexPoints>& out) override;

private:
    void sortVertices();
    std::vector<PathVertex*> vertices_;
    mutable std::optional<int> designWinding_;
    mutable int deformedWinding_ = 0;
};

}  // namespace kavo::model
