#include "kavo_core/shapes/path.hpp"

#include <algorithm>
#include <cctype>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/base/runtime_writing.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/cubic_vertex.hpp"
#include "kavo_core/shapes/path_vertex.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {

native::Factory* installedPathFactory = nullptr;

// Sends each command to the path's buffer and, when it has one, its render
// path, so an outline is computed once per build.
class PathBuildTee final : public native::PathInterface {
public:
    PathBuildTee(ComposedPathBuffer& buffer, native::PathInterface* render) : buffer_(buffer), render_(render) {}
    void moveTo(double x, double y) override {
        buffer_.moveTo(x, y);
        if (render_ != nullptr) render_->moveTo(x, y);
    }
    void lineTo(double x, double y) override {
        buffer_.lineTo(x, y);
        if (render_ != nullptr) render_->lineTo(x, y);
    }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        buffer_.cubicTo(c1x, c1y, c2x, c2y, x, y);
        if (render_ != nullptr) render_->cubicTo(c1x, c1y, c2x, c2y, x, y);
    }
    void close() override {
        buffer_.close();
        if (render_ != nullptr) render_->close();
    }

private:
    ComposedPathBuffer& buffer_;
    native::PathInterface* render_;
};

const std::vector<PathVertex*>& noPathVertices() {
    static const std::vector<PathVertex*> none;
    return none;
}

}  // namespace

void setPathRenderFactory(native::Factory* factory) { installedPathFactory = factory; }
native::Factory* pathRenderFactory() { return installedPathFactory; }

Path::Path() = default;
Path::~Path() = default;

native::RenderPath* Path::renderPath() {
    if (!isValid_) rebuild();
    return renderPath_.get();
}

const ComposedPathBuffer& Path::commands() {
    if (!isValid_) rebuild();
    return commands_;
}

bool Path::buildPath(native::PathInterface& target) {
    points_.clear();
    collectVertices(points_);
    return addVertices(target, points_, pathIsClosed());
}

bool Path::rebuild() {
    isValid_ = true;
    displayVertices_.reset();
    if (!renderPath_ && installedPathFactory != nullptr) renderPath_ = installedPathFactory->makePath(true);
    if (renderPath_) renderPath_->reset();
    commands_.reset();
    points_.clear();
    collectVertices(points_);
    PathBuildTee tee(commands_, renderPath_.get());
    if (!addVertices(tee, points_, pathIsClosed())) return false;
    pathRebuilt();
    return true;
}

void Path::collectVertices(std::vector<VertexPoints>& /*out*/) {}

const std::vector<PathVertex*>& Path::vertexList() const { return noPathVertices(); }

std::vector<std::shared_ptr<PathVertex>> Path::makeDisplayVertices(const std::vector<PathVertex*>& vertices,
                                                                   bool isClosed) {
    std::vector<std::shared_ptr<PathVertex>> out;
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i) {
        PathVertex& vertex = *vertices[i];
        const VertexPoints points = vertex.points();
        const bool openEnd = !isClosed && (i == 0 || i == n - 1);
        if (points.cubic || points.radius == 0 || openEnd) {
            out.push_back(std::static_pointer_cast<PathVertex>(vertex.shared_from_this()));
            continue;
        }
        const VertexPoints prev = vertices[(n + i - 1) % n]->points();
        const VertexPoints next = vertices[(i + 1) % n]->points();
        const RoundedCorner corner = roundCorner(points.position, points.radius, prev.cubic ? prev.out : prev.position,
                                                 next.cubic ? next.in : next.position);
        const fractional::FractionalIndex after =
            i + 1 < n ? vertices[i + 1]->childOrder() : fractional::FractionalIndex::max();
        auto first = DisplayCubicVertex::make();
        auto second = DisplayCubicVertex::make();
        first->setInPoint(corner.start);
        first->setOutPoint(corner.c1);
        first->setTranslation(corner.start);
        first->setChildOrder(vertex.childOrder());
        second->setInPoint(corner.c2);
        second->setOutPoint(corner.end);
        second->setTranslation(corner.end);
        second->setChildOrder(fractional::FractionalIndex::between(vertex.childOrder(), after));
        for (const auto& display : {first, second}) {
            display->setSourceVertex(&vertex);
            display->setIsCornerVertex(true);
            out.push_back(display);
        }
    }
    return out;
}

const std::vector<std::shared_ptr<PathVertex>>& Path::displayVertices() {
    if (!displayVertices_) displayVertices_ = makeDisplayVertices(vertexList(), pathIsClosed());
    return *displayVertices_;
}

void Path::markPathDirty() {
    addDirt(ComponentDirt::path);
    isValid_ = false;
    if (Shape* owner = shape()) owner->markComposerDirty();
    recomputeParentExpandableBounds(this);
}

int64_t Path::computePathFlags() const { return isEditorHidden() ? PathFlags::hidden : 0; }

void Path::syncPathFlags() {
    const int64_t value = computePathFlags();
    if (pathFlags() == value) return;
    // Derived from other state: neither journaled nor sent.
    if (KavoFile* file = document()) {
        file->withoutRecording([&] { setPathFlags(value); });
    } else {
        setPathFlags(value);
    }
}

Shape* Path::shape() const {
    auto owner = shape_.lock();
    return static_cast<Shape*>(owner.get());
}

bool Path::isHiddenByAncestor() const {
    return !isFlagged(ComponentFlags::visibilityOverride) &&
           parentResolvesFlag(ComponentFlags::editorHidden, ComponentFlags::visibilityOverride);
}

bool Path::isHiddenForComposer() const {
    if (isHiddenByAncestor()) return true;
    Artboard* board = artboard();
    return board != nullptr && board->hasIsolatedComponents() && !board->isInIsolationScope(*this);
}

native::AABB Path::localBounds() const {
    return const_cast<Path*>(this)->commands().bounds(native::Mat2D::identity());
}

native::AABB Path::computeBounds(const native::Mat2D& relativeTo) const {
    native::Mat2D transform;
    native::Mat2D::multiply(transform, relativeTo, pathTransform());
    return const_cast<Path*>(this)->commands().bounds(transform);
}

void Path::update(int64_t dirt) {
    PathBase::update(dirt);
    if ((dirt & (ComponentDirt::path | ComponentDirt::nSlicer)) != 0) rebuild();
}

void Path::onDirty(int64_t dirt) {
    PathBase::onDirty(dirt);
    constexpr int64_t composerDirt = ComponentDirt::nSlicer | ComponentDirt::worldTransform | ComponentDirt::path;
    if ((this->dirt() & composerDirt) != 0) {
        if (Shape* owner = shape()) owner->markComposerDirty();
    }
}

void Path::updateWorldTransform(bool notify) {
    recomputeParentExpandableBounds(this);
    PathBase::updateWorldTransform(notify);
    if (!native::Mat2D::invert(inversePathTransform_, pathTransform())) {
        inversePathTransform_ = native::Mat2D::identity();
    }
}

bool Path::isValidParent(const Component& candidate) const {
    bool found = false;
    candidate.walkAncestors([&](const Component& ancestor) {
        found = ancestor.coreType() == Shape::typeKey;
        return !found;
    });
    return found;
}

bool Path::validate() { return PathBase::validate() && shape() != nullptr; }

Shape* Path::nearestShapeAncestor() const {
    Shape* found = nullptr;
    if (auto* container = parent()) {
        container->walkAncestors([&](Component& ancestor) {
            if (ancestor.coreType() == Shape::typeKey) found = static_cast<Shape*>(&ancestor);
            return found == nullptr;
        });
    }
    return found;
}

void Path::visitAncestor(Component& ancestor) {
    PathBase::visitAncestor(ancestor);
    // The walk of a resolve starts at the component itself: the shape link
    // is taken afresh then, so a path that left its shape lets go of it.
    if (&ancestor == this) changeShape(nearestShapeAncestor());
}

void Path::changeShape(Shape* next) {
    Shape* current = shape();
    if (current == next) return;
    if (current != nullptr) current->removePath(*this);
    shape_.reset();
    if (next != nullptr) shape_ = std::static_pointer_cast<Component>(next->shared_from_this());
    if (next != nullptr) next->addPath(*this);
}

void Path::collapseChanged() {
    PathBase::collapseChanged();
    if (Shape* owner = shape()) owner->pathCollapseChanged();
}

void Path::onAdded() {
    PathBase::onAdded();
    if (Shape* owner = shape()) owner->markRebuildDependencies();
    syncPathFlags();
}

void Path::onRemoved() {
    changeShape(nullptr);
    recomputeParentExpandableBounds(this);
    PathBase::onRemoved();
}

void Path::detachLinks() {
    shape_.reset();
    PathBase::detachLinks();
}

std::string Path::defaultName() const {
    std::string text;
    if (Shape* owner = shape()) text = owner->name().empty() ? owner->defaultName() : owner->name();
    return text.empty() ? "Path" : text + " Path";
}

void Path::isHoleChanged(bool, bool) { markPathDirty(); }

void Path::flagsChanged(int64_t from, int64_t to) {
    PathBase::flagsChanged(from, to);
    syncPathFlags();
}

void Path::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    PathBase::parentChanged(from, to);
}

bool Path::exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const {
    // The flag word is written by the path itself, with the inherited hidden bit.
    if (propertyKey == pathFlagsPropertyKey) return false;
    return PathBase::exports(propertyKey, scope);
}

void Path::writeRuntimeProperties(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                                  core::RuntimeIdConverter& idConverter, const core::ExportScope& scope) const {
    PathBase::writeRuntimeProperties(writer, propertyToField, idConverter, scope);
    int64_t value = pathFlags();
    if (isHiddenByAncestor()) value |= PathFlags::hidden;
    if (value != 0 || scope.exportAll()) {
        KavoUintType::instance().writeRuntimeProperty(pathFlagsPropertyKey, writer, value, propertyToField);
    }
}

void Path::writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const {
    PathBase::writeBackup(object, scope);
    if (pathFlags() != 0) {
        detail::writeBackup(object, pathFlagsPropertyKey, FieldKind::uint, core::CoreValue(pathFlags()), scope);
    }
}

}  // namespace kavo::model
