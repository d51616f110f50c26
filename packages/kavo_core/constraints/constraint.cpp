#include "kavo_core/constraints/constraint.hpp"

#include <cmath>
#include <numbers>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/constraints/targeted_constraint.hpp"
#include "kavo_core/constraints/transform_space_constraint.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

// ---- Constraint ----

TransformComponent* Constraint::constrainedComponent() const {
    return dynamic_cast<TransformComponent*>(parent());
}

bool Constraint::validate() {
    return ConstraintBase::validate() && constrainedComponent() != nullptr;
}

void Constraint::buildDependencies() {
    if (auto* p = parent()) p->addDependent(*this);
}

void Constraint::onDirty(int64_t) { markConstraintDirty(); }

void Constraint::markConstrainedDirty() {
    if (auto* component = constrainedComponent()) component->markTransformDirty();
}

void Constraint::markConstraintDirty() { markConstrainedDirty(); }

void Constraint::strengthChanged(double, double) { markConstrainedDirty(); }

void Constraint::flagsChanged(int64_t from, int64_t to) {
    ConstraintBase::flagsChanged(from, to);
    if (((from ^ to) & ComponentFlags::editorHidden) != 0) markConstraintDirty();
}

void Constraint::childOrderChanged(const fractional::FractionalIndex& from,
                                   const fractional::FractionalIndex& to) {
    ConstraintBase::childOrderChanged(from, to);
    markConstraintDirty();
}

void Constraint::onRemoved() {
    markConstraintDirty();
    ConstraintBase::onRemoved();
}

void Constraint::pasteAt(Component& target, bool) {
    Component* destination = &target;
    if (dynamic_cast<Constraint*>(&target) != nullptr) destination = target.parent();
    auto* container = dynamic_cast<TransformComponent*>(destination);
    if (container == nullptr || dynamic_cast<Artboard*>(container) != nullptr) return;
    container->appendChild(*this);
    container->sortChildren();
}

const native::Mat2D& Constraint::parentWorld(const Component& component) {
    if (const auto* p = dynamic_cast<const TransformComponent*>(component.parent())) {
        return p->worldTransform();
    }
    return native::Mat2D::identity();
}

native::Vec2D Constraint::inParentSpace(const Component& component, const native::Vec2D& point) {
    native::Mat2D inverse;
    native::Mat2D::invert(inverse, parentWorld(component));
    return inverse * point;
}

native::Mat2D Constraint::offsetInParentFrame(const TransformComponent& component,
                                              const native::Mat2D& m) {
    native::Mat2D result = component.worldTransform();
    const native::Mat2D& p = parentWorld(component);
    const native::Mat2D q = p.mul(m);
    result[4] = static_cast<float>(result[4] + (q[4] - p[4]));
    result[5] = static_cast<float>(result[5] + (q[5] - p[5]));
    return result;
}

void Constraint::composeLandingAnchor(TransformComponent& component,
                                      const native::TransformComponents& components, double t) {
    native::Mat2D::compose(component.worldTransform(), components);
    landAnchor(component, t);
}

void Constraint::landAnchor(TransformComponent& component, double t) {
    const native::Vec2D anchor = component.localAnchor();
    if (anchor.x == 0 && anchor.y == 0) return;
    native::Mat2D& w = component.worldTransform();
    w[4] = static_cast<float>(w[4] - (w[0] * anchor.x + w[2] * anchor.y) * t);
    w[5] = static_cast<float>(w[5] - (w[1] * anchor.x + w[3] * anchor.y) * t);
}

void Constraint::composeKeepingAnchor(TransformComponent& component,
                                      const native::TransformComponents& components) {
    native::Mat2D& w = component.worldTransform();
    const native::Vec2D anchor = component.localAnchor();
    if (anchor.x == 0 && anchor.y == 0) {
        native::Mat2D::compose(w, components);
        return;
    }
    const native::Vec2D before = w * anchor;
    native::Mat2D::compose(w, components);
    const native::Vec2D after = w * anchor;
    w[4] = static_cast<float>(w[4] + before.x - after.x);
    w[5] = static_cast<float>(w[5] + before.y - after.y);
}

double Constraint::positiveTurn(double value) {
    constexpr double turn = 2 * std::numbers::pi;
    double r = std::fmod(value, turn);
    if (r < 0) r += turn;
    return r;
}

double Constraint::shortestTurn(double from, double to) {
    constexpr double pi = std::numbers::pi;
    double d = positiveTurn(to) - positiveTurn(from);
    if (d > pi) {
        d -= 2 * pi;
    } else if (d < -pi) {
        d += 2 * pi;
    }
    return d;
}

// ---- TargetedConstraint ----

TargetedConstraint::TargetedConstraint()
    : onTargetRemoved_(core::makeRemovedCallback([this] { targetRemoved(); })) {}

TargetedConstraint::~TargetedConstraint() {
    if (auto old = target_.lock()) old->cancelWhenRemoved(onTargetRemoved_);
}

WorldTransformComponent* TargetedConstraint::target() const {
    return static_cast<WorldTransformComponent*>(target_.lock().get());
}

WorldTransformComponent* TargetedConstraint::resolveTarget(const core::Id& id) const {
    KavoFile* file = document();
    if (file == nullptr) return nullptr;
    return file->resolve<WorldTransformComponent>(id).get();
}

void TargetedConstraint::linkTarget(WorldTransformComponent* value) {
    WorldTransformComponent* old = target();
    if (old == value) return;
    if (old != nullptr) {
        old->cancelWhenRemoved(onTargetRemoved_);
        old->removeTargetFor(*this);
    }
    if (value != nullptr) {
        value->whenRemoved(onTargetRemoved_);
        value->addTargetFor(*this);
        target_ = std::static_pointer_cast<Component>(value->shared_from_this());
    } else {
        target_.reset();
    }
}

void TargetedConstraint::setTarget(WorldTransformComponent* value) {
    if (value == target()) return;
    linkTarget(value);
    setTargetId(value != nullptr ? value->id() : core::Id());
    markRebuildDependencies();
    markConstraintDirty();
}

void TargetedConstraint::targetRemoved() {
    // Undo and redo restore the matching id themselves.
    if (isApplyingJournalEntry()) return;
    setTarget(nullptr);
}

void TargetedConstraint::targetIdChanged(const core::Id&, const core::Id& to) {
    linkTarget(resolveTarget(to));
    markRebuildDependencies();
    markConstraintDirty();
}

void TargetedConstraint::onAddedDirty() {
    TargetedConstraintBase::onAddedDirty();
    linkTarget(resolveTarget(targetId()));
}

void TargetedConstraint::buildDependencies() {
    TargetedConstraintBase::buildDependencies();
    auto* component = constrainedComponent();
    if (auto* t = target(); t != nullptr && component != nullptr) t->addDependent(*component, this);
}

void TargetedConstraint::onRemoved() {
    TargetedConstraintBase::onRemoved();
    if (auto* old = target()) {
        old->cancelWhenRemoved(onTargetRemoved_);
        old->removeTargetFor(*this);
    }
    target_.reset();
}

// ---- TransformSpaceConstraint ----

bool TransformSpaceConstraint::readTarget(const native::Mat2D& source, native::Mat2D& out) const {
    out = source;
    if (sourceSpace() != TransformSpace::local) return true;
    native::Mat2D inverse;
    if (!native::Mat2D::invert(inverse, parentWorld(*target()))) return false;
    out = inverse.mul(source);
    return true;
}

}  // namespace kavo::model
