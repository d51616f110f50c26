#include "kavo_core/component/transform_component.hpp"

#include <algorithm>

#include "kavo_core/component/node.hpp"

namespace kavo::model {

// ---- WorldTransformComponent ----

native::Vec2D WorldTransformComponent::worldTranslation() const {
    return {worldTransform_[4], worldTransform_[5]};
}

const native::Mat2D& WorldTransformComponent::parentWorldTransform() const {
    if (const auto* transformParent = dynamic_cast<const WorldTransformComponent*>(parent())) {
        return transformParent->worldTransform_;
    }
    return native::Mat2D::identity();
}

void WorldTransformComponent::notifyChangeWorldTransform() {
    if (worldTransformListener_) worldTransformListener_();
}

void WorldTransformComponent::opacityChanged(double /*from*/, double /*to*/) {
    markTransformDirtyFromOpacity();
}

// ---- TransformComponent ----

void TransformComponent::markTransformDirty() {
    if (!addDirt(ComponentDirt::transform)) return;
    markWorldTransformDirty();
}

void TransformComponent::update(int64_t dirt) {
    if ((dirt & ComponentDirt::transform) != 0) updateTransform();
    if ((dirt & ComponentDirt::worldTransform) != 0) updateWorldTransform();
}

void TransformComponent::updateTransform() {
    if (rotation() != 0) {
        native::Mat2D::fromRotation(transform_, rotation());
    } else {
        transform_ = native::Mat2D();
    }
    transform_[4] = static_cast<float>(positionX());
    transform_[5] = static_cast<float>(positionY());
    native::Mat2D::scaleByValues(transform_, scaleX(), scaleY());
}

void TransformComponent::updateWorldTransform(bool notify) {
    renderOpacity_ = opacity();
    if (const auto* transformParent = dynamic_cast<const TransformComponent*>(parent())) {
        renderOpacity_ *= transformParent->renderOpacity_;
    }
    composeWorldTransform();
    if (notify) notifyChangeWorldTransform();
}

void TransformComponent::composeWorldTransform() {
    if (const auto* transformParent = dynamic_cast<const TransformComponent*>(parent())) {
        native::Mat2D::multiply(worldTransform_, transformParent->worldTransform_, transform_);
    } else {
        worldTransform_ = transform_;
    }
}

std::vector<TransformComponent*> TransformComponent::contributingChain() {
    std::vector<TransformComponent*> chain;
    walkAncestors([&](Component& ancestor) {
        auto* transform = dynamic_cast<TransformComponent*>(&ancestor);
        if (transform == nullptr) return false;
        if (transform != this && !transform->contributesTransform()) return false;
        chain.push_back(transform);
        return true;
    });
    std::reverse(chain.begin(), chain.end());
    return chain;
}

native::Mat2D TransformComponent::computeWorldTransform(bool guaranteeInvertible) {
    native::Mat2D world;
    for (TransformComponent* member : contributingChain()) {
        native::Mat2D local;
        if (member->rotation() != 0) native::Mat2D::fromRotation(local, member->rotation());
        local[4] = static_cast<float>(member->positionX() + member->layoutOffsetX());
        local[5] = static_cast<float>(member->positionY() + member->layoutOffsetY());
        double sx = member->scaleX();
        double sy = member->scaleY();
        if (guaranteeInvertible) {
            if (sx == 0) sx = 0.01;
            if (sy == 0) sy = 0.01;
        }
        native::Mat2D::scaleByValues(local, sx, sy);
        native::Mat2D product;
        native::Mat2D::multiply(product, world, local);
        world = product;
    }
    return world;
}

void TransformComponent::calculateWorldTransform() {
    for (TransformComponent* member : contributingChain()) {
        member->updateTransform();
        member->updateWorldTransform();
    }
}

void TransformComponent::compensate(const native::Mat2D* world) {
    const native::Mat2D target = world != nullptr ? *world : worldTransform_;
    native::Mat2D parentWorld;
    auto* transformParent = dynamic_cast<TransformComponent*>(parent());
    if (transformParent != nullptr && transformParent->contributesTransform()) {
        if (world != nullptr) {
            parentWorld = transformParent->worldTransform_;
        } else {
            parentWorld = transformParent->computeWorldTransform();
        }
    }
    native::Mat2D inverse;
    if (!native::Mat2D::invert(inverse, parentWorld)) return;
    native::Mat2D local;
    native::Mat2D::multiply(local, inverse, target);
    native::TransformComponents parts;
    native::Mat2D::decompose(local, parts);
    setScaleX(parts.scaleX());
    setScaleY(parts.scaleY());
    setRotation(parts.rotation());
    compensatePosition(parts.x(), parts.y());
}

void TransformComponent::buildDependencies() {
    if (auto* container = parent()) container->addDependent(*this);
}

void TransformComponent::rotationChanged(double, double) { markTransformDirty(); }
void TransformComponent::scaleXChanged(double, double) { markTransformDirty(); }
void TransformComponent::scaleYChanged(double, double) { markTransformDirty(); }

void TransformComponent::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    Component::parentChanged(from, to);
    markWorldTransformDirty();
}

// ---- Node ----

void Node::compensatePosition(double x, double y) {
    setX(x);
    setY(y);
}

void Node::updateWorldTransform(bool notify) {
    localTransformStale_ = true;
    TransformComponent::updateWorldTransform(notify);
}

const native::Mat2D& Node::localTransform() const {
    if (!localTransformStale_) return localTransform_;
    localTransformStale_ = false;
    localTransform_ = native::Mat2D();
    if (const auto* transformParent = dynamic_cast<const TransformComponent*>(parent())) {
        native::Mat2D inverse;
        if (native::Mat2D::invert(inverse, transformParent->worldTransform())) {
            native::Mat2D::multiply(localTransform_, inverse, worldTransform());
        }
    }
    return localTransform_;
}

double Node::computedLocalXCore() const { return localTransform()[4]; }
double Node::computedLocalYCore() const { return localTransform()[5]; }

void Node::xChanged(double, double) { markTransformDirty(); }
void Node::yChanged(double, double) { markTransformDirty(); }

}  // namespace kavo::model
