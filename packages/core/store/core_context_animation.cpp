#include "core/store/core_context.hpp"

namespace kavo::core {

void CoreContext::resetModifiedProperties(PropertyKeySets sets) {
    for (const auto& [objectId, keys] : sets) {
        auto object = resolve(objectId);
        if (!object) continue;
        for (PropertyKey key : keys) {
            resetBinded(*object, key);
            resetAnimated(*object, key);
        }
    }
}

// Each reset below takes the listed keys out of their map before resetting, so
// that hooks fired by a reset cannot change the map being walked.

bool CoreContext::startAnimating() {
    if (!boundProperties_) boundProperties_.emplace();
    if (animatedProperties_) return false;
    animatedProperties_.emplace();
    return true;
}

bool CoreContext::stopAnimating() {
    if (boundProperties_ && !isBinding_) {
        auto bound = std::move(*boundProperties_);
        boundProperties_.reset();
        resetModifiedProperties(std::move(bound));
    }
    if (!animatedProperties_) return false;
    auto animated = std::move(*animatedProperties_);
    animatedProperties_.reset();
    resetModifiedProperties(std::move(animated));
    return true;
}

void CoreContext::startBinding() {
    isBinding_ = true;
    if (!boundProperties_) boundProperties_.emplace();
}

void CoreContext::stopBinding() {
    isBinding_ = false;
    if (!boundProperties_) return;
    auto bound = std::move(*boundProperties_);
    if (animatedProperties_) {
        boundProperties_.emplace();
    } else {
        boundProperties_.reset();
    }
    resetModifiedProperties(std::move(bound));
}

void CoreContext::changeAnimatedProperty(Core& object, PropertyKey propertyKey, bool /*autoKey*/) {
    if (animatedProperties_) (*animatedProperties_)[object.id()].insert(propertyKey);
}

void CoreContext::changeBoundProperty(Core& object, PropertyKey propertyKey) {
    if (boundProperties_) (*boundProperties_)[object.id()].insert(propertyKey);
}

void CoreContext::resetAnimation(bool includeBindings) {
    if (animatedProperties_) {
        auto animated = std::move(*animatedProperties_);
        animatedProperties_.emplace();
        resetModifiedProperties(std::move(animated));
    }
    if (includeBindings) resetBind();
}

void CoreContext::resetBind() {
    if (!boundProperties_) return;
    auto bound = std::move(*boundProperties_);
    boundProperties_.emplace();
    resetModifiedProperties(std::move(bound));
}

bool CoreContext::hasOverriddenValues(const Core& object) const {
    return (animatedProperties_ && animatedProperties_->count(object.id()) != 0) ||
           (boundProperties_ && boundProperties_->count(object.id()) != 0);
}

}  // namespace kavo::core
