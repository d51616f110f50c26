#include "kavo_core/shapes/mesh.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "kavo_core/bones/skin.hpp"
#include "kavo_core/bones/weight.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/contour_mesh_vertex.hpp"
#include "kavo_core/generated/forced_edge.hpp"
#include "kavo_core/generated/mesh_vertex.hpp"
#include "kavo_core/shapes/mesh_host.hpp"
#include "kavo_core/shapes/mesh_triangle_bytes.hpp"
#include "triangulation/constrain_delaunay.hpp"
#include "utilities/collections/erase.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& meshLog() { return utilities::Logger::get("Mesh"); }

}  // namespace

MeshTriangulation triangulateMeshPoints(const std::vector<double>& points, std::size_t contourCount,
                                        const std::vector<uint16_t>& edges, std::vector<uint16_t>& out) {
    // 16-bit indices would wrap onto other vertices.
    if (points.size() / 2 > Mesh::maxVertexCount) return MeshTriangulation::tooManyVertices;
    try {
        out = triangulation::triangulate(points, contourCount, edges);
    } catch (const std::exception&) {
        // The triangulation gives up on outlines it cannot repair.
        return MeshTriangulation::failed;
    }
    return MeshTriangulation::done;
}

std::string triangulationFailureText(MeshTriangulation result) {
    switch (result) {
        case MeshTriangulation::done: return "triangulated";
        case MeshTriangulation::skipped: return "nothing to triangulate";
        case MeshTriangulation::hostNotReady: return "the host is not ready";
        case MeshTriangulation::tooManyVertices:
            return "more than " + std::to_string(Mesh::maxVertexCount) + " vertices, which 16-bit indices cannot name";
        case MeshTriangulation::failed: return "the outline could not be triangulated";
    }
    return "";
}

MeshHost* Mesh::host() const { return MeshHost::from(parent()); }

MeshEditMode Mesh::editingMode() const {
    return editingModeValue() == 1 ? MeshEditMode::editing : MeshEditMode::off;
}

void Mesh::sortVertices() {
    std::stable_sort(vertices_.begin(), vertices_.end(),
                     [](const MeshVertex* a, const MeshVertex* b) { return a->childOrder() < b->childOrder(); });
}

void Mesh::childAdded(Component& child) {
    MeshBase::childAdded(child);
    auto* vertex = dynamic_cast<MeshVertex*>(&child);
    // The container tells each arrival once: no search of the list.
    if (vertex == nullptr) return;
    vertices_.push_back(vertex);
    markSkinDirty();
}

void Mesh::childRemoved(Component& child) {
    MeshBase::childRemoved(child);
    if (!utilities::eraseLastMatch(vertices_, dynamic_cast<MeshVertex*>(&child))) return;
    markSkinDirty();
}

void Mesh::detachLinks() {
    vertices_.clear();
    MeshBase::detachLinks();
}

Vertex* Mesh::skinVertex(size_t index) const { return vertices_[index]; }

const native::Mat2D& Mesh::skinnableWorldTransform() const {
    static const native::Mat2D identity;
    const auto* owner = dynamic_cast<const WorldTransformComponent*>(parent());
    return owner != nullptr ? owner->worldTransform() : identity;
}

void Mesh::markSkinDirty() {
    if (Skin* own = skin()) own->addDirt(ComponentDirt::path);
    addDirt(ComponentDirt::vertices);
}

void Mesh::buildDependencies() {
    MeshBase::buildDependencies();
    // Updated after its host, and after the bones through its skin.
    if (ContainerComponent* owner = parent()) owner->addDependent(*this);
    if (Skin* own = skin()) own->addDependent(*this);
}

void Mesh::disableDeformChanged() { addDirt(ComponentDirt::vertices); }

void Mesh::onDirty(int64_t dirt) {
    MeshBase::onDirty(dirt);
    if ((this->dirt() & ComponentDirt::vertices) == 0 || skin() == nullptr) return;
    for (MeshVertex* vertex : vertices_) {
        if ((vertex->dirt() & ComponentDirt::worldTransform) == 0) vertex->addDirt(ComponentDirt::worldTransform);
    }
}

void Mesh::onAddedDirty() {
    MeshBase::onAddedDirty();
    deserializeTriangleIndices();
}

void Mesh::onAdded() {
    MeshBase::onAdded();
    if (triangleIndexBytes().empty()) triangulate();
}

void Mesh::onRemoved() {
    unregisterPausedDeform();
    MeshBase::onRemoved();
}

bool Mesh::validate() {
    if (!MeshBase::validate() || !MeshHost::canHost(parent())) return false;
    return areTriangleIndicesValid();
}

bool Mesh::areTriangleIndicesValid() {
    if (!model::areTriangleIndicesValid(triangleIndices_, vertices_.size())) return false;
    if (vertices_.size() >= 3) setIsClosed(true);
    return true;
}

void Mesh::triangleIndexBytesChanged(const core::Bytes& /*from*/, const core::Bytes& /*to*/) {
    if (!isValidated()) return;
    deserializeTriangleIndices();
    addDirt(ComponentDirt::vertices);
}

void Mesh::deserializeTriangleIndices() {
    // The bytes may come from a file, a peer, an undo or the agent: an
    // unreadable list, or one naming a missing vertex, draws nothing rather
    // than reaching the renderer.
    auto decoded = decodeTriangleIndices(triangleIndexBytes());
    if (!decoded) {
        meshLog().warning("Dropped unreadable triangle bytes of " + toString());
        triangleIndices_.clear();
        return;
    }
    if (isValidated() && !model::areTriangleIndicesValid(*decoded, vertices_.size())) {
        meshLog().warning("Dropped triangle indices of " + toString() + " that do not name " +
                          std::to_string(vertices_.size()) + " vertices");
        triangleIndices_.clear();
        return;
    }
    triangleIndices_ = std::move(*decoded);
}

MeshTriangulation Mesh::triangulate() {
    if (parent() == nullptr || !isHeld()) return MeshTriangulation::skipped;
    sortVertices();
    if (!isClosed()) {
        if (!hasGeometry_ && triangleIndices_.empty()) return MeshTriangulation::skipped;
        triangleIndices_.clear();
        setTriangleIndexBytes({});
        clearGeometry();
        return MeshTriangulation::done;
    }
    const MeshHost* owner = host();
    if (owner == nullptr || !owner->meshHostReady()) return MeshTriangulation::hostNotReady;
    std::vector<double> points;
    points.reserve(vertices_.size() * 2);
    for (const MeshVertex* vertex : vertices_) {
        points.push_back(vertex->u() * owner->meshHostWidth());
        points.push_back(vertex->v() * owner->meshHostHeight());
    }
    std::vector<uint16_t> edges;
    for (const auto& child : children()) {
        const auto* edge = dynamic_cast<const ForcedEdge*>(child);
        if (edge == nullptr) continue;
        auto position = [&](const core::Id& id) -> std::ptrdiff_t {
            auto it = std::find_if(vertices_.begin(), vertices_.end(),
                                   [&](const MeshVertex* vertex) { return !id.isZero() && vertex->id() == id; });
            return it == vertices_.end() ? -1 : it - vertices_.begin();
        };
        const std::ptrdiff_t from = position(edge->fromId());
        const std::ptrdiff_t to = position(edge->toId());
        if (from < 0 || to < 0) continue;
        edges.push_back(static_cast<uint16_t>(from));
        edges.push_back(static_cast<uint16_t>(to));
    }
    std::size_t contour = 0;
    while (contour < vertices_.size() && vertices_[contour]->coreType() == ContourMeshVertex::typeKey) ++contour;

    const MeshTriangulation result = triangulateMeshPoints(points, contour, edges, triangleIndices_);
    if (result != MeshTriangulation::done) {
        meshLog().warning("Kept the triangles of " + toString() + ": " + triangulationFailureText(result));
        return result;
    }
    setTriangleIndexBytes(encodeTriangleIndices(triangleIndices_));
    if (triangleIndices_.empty()) clearGeometry();
    addDirt(ComponentDirt::vertices);
    return MeshTriangulation::done;
}

void Mesh::clearGeometry() {
    hasGeometry_ = false;
    positions_.clear();
    uvs_.clear();
}

void Mesh::update(int64_t dirt) {
    MeshBase::update(dirt);
    if ((dirt & ComponentDirt::vertices) == 0) return;
    sortVertices();
    if (!disableDeform()) {
        if (Skin* own = skin()) own->deform(*this);
    }
    const MeshHost* owner = host();
    bounds_ = native::AABB::emptyAccumulator();
    const std::size_t n = vertices_.size();
    positions_.resize(n * 2);
    uvs_.resize(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        const MeshVertex& vertex = *vertices_[i];
        native::Vec2D p(vertex.x(), vertex.y());
        if (disableDeform()) {
            p = owner != nullptr ? owner->meshLocalFromUV(vertex.u(), vertex.v()) : native::Vec2D();
        } else if (const Weight* weight = vertex.weight(); weight != nullptr && skin() != nullptr) {
            p = weight->deformedTranslation();
        }
        positions_[2 * i] = static_cast<float>(p.x);
        positions_[2 * i + 1] = static_cast<float>(p.y);
        bounds_.expandToPoint(p);
        uvs_[2 * i] = static_cast<float>(vertex.u());
        uvs_[2 * i + 1] = static_cast<float>(vertex.v());
    }
    hasGeometry_ = !triangleIndices_.empty() && model::areTriangleIndicesValid(triangleIndices_, n);
    if (!hasGeometry_) clearGeometry();
}

// ---- Hosts ----

bool MeshHost::canHost(const Component* component) {
    // Hosting goes by the exact type: the layout and leaf kinds of a nested
    // artboard are nested artboards but never hosts.
    if (component == nullptr) return false;
    const core::TypeKey key = component->coreType();
    return key == 100 || key == 92;
}

MeshHost* MeshHost::from(Component* component) {
    return canHost(component) ? dynamic_cast<MeshHost*>(component) : nullptr;
}

native::Vec2D MeshHost::meshUVFromLocal(native::Vec2D point) const {
    const native::AABB r = meshHostRect();
    const double w = r.maxX() - r.minX();
    const double h = r.maxY() - r.minY();
    return {w == 0 ? 0 : (point.x - r.minX()) / w, h == 0 ? 0 : (point.y - r.minY()) / h};
}

native::Vec2D MeshHost::meshLocalFromUV(double u, double v) const {
    const native::AABB r = meshHostRect();
    return {r.minX() + u * (r.maxX() - r.minX()), r.minY() + v * (r.maxY() - r.minY())};
}

namespace {

// A nested artboard of any mode that is no host (layout or leaf mode).
bool isNestedArtboardOutOfNodeMode(Component* component) {
    if (component == nullptr) return false;
    const core::TypeKey key = component->coreType();
    return (key == 92 || key == 451 || key == 452) && !MeshHost::canHost(component);
}

}  // namespace

std::optional<MeshHostBlock> meshHostBlockAddMesh(Component* component) {
    if (isNestedArtboardOutOfNodeMode(component)) return MeshHostBlock::meshNeedsNodeMode;
    return std::nullopt;
}

std::optional<MeshHostBlock> meshHostBlockAddNSlice(Component* component) {
    if (isNestedArtboardOutOfNodeMode(component)) return MeshHostBlock::nsliceNeedsNodeMode;
    return std::nullopt;
}

const char* meshHostBlockKey(MeshHostBlock block) {
    switch (block) {
        case MeshHostBlock::meshNeedsNodeMode: return "component_mesh_needs_node";
        case MeshHostBlock::nsliceNeedsNodeMode: return "component_nslice_needs_node";
        case MeshHostBlock::modeChangeHasMesh: return "component_mode_has_mesh";
        case MeshHostBlock::modeChangeHasNSlice: return "component_mode_has_nslice";
    }
    return "";
}

}  // namespace kavo::model
