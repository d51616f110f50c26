#include "kavo_core/artboard/nested_animation.hpp"

#include <algorithm>

#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

namespace {

constexpr core::TypeKey nestedStateMachineTypeKey = 95;
constexpr core::TypeKey stateMachineTypeKey = 53;
constexpr core::TypeKey linearAnimationTypeKey = 31;
constexpr core::PropertyKey animationNamePropertyKey = 55;

}  // namespace

NestedAnimation::NestedAnimation() = default;

NestedAnimation::~NestedAnimation() = default;

core::TypeKey NestedAnimation::animationKind() const {
    return coreType() == nestedStateMachineTypeKey ? stateMachineTypeKey : linearAnimationTypeKey;
}

NestedArtboard* NestedAnimation::nestedArtboard() const {
    return dynamic_cast<NestedArtboard*>(parent());
}

std::shared_ptr<core::Core> NestedAnimation::resolveAnimation(const core::Id& id) const {
    KavoFile* file = document();
    if (file == nullptr || id == core::Id()) return nullptr;
    auto found = file->resolve<ModelObject>(id);
    if (!found) return nullptr;
    const auto types = found->coreTypes();
    if (std::find(types.begin(), types.end(), animationKind()) == types.end()) return nullptr;
    return found;
}

void NestedAnimation::setAnimation(const std::shared_ptr<core::Core>& next) {
    auto current = animation_.lock();
    if (current == next) return;
    if (!onAnimationRemoved_) {
        onAnimationRemoved_ =
            core::makeRemovedCallback([weak = std::weak_ptr<core::Core>(weak_from_this())] {
                auto self = weak.lock();
                // Replayed changes remove it themselves.
                if (!self || self->nullableContext() == nullptr || self->isApplyingJournalEntry()) {
                    return;
                }
                if (self->context().resolve<core::Core>(self->id()) != self) return;
                self->remove();
            });
    }
    if (current) current->cancelWhenRemoved(onAnimationRemoved_);
    if (next) next->whenRemoved(onAnimationRemoved_);
    animation_ = next;
    animationChanged();
    // Replayed changes carry the id themselves.
    if (!isApplyingJournalEntry()) setAnimationId(next ? next->id() : core::Id());
    requestMountedUpdate();
}

void NestedAnimation::requestMountedUpdate() {
    NestedArtboard* nested = nestedArtboard();
    KavoFile* file = document();
    if (nested != nullptr && file != nullptr && file->host().requestMountedArtboardUpdate) {
        file->host().requestMountedArtboardUpdate(*nested);
    }
}

std::string NestedAnimation::defaultName() const {
    if (const auto* object = dynamic_cast<const ModelObject*>(animation())) {
        const auto name = object->getProperty(animationNamePropertyKey);
        if (const auto* text = std::get_if<std::string>(&name)) return *text;
    }
    return "Nested Animation";
}

void NestedAnimation::onAddedDirty() {
    NestedAnimationBase::onAddedDirty();
    setAnimation(resolveAnimation(animationId()));
}

void NestedAnimation::animationIdChanged(const core::Id& /*from*/, const core::Id& to) {
    setAnimation(resolveAnimation(to));
}

bool NestedAnimation::validate() {
    return NestedAnimationBase::validate() && nestedArtboard() != nullptr;
}

void NestedAnimation::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    NestedAnimationBase::parentChanged(from, to);
    if (dynamic_cast<NestedArtboard*>(to) != nullptr) requestMountedUpdate();
}

void NestedAnimation::forgetAnimation() {
    if (auto current = animation_.lock(); current && onAnimationRemoved_) {
        current->cancelWhenRemoved(onAnimationRemoved_);
    }
    animation_.reset();
    animationChanged();
}

void NestedAnimation::onRemoved() {
    NestedAnimationBase::onRemoved();
    // The id stays: undoing the removal brings the same animation back.
    forgetAnimation();
}

void NestedAnimation::dispose() {
    NestedAnimationBase::dispose();
    forgetAnimation();
}

}  // namespace kavo::model
