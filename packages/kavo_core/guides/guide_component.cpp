#include "kavo_core/guides/guide_component.hpp"

#include "kavo_core/guides/guide.hpp"

namespace kavo::model {

bool GuideComponent::internalAddGuide(Guide& guide) {
    if (!guides_.add(guide)) return false;
    guidesNotifier_.notify();
    return true;
}

bool GuideComponent::internalRemoveGuide(Guide& guide) {
    if (!guides_.remove(&guide)) return false;
    guidesNotifier_.notify();
    return true;
}

}  // namespace kavo::model
