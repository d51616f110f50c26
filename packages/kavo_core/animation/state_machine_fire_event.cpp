#include "kavo_core/animation/state_machine_fire_event.hpp"

#include "core/store/core_context.hpp"

#include "kavo_core/animation/event.hpp"

namespace kavo::model {

Event* StateMachineFireEvent::event() const {
    auto* context = nullableContext();
    return context == nullptr ? nullptr : context->resolve<Event>(eventId()).get();
}

bool StateMachineFireEvent::fire(EventReporter& reporter) const {
    auto* target = event();
    if (target == nullptr) return false;
    reporter.reportEvent(*target);
    return true;
}

}  // namespace kavo::model
