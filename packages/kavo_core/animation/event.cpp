#include "kavo_core/animation/event.hpp"

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/generated/custom_property.hpp"

namespace kavo::model {

EventStageItem* Event::stageItem() const {
    return dynamic_cast<EventStageItem*>(userData().get());
}

void Event::trigger(const CallbackData& data) {
    if (auto* reporter = dynamic_cast<EventReporter*>(data.reporter)) {
        lastDelay_ = data.delay;
        reporter->reportEvent(*this);
    }
    notifyEventTriggered();
}

void Event::notifyEventTriggered() {
    if (auto* item = stageItem()) item->eventFired();
}

native::Mat2D Event::computeWorldTransform() const {
    auto local = native::Mat2D::fromTranslate(x(), y());
    auto* parentTransform = dynamic_cast<const WorldTransformComponent*>(parent());
    if (parentTransform == nullptr) return local;
    native::Mat2D world;
    native::Mat2D::multiply(world, parentTransform->worldTransform(), local);
    return world;
}

void Event::boundsChanged() {
    if (auto* item = stageItem()) item->updateBounds();
}

void Event::syncPayload() {
    std::vector<CustomProperty*> next;
    for (Component* child : children()) {
        if (auto* property = dynamic_cast<CustomProperty*>(child)) next.push_back(property);
    }
    if (next == payload_) return;
    payload_ = std::move(next);
    payloadChanged_.notify();
}

void Event::childAdded(Component& child) {
    EventBase::childAdded(child);
    syncPayload();
}

void Event::childRemoved(Component& child) {
    EventBase::childRemoved(child);
    syncPayload();
}

void Event::sortChildren() {
    EventBase::sortChildren();
    syncPayload();
}

void Event::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    EventBase::parentChanged(from, to);
    transformChanged_.notify();
    boundsChanged();
}

void Event::nameChanged(const std::string& from, const std::string& to) {
    EventBase::nameChanged(from, to);
    if (auto* item = stageItem()) item->markNameDirty();
}

// The position is the event's whole transform.
void Event::xChanged(double from, double to) {
    EventBase::xChanged(from, to);
    transformChanged_.notify();
}

void Event::yChanged(double from, double to) {
    EventBase::yChanged(from, to);
    transformChanged_.notify();
}

}  // namespace kavo::model
