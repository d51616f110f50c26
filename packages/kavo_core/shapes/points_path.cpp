#include <algorithm>
#include <numbers>

#include "kavo_core/bones/skin.hpp"
#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/path_vertex.hpp"
#include "kavo_core/shapes/points_common_path.hpp"
#include "kavo_core/shapes/points_path.hpp"
#include "utilities/collections/erase.hpp"

namespace kavo::model {

// ---- PointsCommonPath ----

int64_t PointsCommonPath::computePathFlags() const {
    int64_t value = Path::computePathFlags();
    if (!isClockwise()) value |= PathFlags::counterClockwise;
    return value;
}

void PointsCommonPath::update(int64_t dirt) {
    updated_ = true;
    PointsCommonPathBase::update(dirt);
    if ((dirt & ComponentDirt::worldTransform) != 0) updateDesignTimeWinding();
}

bool PointsCommonPath::mayMeasureWinding() const { return !isAnimating().value_or(false); }

void PointsCommonPath::updateDesignTimeWinding() {
    if (!updated_ || !mayMeasureWinding()) return;
    if (!isPathValid()) rebuild();
    const int measured = measureWinding(builtPoints(), isClosed());
    // A degenerate outline keeps the winding it had.
    if (measured != 0) setIsClockwise(measured > 0);
}

// ---- PointsPath ----

PointsPathEditMode PointsPath::editingMode() const {
    const int64_t value = editingModeValue();
    return value >= 0 && value <= 2 ? static_cast<PointsPathEditMode>(value) : PointsPathEditMode::off;
}

void PointsPath::childAdded(Component& child) {
    PointsPathBase::childAdded(child);
    auto* vertex = dynamic_cast<PathVertex*>(&child);
    // The container tells each arrival once: no search of the list.
    if (vertex == nullptr) return;
    vertices_.push_back(vertex);
    markPathDirty();
    addDirt(ComponentDirt::vertices);
}

void PointsPath::childRemoved(Component& child) {
    PointsPathBase::childRemoved(child);
    if (!utilities::eraseLastMatch(vertices_, dynamic_cast<PathVertex*>(&child))) return;
    markPathDirty();
}

void PointsPath::detachLinks() {
    // The document is closing: its shapes leave the paused set.
    forgetPausedDeform();
    vertices_.clear();
    PointsPathBase::detachLinks();
}

void PointsPath::update(int64_t dirt) {
    if ((dirt & ComponentDirt::vertices) != 0) sortVertices();
    // The path depends on its skin, whose bone transforms are fresh by now.
    if ((dirt & ComponentDirt::path) != 0 && isSkinned()) skin()->deform(*this);
    PointsPathBase::update(dirt);
}

void PointsPath::sortVertices() {
    std::stable_sort(vertices_.begin(), vertices_.end(),
                     [](const PathVertex* a, const PathVertex* b) { return a->childOrder() < b->childOrder(); });
}

void PointsPath::sortVerticesByOrder() {
    sortVertices();
    markPathDirty();
}

void PointsPath::collectVertices(std::vector<VertexPoints>& out) {
    out.reserve(vertices_.size());
    for (const PathVertex* vertex : vertices_) out.push_back(vertex->points());
}

int PointsPath::measureWinding() const {
    std::vector<VertexPoints> points;
    points.reserve(vertices_.size());
    for (const PathVertex* vertex : vertices_) points.push_back(vertex->points());
    return model::measureWinding(points, isClosed());
}

void PointsPath::reversePoints() {
    const size_t n = vertices_.size();
    if (n < 2) return;
    std::vector<fractional::FractionalIndex> orders;
    for (size_t i = 1; i < n; ++i) orders.push_back(vertices_[i]->childOrder());
    const std::vector<PathVertex*> before = vertices_;
    for (size_t k = 0; k < orders.size(); ++k) before[n - 1 - k]->setChildOrder(orders[k]);
    for (PathVertex* vertex : before) {
        if (auto* mirrored = dynamic_cast<CubicMirroredVertex*>(vertex)) {
            mirrored->setRotation(mirrored->rotation() + std::numbers::pi);
        } else if (auto* detached = dynamic_cast<CubicDetachedVertex*>(vertex)) {
            const double inDistance = detached->inDistance();
            const double inRotation = detached->inRotation();
            detached->setInDistance(detached->outDistance());
            detached->setOutDistance(inDistance);
            detached->setInRotation(detached->outRotation());
            detached->setOutRotation(inRotation);
        } else if (auto* asymmetric = dynamic_cast<CubicAsymmetricVertex*>(vertex)) {
            const double inDistance = asymmetric->inDistance();
            asymmetric->setInDistance(asymmetric->outDistance());
            asymmetric->setOutDistance(inDistance);
            asymmetric->setRotation(asymmetric->rotation() + std::numbers::pi);
        }
    }
    sortVerticesByOrder();
}

void PointsPath::makeFirst(PathVertex& vertex) {
    const auto it = std::find(vertices_.begin(), vertices_.end(), &vertex);
    if (it == vertices_.end()) return;
    const size_t n = vertices_.size();
    const size_t start = static_cast<size_t>(it - vertices_.begin());
    std::vector<fractional::FractionalIndex> orders;
    for (PathVertex* v : vertices_) orders.push_back(v->childOrder());
    const std::vector<PathVertex*> before = vertices_;
    for (size_t j = 0; j < n; ++j) before[(start + j) % n]->setChildOrder(orders[j]);
    sortVerticesByOrder();
}

// ---- Skinning ----

int PointsPath::measureStoredWinding() const {
    std::vector<VertexPoints> points;
    points.reserve(vertices_.size());
    for (const PathVertex* vertex : vertices_) {
        if (const auto* cubic = dynamic_cast<const CubicVertex*>(vertex)) {
            points.push_back(VertexPoints::curve(cubic->translation(), cubic->inPoint(), cubic->outPoint()));
        } else {
            points.push_back(VertexPoints::straight(vertex->x(), vertex->y()));
        }
    }
    return model::measureWinding(points, isClosed());
}

Vertex* PointsPath::skinVertex(size_t index) const { return vertices_[index]; }

void PointsPath::markPathDirty() {
    designWinding_.reset();
    deformedWinding_ = 0;
    if (Skin* own = skin()) own->addDirt(ComponentDirt::path);
    PointsPathBase::markPathDirty();
}

native::Mat2D PointsPath::pathTransform() const {
    return isSkinned() ? native::Mat2D() : PointsPathBase::pathTransform();
}

native::Mat2D PointsPath::inversePathTransform() const {
    return isSkinned() ? native::Mat2D() : PointsPathBase::inversePathTransform();
}

int PointsPath::winding() const {
    const int stored = PointsPathBase::winding();
    if (!isSkinned()) return stored;
    const Skin& own = *skin();
    if (!designWinding_) designWinding_ = measureStoredWinding();
    // The stored outline's winding as the skin's bind frame shows it.
    int framed = *designWinding_ * Skin::orientation(own.xx(), own.xy(), own.yx(), own.yy());
    if (framed == 0) framed = deformedWinding_;
    const int bones = own.windingSign();
    if (bones != 0 && framed != 0) return framed * bones;
    const int measured = measureWinding();
    if (measured == 0) return stored;
    if (bones != 0) deformedWinding_ = bones * measured;
    return measured;
}

void PointsPath::buildDependencies() {
    PointsPathBase::buildDependencies();
    if (Skin* own = skin()) own->addDependent(*this);
}

void PointsPath::onDirty(int64_t dirt) {
    PointsPathBase::onDirty(dirt);
    if ((this->dirt() & ComponentDirt::path) == 0 || skin() == nullptr) return;
    for (PathVertex* vertex : vertices_) {
        if ((vertex->dirt() & ComponentDirt::worldTransform) == 0) vertex->addDirt(ComponentDirt::worldTransform);
    }
}

void PointsPath::onRemoved() {
    unregisterPausedDeform();
    PointsPathBase::onRemoved();
}

}  // namespace kavo::model
