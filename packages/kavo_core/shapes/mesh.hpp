#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavo_core/bones/skinnable.hpp"
#include "kavo_core/generated/mesh_base.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::model {

class MeshHost;
class MeshVertex;

enum class MeshEditMode { off = 0, editing = 1 };

// What a triangulation did.
enum class MeshTriangulation {
    done,
    // Not held, no parent, or the mesh is open and had nothing to clear.
    skipped,
    // No ready host: the previous triangles stay.
    hostNotReady,
    // More vertices than 16-bit indices name: the previous triangles stay.
    tooManyVertices,
    // The outline could not be triangulated: the previous triangles stay.
    failed,
};

// Triangles of mesh points (x, y pairs in the host rectangle): the first
// `contourCount` run around the outline, `edges` are forced index pairs.
// `out` is untouched unless the answer is `done`. Tracing and subdivision
// hand their points through here too.
MeshTriangulation triangulateMeshPoints(const std::vector<double>& points, std::size_t contourCount,
                                        const std::vector<uint16_t>& edges, std::vector<uint16_t>& out);
// The report of a triangulation result, for logs and the editor.
std::string triangulationFailureText(MeshTriangulation result);

// A triangle mesh deforming its host's picture. Its vertex children keep
// their place in the host rectangle (u, v) and their position (x, y); the
// triangles are stored as bytes so a loaded mesh draws without
// triangulating. A skin child may deform the vertices. UI thread only.
class Mesh : public MeshBase, public Skinnable {
public:
    // 16-bit indices name at most this many vertices.
    static constexpr std::size_t maxVertexCount = 65535;

    MeshHost* host() const;
    MeshEditMode editingMode() const;
    // The vertex children in child order (as of the last sort).
    const std::vector<MeshVertex*>& vertices() const { return vertices_; }
    const std::vector<uint16_t>& triangleIndices() const { return triangleIndices_; }
    // Two floats per vertex, as the last update left them.
    const std::vector<float>& vertexPositions() const { return positions_; }
    const std::vector<float>& uvPositions() const { return uvs_; }
    const native::AABB& bounds() const { return bounds_; }
    // Whether the last update left triangles to draw.
    bool draws() const { return hasGeometry_; }

    // Recomputes the triangles of a closed mesh from its vertices, outline
    // and forced edges; empties them for an open one.
    MeshTriangulation triangulate();

    void sortVertices();
    void update(int64_t dirt) override;
    void onDirty(int64_t dirt) override;
    void onAddedDirty() override;
    void onAdded() override;
    void onRemoved() override;
    bool validate() override;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void detachLinks() override;
    void buildDependencies() override;

    // ---- Skinning ----
    Component& skinnableComponent() override { return *this; }
    size_t skinVertexCount() const override { return vertices_.size(); }
    Vertex* skinVertex(size_t index) const override;
    const native::Mat2D& skinnableWorldTransform() const override;
    void bindingChanged() override {}
    void markSkinDirty() override;

protected:
    void triangleIndexBytesChanged(const core::Bytes& from, const core::Bytes& to) override;
    void disableDeformChanged() override;

private:
    // Decodes the stored bytes; malformed bytes give no triangles.
    void deserializeTriangleIndices();
    bool areTriangleIndicesValid();
    void clearGeometry();

    std::vector<MeshVertex*> vertices_;
    std::vector<uint16_t> triangleIndices_;
    std::vector<float> positions_;
    std::vector<float> uvs_;
    native::AABB bounds_ = native::AABB::emptyAccumulator();
    bool hasGeometry_ = false;
};

}  // namespace kavo::model
