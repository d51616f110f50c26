#include <cmath>
#include <numbers>
#include <sstream>

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/shapes/cubic_handles.hpp"
#include "kavo_core/shapes/cubic_vertex.hpp"
#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/path_vertex.hpp"
#include "kavo_core/shapes/straight_vertex.hpp"

namespace kavo::model {

using native::Vec2D;

namespace {

std::string vertexPointText(const Vec2D& p) {
    std::ostringstream out;
    out << p.x << ", " << p.y;
    return out.str();
}

// Handles shorter than this are not written with their angle.
constexpr double minExportedHandle = 0.001;

}  // namespace

// ---- PathVertex ----

void PathVertex::setTranslation(const Vec2D& point) {
    setX(point.x);
    setY(point.y);
}

PathVertex* PathVertex::sourceVertex() const { return static_cast<PathVertex*>(source_.lock().get()); }

void PathVertex::setSourceVertex(PathVertex* source) {
    source_.reset();
    if (source != nullptr) source_ = source->shared_from_this();
}

const PathVertex& PathVertex::coreVertex() const {
    const PathVertex* vertex = this;
    // Bounded like every other walk: a source cycle ends it.
    for (int i = 0; i < maxAncestorWalk; ++i) {
        const PathVertex* source = vertex->sourceVertex();
        if (source == nullptr) break;
        vertex = source;
    }
    return *vertex;
}

Path* PathVertex::path() const { return dynamic_cast<Path*>(parent()); }

bool PathVertex::validate() { return Component::validate() && path() != nullptr; }

void PathVertex::userDataChanged(ComponentUserData* value) {
    boundsDelegate_.reset();
    if (dynamic_cast<BoundsDelegate*>(value) != nullptr) boundsDelegate_ = userData();
}



std::string PathVertex::timelineName() const {
    Path* owner = path();
    if (owner == nullptr) return "Orphaned Vertex???";
    const auto& list = owner->vertexList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == this) return "Vertex " + std::to_string(i + 1);
    }
    return "Vertex 0";
}

void PathVertex::xChanged(double, double) { translationChanged(); }
void PathVertex::yChanged(double, double) { translationChanged(); }

void PathVertex::translationChanged() {
    addDirt(ComponentDirt::worldTransform);
    markGeometryDirty();
    // Told at once: vertices take no part in the update passes. The editor
    // owns its item; one that went away is not told.
    if (auto held = boundsDelegate_.lock()) {
        if (auto* delegate = dynamic_cast<BoundsDelegate*>(held.get())) delegate->boundsChanged();
    }
}

void PathVertex::childOrderChanged(const fractional::FractionalIndex& from, const fractional::FractionalIndex& to) {
    Component::childOrderChanged(from, to);
    markGeometryDirty();
    if (auto* container = parent()) container->addDirt(ComponentDirt::vertices);
}

void PathVertex::markGeometryDirty() {
    if (Path* owner = path()) owner->markPathDirty();
}

// ---- StraightVertex ----

std::shared_ptr<StraightVertex> StraightVertex::procedural() {
    auto vertex = std::make_shared<StraightVertex>();
    vertex->setValidated(true);
    return vertex;
}

std::string StraightVertex::toString() const {
    std::ostringstream out;
    out << "x[" << x() << "], y[" << y() << "], r[" << radius() << "]";
    return out.str();
}

void StraightVertex::radiusChanged(double, double) { markGeometryDirty(); }

// ---- CubicVertex ----

Vec2D CubicVertex::inPoint() const {
    if (!inCache_) inCache_ = computeIn();
    return *inCache_;
}

Vec2D CubicVertex::outPoint() const {
    if (!outCache_) outCache_ = computeOut();
    return *outCache_;
}

std::string CubicVertex::toString() const {
    return "in " + vertexPointText(inPoint()) + " | " + vertexPointText(translation()) + " | out " +
           vertexPointText(outPoint());
}

void CubicVertex::translationChanged() {
    PathVertex::translationChanged();
    inCache_.reset();
    outCache_.reset();
}

void CubicVertex::handlesChanged(bool dropIn, bool dropOut) {
    addDirt(ComponentDirt::worldTransform);
    markGeometryDirty();
    if (dropIn) inCache_.reset();
    if (dropOut) outCache_.reset();
}

double CubicVertex::wrapped(double previous, double rotation) const {
    return model::continuousRotation(previous, rotation);
}

void CubicVertex::writeHandle(const Vec2D& point, std::optional<Vec2D>& cache, double turn,
                              const HandleWriters& writers) {
    const double previous = writers.rotation();
    const HandlePolar polar = handleFromPoint(translation(), point);
    // Each write drops caches; the point set is cached after both, so it reads back exactly.
    writers.setDistance(polar.distance);
    writers.setRotation(polar.rotation + turn);
    cache = point;
    if (continuousRotation) writers.setRotation(wrapped(previous, writers.rotation()));
}

std::shared_ptr<DisplayCubicVertex> DisplayCubicVertex::make() {
    auto vertex = std::make_shared<DisplayCubicVertex>();
    vertex->setValidated(true);
    return vertex;
}

// ---- CubicMirroredVertex ----

Vec2D CubicMirroredVertex::computeIn() const { return handlePoint(translation(), rotation(), -distance()); }
Vec2D CubicMirroredVertex::computeOut() const { return handlePoint(translation(), rotation(), distance()); }

void CubicMirroredVertex::setOutPoint(const Vec2D& point) {
    writeHandle(point, outCache_, 0,
                {[this] { return rotation(); }, [this](double v) { setRotation(v); }, [this](double v) { setDistance(v); }});
}

void CubicMirroredVertex::setInPoint(const Vec2D& point) {
    const Vec2D t = translation();
    setOutPoint(t - (point - t));
}

// ---- CubicDetachedVertex ----

std::shared_ptr<CubicDetachedVertex> CubicDetachedVertex::fromValues(double x, double y, const Vec2D& in,
                                                                     const Vec2D& out) {
    auto vertex = std::make_shared<CubicDetachedVertex>();
    vertex->setValidated(true);
    vertex->setX(x);
    vertex->setY(y);
    vertex->setInPoint(in);
    vertex->setOutPoint(out);
    return vertex;
}

Vec2D CubicDetachedVertex::computeIn() const { return handlePoint(translation(), inRotation(), inDistance()); }
Vec2D CubicDetachedVertex::computeOut() const { return handlePoint(translation(), outRotation(), outDistance()); }

void CubicDetachedVertex::setInPoint(const Vec2D& point) {
    writeHandle(point, inCache_, 0,
                {[this] { return inRotation(); }, [this](double v) { setInRotation(v); },
                 [this](double v) { setInDistance(v); }});
}

void CubicDetachedVertex::setOutPoint(const Vec2D& point) {
    writeHandle(point, outCache_, 0,
                {[this] { return outRotation(); }, [this](double v) { setOutRotation(v); },
                 [this](double v) { setOutDistance(v); }});
}

bool CubicDetachedVertex::exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const {
    switch (propertyKey) {
        case inRotationPropertyKey:
        case inDistancePropertyKey:
            // NaN compares false, so a NaN handle is left out too.
            return std::abs(inDistance()) > minExportedHandle;
        case outRotationPropertyKey:
        case outDistancePropertyKey:
            return std::abs(outDistance()) > minExportedHandle;
        default:
            return CubicDetachedVertexBase::exports(propertyKey, scope);
    }
}

// ---- CubicAsymmetricVertex ----

Vec2D CubicAsymmetricVertex::computeIn() const { return handlePoint(translation(), rotation(), -inDistance()); }
Vec2D CubicAsymmetricVertex::computeOut() const { return handlePoint(translation(), rotation(), outDistance()); }

void CubicAsymmetricVertex::setOutPoint(const Vec2D& point) {
    writeHandle(point, outCache_, 0,
                {[this] { return rotation(); }, [this](double v) { setRotation(v); },
                 [this](double v) { setOutDistance(v); }});
}

void CubicAsymmetricVertex::setInPoint(const Vec2D& point) {
    // The in handle lies opposite the rotation.
    writeHandle(point, inCache_, std::numbers::pi,
                {[this] { return rotation(); }, [this](double v) { setRotation(v); },
                 [this](double v) { setInDistance(v); }});
}

}  // namespace kavo::model
