#pragma once

#include <vector>

#include "kavo_core/component/component.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/event_base.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model {

class CustomProperty;

// What a state machine controller can receive as a fired event.
class EventResolver {
public:
    virtual ~EventResolver() = default;
    virtual core::Id eventId() const = 0;
    virtual void notifyEventTriggered() = 0;
};

// A callback reporter that collects fired events: the state machine
// controller. Timelines played by anything else only reach the stage item.
class EventReporter {
public:
    virtual ~EventReporter() = default;
    virtual void reportEvent(EventResolver& event) = 0;
};

// The canvas item that draws an event; the editor hangs it as user data.
class EventStageItem : public virtual ComponentUserData {
public:
    virtual void eventFired() = 0;
    virtual void updateBounds() {}
    virtual void markNameDirty() {}
};

// An artboard object that timelines and state machines fire; its custom
// property children are its payload. UI thread only.
class Event : public EventBase, public EventResolver {
public:
    // The custom properties among the children, in child order.
    const std::vector<CustomProperty*>& payload() const { return payload_; }
    Notifier& payloadChanged() { return payloadChanged_; }
    Notifier& transformChanged() { return transformChanged_; }
    EventStageItem* stageItem() const;
    // Delay in seconds of the last firing by a timeline played by a controller.
    double lastDelay() const { return lastDelay_; }

    void trigger(const CallbackData& data) override;
    core::Id eventId() const override { return id(); }
    void notifyEventTriggered() override;

    native::Mat2D worldTransform() const { return computeWorldTransform(); }
    native::Mat2D computeWorldTransform() const;
    virtual native::AABB localBounds() const { return {0, 0, 28, 28}; }
    void boundsChanged();

    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void sortChildren() override;
    std::string defaultName() const override { return "Event"; }

protected:
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;
    void nameChanged(const std::string& from, const std::string& to) override;
    void xChanged(double from, double to) override;
    void yChanged(double from, double to) override;

private:
    void syncPayload();

    std::vector<CustomProperty*> payload_;
    Notifier payloadChanged_;
    Notifier transformChanged_;
    double lastDelay_ = 0.0;
};

}  // namespace kavo::model
