#pragma once

#include <vector>

#include "kavo_core/generated/points_path_base.hpp"

namespace kavo::model {

enum class PointsPathEditMode { off, creating, editing };

// The editable path whose vertices are its own children, kept in child order.
class PointsPath : public PointsPathBase {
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

    // 1, -1, or 0 for fewer than two vertices or a degenerate outline.
    int measureWinding() const;

protected:
    void collectVertices(std::vector<VertexPoints>& out) override;

private:
    void sortVertices();
    std::vector<PathVertex*> vertices_;
};

}  // namespace kavo::model
