#include "kavo_core/constraints/follow_path_constraint.hpp"

#include <cmath>
#include <numbers>

#include "kavo_core/constraints/list_follow_path_constraint.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/render/ffi_path_effects.hpp"
#include "kavo_native/render/ffi_render_path.hpp"

namespace kavo::model {

namespace {

FollowPathMeasureMaker& followPathMeasureMaker() {
    static FollowPathMeasureMaker maker;
    return maker;
}

std::unique_ptr<native::PathMeasure> measureFollowPath(native::RenderPath& path) {
    if (const auto& maker = followPathMeasureMaker()) return maker(path);
    if (auto* ffi = dynamic_cast<native::FFIRenderPath*>(&path)) {
        return native::PathMeasure::make(*ffi, 0.5);
    }
    return nullptr;
}

}  // namespace

void setFollowPathMeasureMaker(FollowPathMeasureMaker maker) {
    followPathMeasureMaker() = std::move(maker);
}

// ---- FollowPathConstraint ----

FollowPathConstraint::FollowPathConstraint() = default;
FollowPathConstraint::~FollowPathConstraint() = default;

bool FollowPathConstraint::hasPathTarget() const {
    const WorldTransformComponent* t = target();
    return dynamic_cast<const Shape*>(t) != nullptr || dynamic_cast<const Path*>(t) != nullptr;
}

bool FollowPathConstraint::validate() {
    if (!Constraint::validate()) return false;
    const WorldTransformComponent* t = resolveTarget(targetId());
    return t == nullptr || dynamic_cast<const Shape*>(t) != nullptr ||
           dynamic_cast<const Path*>(t) != nullptr;
}

void FollowPathConstraint::buildDependencies() {
    WorldTransformComponent* t = target();
    if (auto* shape = dynamic_cast<Shape*>(t)) {
        shape->addDependent(*this);
        // The shape updates before its paths: the world path needs theirs.
        for (Path* path : shape->paths()) path->addDependent(*this);
    } else if (auto* path = dynamic_cast<Path*>(t)) {
        if (Shape* owner = path->shape()) {
            owner->addDependent(*this);
        } else {
            path->addDependent(*this);
        }
    }
    if (auto* component = constrainedComponent()) addDependent(*component, this);
}

void FollowPathConstraint::update(int64_t) {
    std::vector<Path*> paths;
    WorldTransformComponent* t = target();
    if (auto* shape = dynamic_cast<Shape*>(t)) {
        paths = shape->paths();
    } else if (auto* path = dynamic_cast<Path*>(t)) {
        paths.push_back(path);
    } else {
        return;
    }
    if (worldPath_ == nullptr) {
        native::Factory* factory = pathRenderFactory();
        if (factory == nullptr) return;
        worldPath_ = factory->makePath();
    }
    worldPath_->reset();
    for (Path* path : paths) {
        if (native::RenderPath* built = path->renderPath()) {
            worldPath_->addPath(*built, path->pathTransform());
        }
    }
    measure_ = measureFollowPath(*worldPath_);
}

native::Mat2D FollowPathConstraint::targetTransform(double distance) {
    const WorldTransformComponent* t = target();
    if (!hasPathTarget()) return t->worldTransform();
    const native::PathMeasure* measure = measure_.get();
    std::unique_ptr<native::PathMeasure> once;
    if (measure == nullptr && worldPath_ != nullptr) {
        once = measureFollowPath(*worldPath_);
        measure = once.get();
    }
    native::Vec2D position;
    native::Vec2D tangent;
    if (measure != nullptr) {
        const auto query = measure->atPercentage(distance);
        position = std::get<0>(query);
        tangent = std::get<1>(query);
    }
    native::Mat2D result = t->worldTransform();
    if (orient()) {
        native::Mat2D::decompose(result, componentsB_);
        const double r0 = positiveTurn(componentsB_.rotation());
        double delta = std::atan2(tangent.y, tangent.x) - r0;
        if (delta > std::numbers::pi) {
            delta -= 2 * std::numbers::pi;
        } else if (delta < -std::numbers::pi) {
            delta += 2 * std::numbers::pi;
        }
        native::Mat2D::fromRotation(result, r0 + delta * strength());
    }
    native::Vec2D o;
    if (offset()) {
        if (const auto* component = constrainedComponent()) o = component->composedTranslation();
    }
    result[4] = static_cast<float>(position.x + o.x);
    result[5] = static_cast<float>(position.y + o.y);
    return result;
}

std::optional<native::TransformComponents> FollowPathConstraint::constrainHelper(
    const native::Mat2D& world, native::Mat2D target, const native::Mat2D* parentWorldMatrix) {
    if (sourceSpace() == TransformSpace::local) {
        native::Mat2D inverse;
        if (!native::Mat2D::invert(inverse, parentWorld(*this->target()))) return std::nullopt;
        target = inverse.mul(target);
    }
    if (destSpace() == TransformSpace::local && parentWorldMatrix != nullptr) {
        target = parentWorldMatrix->mul(target);
    }
    native::TransformComponents& a = componentsA_;
    native::TransformComponents& b = componentsB_;
    native::Mat2D::decompose(world, a);
    native::Mat2D::decompose(target, b);
    if (!orient()) b.setRotation(positiveTurn(a.rotation()));
    const double s = strength();
    b.setX(a.x() * (1 - s) + b.x() * s);
    b.setY(a.y() * (1 - s) + b.y() * s);
    b.setScaleX(a.scaleX());
    b.setScaleY(a.scaleY());
    b.setSkew(a.skew());
    return b;
}

void FollowPathConstraint::constrain(TransformComponent& component) {
    const WorldTransformComponent* t = target();
    if (t == nullptr || t->isCollapsed()) return;
    const native::Mat2D pulled = targetTransform(distance());
    const native::Mat2D* p =
        destSpace() == TransformSpace::local ? &parentWorld(component) : nullptr;
    const auto blended = constrainHelper(component.worldTransform(), pulled, p);
    if (!blended) return;
    composeLandingAnchor(component, *blended, strength());
}

std::optional<std::string> FollowPathConstraint::timelinePropertyUIKey(core::PropertyKey key) {
    if (key == distancePropertyKey) return "follow_distance";
    if (key == orientPropertyKey) return "follow_orient";
    return std::nullopt;
}

// ---- ListFollowPathConstraint ----

ListFollowPathConstraint::~ListFollowPathConstraint() { unregisterFromList(); }

ConstrainableList* ListFollowPathConstraint::registeredList() const {
    return dynamic_cast<ConstrainableList*>(registeredWith_.lock().get());
}

bool ListFollowPathConstraint::validate() {
    return FollowPathConstraint::validate() && dynamic_cast<ConstrainableList*>(parent()) != nullptr;
}

void ListFollowPathConstraint::buildDependencies() {
    FollowPathConstraint::buildDependencies();
    auto* list = dynamic_cast<ConstrainableList*>(parent());
    if (list == nullptr) return;
    if (registeredList() != list) unregisterFromList();
    list->addListConstraint(*this);
    registeredWith_ = std::static_pointer_cast<Component>(parent()->shared_from_this());
}

void ListFollowPathConstraint::unregisterFromList() {
    if (ConstrainableList* list = registeredList()) list->removeListConstraint(*this);
    registeredWith_.reset();
}

void ListFollowPathConstraint::onRemoved() {
    unregisterFromList();
    ListFollowPathConstraintBase::onRemoved();
}

void ListFollowPathConstraint::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    unregisterFromList();
    // Registers with the new list when the dependencies are rebuilt.
    ListFollowPathConstraintBase::parentChanged(from, to);
}

void ListFollowPathConstraint::constrainList(ConstrainableList& list) {
    if (isFlagged(ComponentFlags::editorHidden)) return;
    const native::Mat2D listWorld = list.listWorldTransform();
    const std::vector<native::Mat2D*> items = list.listItemTransforms();
    const std::size_t n = items.size();
    const double start = distance();
    const double step = n > 1 ? (distanceEnd() - start) / static_cast<double>(n - 1) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        constrainAtOffset(*items[i], distanceOffset() + start + static_cast<double>(i) * step,
                          listWorld);
    }
}

void ListFollowPathConstraint::constrainAtOffset(native::Mat2D& item, double at,
                                                 const native::Mat2D& listWorld) {
    const WorldTransformComponent* t = target();
    if (t == nullptr || t->isCollapsed()) return;
    const native::Mat2D pulled = targetTransform(at);
    const native::Mat2D* p = destSpace() == TransformSpace::local ? &listWorld : nullptr;
    const auto blended = constrainHelper(item, pulled, p);
    if (blended) native::Mat2D::compose(item, *blended);
}

std::optional<std::string> ListFollowPathConstraint::timelinePropertyUIKey(
    core::PropertyKey key) {
    if (key == distancePropertyKey) return "distance_start";
    if (key == distanceEndPropertyKey) return "distance_end";
    if (key == distanceOffsetPropertyKey) return "distance_offset";
    return FollowPathConstraint::timelinePropertyUIKey(key);
}

}  // namespace kavo::model
