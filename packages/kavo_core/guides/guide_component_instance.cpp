#include "kavo_core/guides/guide_component_instance.hpp"

#include "kavo_core/guides/guide_component.hpp"

namespace kavo::model {

GuideComponent* GuideComponentInstance::guideComponent() const {
    return dynamic_cast<GuideComponent*>(componentLink_.target());
}

void GuideComponentInstance::onAdded() {
    Component::onAdded();
    componentLink_.follow(*this, guideComponentId());
}

void GuideComponentInstance::onRemoved() {
    componentLink_.release();
    Component::onRemoved();
}

void GuideComponentInstance::guideComponentIdChanged(const core::Id&, const core::Id& to) {
    componentLink_.follow(*this, to);
}

}  // namespace kavo::model
