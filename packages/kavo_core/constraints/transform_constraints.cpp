#include <cmath>
#include <numbers>

#include "kavo_core/constraints/rotation_constraint.hpp"
#include "kavo_core/constraints/scale_constraint.hpp"
#include "kavo_core/constraints/transform_constraint.hpp"
#include "kavo_core/constraints/translation_constraint.hpp"

namespace kavo::model {

namespace {

// Channel values live in 32-bit floats.
double channelFloat(double value) { return static_cast<float>(value); }

double mixChannel(double from, double to, double t) { return from * (1 - t) + to * t; }

}  // namespace

// ---- Shared channel helpers ----

bool TransformComponentConstraint::moveSpace(TransformComponent& component,
                                             native::TransformComponents& components,
                                             bool toLocal) {
    native::Mat2D m;
    native::Mat2D::compose(m, components);
    const native::Mat2D& p = parentWorld(component);
    if (toLocal) {
        native::Mat2D inverse;
        if (!native::Mat2D::invert(inverse, p)) return false;
        m = inverse.mul(m);
    } else {
        m = p.mul(m);
    }
    native::Mat2D::decompose(m, components);
    return true;
}

bool TransformComponentConstraint::readTargetComponents(
    native::TransformComponents& components) const {
    native::Mat2D m;
    if (!readTarget(target()->worldTransform(), m)) return false;
    native::Mat2D::decompose(m, components);
    return true;
}

double TransformComponentConstraint::clampChannel(double value, bool useMin, double minValue,
                                                   bool useMax, double maxValue) {
    if (useMax && value > maxValue) value = maxValue;
    if (useMin && value < minValue) value = minValue;
    return value;
}

// ---- Transform ----

native::Mat2D TransformConstraint::targetTransform() const {
    const WorldTransformComponent* t = target();
    native::AABB bounds;
    if (const auto* transform = dynamic_cast<const TransformComponent*>(t)) {
        bounds = transform->localBounds();
    }
    const native::Mat2D origin = native::Mat2D::fromTranslate(
        bounds.minX() + bounds.width() * originX(), bounds.minY() + bounds.height() * originY());
    return t->worldTransform().mul(origin);
}

void TransformConstraint::constrainWorld(native::Mat2D& a, native::TransformComponents& ca,
                                         const native::Mat2D& b, native::TransformComponents& cb,
                                         double t) {
    native::Mat2D::decompose(a, ca);
    native::Mat2D::decompose(b, cb);
    cb.setRotation(positiveTurn(ca.rotation()) + shortestTurn(ca.rotation(), cb.rotation()) * t);
    cb.setX(mixChannel(ca.x(), cb.x(), t));
    cb.setY(mixChannel(ca.y(), cb.y(), t));
    cb.setScaleX(mixChannel(ca.scaleX(), cb.scaleX(), t));
    cb.setScaleY(mixChannel(ca.scaleY(), cb.scaleY(), t));
    cb.setSkew(mixChannel(ca.skew(), cb.skew(), t));
    native::Mat2D::compose(a, cb);
}

void TransformConstraint::constrain(TransformComponent& component) {
    const WorldTransformComponent* t = target();
    if (t == nullptr || t->isCollapsed()) return;
    native::Mat2D m;
    if (!readTarget(targetTransform(), m)) return;
    if (destSpace() == TransformSpace::local) m = parentWorld(component).mul(m);
    const double s = strength();
    constrainWorld(component.worldTransform(), componentsA_, m, componentsB_, s);
    landAnchor(component, s);
}

std::optional<std::string> TransformConstraint::timelinePropertyUIKey(core::PropertyKey key) {
    if (key == originXPropertyKey) return "origin_x";
    if (key == originYPropertyKey) return "origin_y";
    return std::nullopt;
}

// ---- Translation ----

void TranslationConstraint::constrain(TransformComponent& component) {
    const WorldTransformComponent* t = target();
    if (t != nullptr && t->isCollapsed()) return;
    native::Mat2D& w = component.worldTransform();
    const native::Vec2D t0 = w.translation();
    native::Vec2D r = t0;
    if (t != nullptr) {
        const bool destLocal = destSpace() == TransformSpace::local;
        native::Vec2D o;
        if (offset() && (doesCopy() || doesCopyY())) o = component.composedTranslation();
        native::Mat2D m;
        if (!readTarget(t->worldTransform(), m)) return;
        r.x = doesCopy() ? channelFloat(m[4] * copyFactor() + (offset() ? o.x : 0))
                         : (destLocal ? 0 : t0.x);
        r.y = doesCopyY() ? channelFloat(m[5] * copyFactorY() + (offset() ? o.y : 0))
                          : (destLocal ? 0 : t0.y);
        if (destLocal) r = parentWorld(component) * r;
    }
    const bool limitsLocal = minMaxSpace() == TransformSpace::local;
    if (limitsLocal) {
        native::Mat2D inverse;
        if (!native::Mat2D::invert(inverse, parentWorld(component))) return;
        r = inverse * r;
    }
    r.x = clampChannel(r.x, min(), minValue(), max(), maxValue());
    r.y = clampChannel(r.y, minY(), minValueY(), maxY(), maxValueY());
    if (limitsLocal) r = parentWorld(component) * r;
    const double s = strength();
    w[4] = static_cast<float>(mixChannel(t0.x, r.x, s));
    w[5] = static_cast<float>(mixChannel(t0.y, r.y, s));
    landAnchor(component, s);
}

// ---- Scale ----

void ScaleConstraint::constrain(TransformComponent& component) {
    const WorldTransformComponent* t = target();
    if (t != nullptr && t->isCollapsed()) return;
    native::TransformComponents& a = componentsA_;
    native::TransformComponents& b = componentsB_;
    native::Mat2D::decompose(component.worldTransform(), a);
    if (t == nullptr) {
        b = a;
    } else {
        if (!readTargetComponents(b)) return;
        const bool destLocal = destSpace() == TransformSpace::local;
        if (doesCopy()) {
            const double copied = channelFloat(b.scaleX() * copyFactor());
            b.setScaleX(offset() ? copied * component.scaleX() : copied);
        } else {
            b.setScaleX(destLocal ? 1 : a.scaleX());
        }
        if (doesCopyY()) {
            const double copied = channelFloat(b.scaleY() * copyFactorY());
            b.setScaleY(offset() ? copied * component.scaleY() : copied);
        } else {
            b.setScaleY(destLocal ? 1 : a.scaleY());
        }
        if (destLocal) moveSpace(component, b, false);
    }
    const bool limitsLocal = minMaxSpace() == TransformSpace::local;
    if (limitsLocal && !moveSpace(component, b, true)) return;
    b.setScaleX(clampChannel(b.scaleX(), min(), minValue(), max(), maxValue()));
    b.setScaleY(clampChannel(b.scaleY(), minY(), minValueY(), maxY(), maxValueY()));
    if (limitsLocal) moveSpace(component, b, false);
    const double s = strength();
    b.setRotation(a.rotation());
    b.setX(a.x());
    b.setY(a.y());
    b.setSkew(a.skew());
    b.setScaleX(mixChannel(a.scaleX(), b.scaleX(), s));
    b.setScaleY(mixChannel(a.scaleY(), b.scaleY(), s));
    composeKeepingAnchor(component, b);
}

// ---- Rotation ----

void RotationConstraint::constrain(TransformComponent& component) {
    constexpr double pi = std::numbers::pi;
    const WorldTransformComponent* t = target();
    if (t != nullptr && t->isCollapsed()) return;
    native::TransformComponents& a = componentsA_;
    native::TransformComponents& b = componentsB_;
    native::Mat2D::decompose(component.worldTransform(), a);
    if (t == nullptr) {
        b = a;
    } else {
        if (!readTargetComponents(b)) return;
        const bool destLocal = destSpace() == TransformSpace::local;
        if (doesCopy()) {
            const double copied = channelFloat(b.rotation() * copyFactor());
            b.setRotation(offset() ? copied + component.rotation() : copied);
        } else {
            b.setRotation(destLocal ? 0 : a.rotation());
        }
        if (destLocal) moveSpace(component, b, false);
    }
    const bool limitsLocal = minMaxSpace() == TransformSpace::local;
    if (limitsLocal && !moveSpace(component, b, true)) return;
    if (min() || max()) {
        const double centre = min() && max() ? (minValue() + maxValue()) / 2
                              : max()        ? maxValue()
                                             : minValue();
        const double v = positiveTurn(b.rotation() - centre + pi) - pi + centre;
        b.setRotation(clampChannel(v, min(), minValue(), max(), maxValue()));
    }
    if (limitsLocal) moveSpace(component, b, false);
    const double s = strength();
    b.setRotation(a.rotation() + shortestTurn(a.rotation(), b.rotation()) * s);
    b.setX(a.x());
    b.setY(a.y());
    b.setScaleX(a.scaleX());
    b.setScaleY(a.scaleY());
    b.setSkew(a.skew());
    composeKeepingAnchor(component, b);
}

}  // namespace kavo::model
