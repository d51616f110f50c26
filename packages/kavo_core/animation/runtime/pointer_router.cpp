#include "kavo_core/animation/runtime/pointer_router.hpp"

#include <utility>

#include "core/store/core_context.hpp"
#include "kavo_core/animation/runtime/nested_hit_component.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/constraints/draggable_constraint.hpp"

namespace kavo::model {

PointerRouter::PointerRouter(ListenerFiring& firing) : firing_(firing) {}

PointerRouter::~PointerRouter() = default;

void PointerRouter::setArtboard(Artboard* artboard) {
    artboard_ = artboard;
    lastDrawOrder_ = -1;
    if (artboard_ == nullptr) latched_ = nullptr;
}

void PointerRouter::build(const StateMachine& machine, Artboard& artboard) {
    setArtboard(&artboard);
    core::CoreContext* context = artboard.nullableContext();
    if (context != nullptr) {
        for (StateMachineComponent* component : machine.listeners().values()) {
            auto* listener = dynamic_cast<StateMachineListener*>(component);
            if (listener == nullptr) continue;
            ListenerInputs inputs = ListenerInputs::of(*listener);
            if (!inputs.hasListenerOfKind(isPointerListenerType)) continue;
            auto target = context->resolve<Component>(listener->targetId());
            if (!target) continue;
            ListenerGroup& group = addGroup(std::make_unique<ListenerGroup>(listener, std::move(inputs)));
            addToHitLookup(*target, group, false);
        }
        for (const auto& constraint : context->objectsOfType<DraggableConstraint>()) {
            if (constraint->artboard() != &artboard) continue;
            for (auto& provided : constraint->listenerGroups()) {
                ListenerGroup& group = addGroup(std::make_unique<DraggableProxyGroup>(std::move(provided.group)));
                for (const DragHitTarget& target : provided.targets) {
                    if (auto component = target.component.lock()) addToHitLookup(*component, group, target.opaque);
                }
            }
        }
        for (const auto& nested : context->objectsOfType<NestedArtboard>()) {
            if (nested->artboard() != &artboard || !nested->hasNestedStateMachine()) continue;
            addHitComponent(std::make_unique<HitNestedArtboard>(nested.get(), nestedArtboardHitSource(*nested)));
        }
    }
    refreshDrawOrder();
}

ListenerGroup& PointerRouter::addGroup(std::unique_ptr<ListenerGroup> group) {
    groups_.push_back(std::move(group));
    return *groups_.back();
}

void PointerRouter::addToHitLookup(Component& target, ListenerGroup& group, bool opaque) {
    model::addToHitLookup(target, lookup_, group, opaque, entries_);
    lastDrawOrder_ = -1;
}

HitComponent& PointerRouter::addHitComponent(std::unique_ptr<HitComponent> entry) {
    entries_.push_back(std::move(entry));
    lastDrawOrder_ = -1;
    return *entries_.back();
}

void PointerRouter::refreshDrawOrder() {
    if (artboard_ == nullptr) return;
    const int version = artboard_->drawOrderVersion();
    if (version == lastDrawOrder_) return;
    lastDrawOrder_ = version;
    sortHitComponents(entries_, artboard_->firstDrawable());
}

std::optional<ContentSpace> PointerRouter::contentSpace() const {
    if (artboard_ == nullptr) return fixedSpace_;
    ContentSpace space;
    space.originOffset = artboard_->originOffset();
    if (artboard_->hasSelfTransform()) space.transform = artboard_->selfTransform();
    return space;
}

std::optional<PointerRouter::Mapped> PointerRouter::toContent(const ContentSpace& space,
                                                              const native::Vec2D& position,
                                                              const native::Vec2D& delta) const {
    const native::Vec2D local = position - space.originOffset;
    if (!space.transform) return Mapped{local, delta};
    native::Mat2D inverse;
    if (!native::Mat2D::invert(inverse, *space.transform)) return std::nullopt;
    // The delta takes the linear part only.
    return Mapped{inverse * local, inverse * delta - inverse * native::Vec2D()};
}

template <class Visit>
void PointerRouter::eachEntry(Visit&& visit) {
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (visit(*entries_[i])) return;
        if (entries_.size() != count) throwConcurrentModification("hit components");
    }
}

HitResult PointerRouter::processEvent(const native::Vec2D& position, ListenerType type, PointerButton button,
                                      const PointerEvent* event) {
    const auto space = contentSpace();
    if (!space) return HitResult::none;
    // A failed conversion keeps the position as given.
    const auto mapped = toContent(*space, position, {});
    const native::Vec2D local = mapped ? mapped->position : position;
    const std::size_t groupCount = groups_.size();
    for (std::size_t i = 0; i < groupCount; ++i) groups_[i]->reset();
    eachEntry([&](HitComponent& entry) {
        entry.prepareEvent(local, type);
        return false;
    });
    HitResult result = HitResult::none;
    eachEntry([&](HitComponent& entry) {
        PointerDispatch dispatch{nullptr, local, event, type, button, result != HitResult::hitOpaque};
        result = strongerHit(result, entry.processEvent(dispatch, *this));
        return false;
    });
    return result;
}

HitResult PointerRouter::pointerDown(const native::Vec2D& position, const PointerEvent* event,
                                     PointerButton button) {
    return processEvent(position, ListenerType::down, button, event);
}

HitResult PointerRouter::pointerUp(const native::Vec2D& position, PointerButton button) {
    return processEvent(position, ListenerType::up, button, nullptr);
}

HitResult PointerRouter::pointerMove(const native::Vec2D& position, const PointerEvent* event) {
    return processEvent(position, ListenerType::move, PointerButton::primary, event);
}

HitResult PointerRouter::dragStart(const native::Vec2D& position, PointerButton button) {
    return processEvent(position, ListenerType::dragStart, button, nullptr);
}

HitResult PointerRouter::dragEnd(const native::Vec2D& position, const PointerEvent* event,
                                 PointerButton button) {
    // Every press ends here, so the release that ends a drag is no click.
    enablePointerEvents();
    const HitResult result = processEvent(position, ListenerType::dragEnd, button, nullptr);
    pointerMove(position, event);
    return result;
}

void PointerRouter::enablePointerEvents() {
    eachEntry([](HitComponent& entry) {
        entry.enablePointerEvents();
        return false;
    });
}

bool PointerRouter::listensToButtonAt(const native::Vec2D& position, PointerButton button) {
    const auto space = contentSpace();
    if (!space) return false;
    const auto mapped = toContent(*space, position, {});
    if (!mapped) return false;
    bool listens = false;
    eachEntry([&](HitComponent& entry) {
        if (entry.listensToButtonAt(mapped->position, button)) {
            listens = true;
            return true;
        }
        return entry.occludesPointer(mapped->position);
    });
    return listens;
}

void PointerRouter::dispatchGamepadInvocation(const GamepadListenerInvocation& invocation) {
    eachEntry([&](HitComponent& entry) {
        entry.dispatchGamepadInvocation(invocation);
        return false;
    });
}

HitResult PointerRouter::pointerScroll(const native::Vec2D& position, const ScrollEvent& event,
                                       int64_t timeStampMicros) {
    const auto space = contentSpace();
    if (!space) {
        latched_ = nullptr;
        return HitResult::none;
    }
    const auto mapped = toContent(*space, position, event.delta);
    if (!mapped) {
        cancelScroll();
        return HitResult::none;
    }
    const ScrollEvent local = event.withDelta(mapped->delta);
    if (latched_ != nullptr && !latched_->scrollGestureActive()) latched_ = nullptr;
    HitComponent* target = latched_;
    HitResult result = HitResult::none;
    if (target != nullptr) {
        result = target->processScroll(mapped->position, local, timeStampMicros);
    } else {
        eachEntry([&](HitComponent& entry) {
            if (entry.wantsScroll(mapped->position, local)) {
                result = entry.processScroll(mapped->position, local, timeStampMicros);
                if (result != HitResult::none) {
                    target = &entry;
                    return true;
                }
            }
            return entry.occludesScroll(mapped->position);
        });
    }
    latched_ = target != nullptr && target->scrollGestureActive() ? target : nullptr;
    return result;
}

bool PointerRouter::hasScrollTargetAt(const native::Vec2D& position) {
    const auto space = contentSpace();
    if (!space) return false;
    if (hasScrollLatch()) return true;
    const auto mapped = toContent(*space, position, {});
    if (!mapped) return false;
    bool found = false;
    eachEntry([&](HitComponent& entry) {
        if (entry.hasScrollTarget(mapped->position)) {
            found = true;
            return true;
        }
        return entry.occludesScroll(mapped->position);
    });
    return found;
}

template <class Test>
bool PointerRouter::anyEntryAt(const native::Vec2D& position, Test&& test) {
    const auto space = contentSpace();
    const auto mapped = space ? toContent(*space, position, {}) : std::nullopt;
    if (!mapped) return false;
    bool found = false;
    eachEntry([&](HitComponent& entry) {
        found = test(entry, mapped->position);
        return found;
    });
    return found;
}

bool PointerRouter::hitTest(const native::Vec2D& position) {
    return anyEntryAt(position, [](HitComponent& entry, const native::Vec2D& local) {
        return entry.hitTest(local);
    });
}

bool PointerRouter::wantsScroll(const native::Vec2D& position, const ScrollEvent& event) {
    const auto space = contentSpace();
    const auto mapped = space ? toContent(*space, position, event.delta) : std::nullopt;
    if (!mapped) return false;
    const ScrollEvent local = event.withDelta(mapped->delta);
    bool wants = false;
    eachEntry([&](HitComponent& entry) {
        wants = entry.wantsScroll(mapped->position, local);
        return wants || entry.occludesScroll(mapped->position);
    });
    return wants;
}

bool PointerRouter::scrollOccludedAt(const native::Vec2D& position) {
    return anyEntryAt(position, [](HitComponent& entry, const native::Vec2D& local) {
        return entry.occludesScroll(local);
    });
}

bool PointerRouter::hasScrollLatch() {
    if (latched_ != nullptr && !latched_->scrollGestureActive()) latched_ = nullptr;
    return latched_ != nullptr;
}

void PointerRouter::cancelScroll() {
    HitComponent* latched = std::exchange(latched_, nullptr);
    if (latched != nullptr) latched->cancelScroll();
}

void PointerRouter::fireListener(ListenerGroup& group, const ListenerInvocation& invocation) {
    firing_.fire(group, invocation);
}

}  // namespace kavo::model
