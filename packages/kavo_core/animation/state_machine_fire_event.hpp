#pragma once

#include "kavo_core/animation/state_machine_fire_action.hpp"
#include "kavo_core/generated/state_machine_fire_event_base.hpp"

namespace kavo::model {

class Event;
class EventReporter;

// Fires the event named by `eventId` when its state or transition is entered
// or left.
class StateMachineFireEvent : public StateMachineFireEventBase {
public:
    // Looked up on each use, so a deleted (or restored) event is followed.
    Event* event() const;
    // Reports the event to the controller; an id that names no event is
    // skipped. Answers whether something was reported.
    bool fire(EventReporter& reporter) const;
};

}  // namespace kavo::model
