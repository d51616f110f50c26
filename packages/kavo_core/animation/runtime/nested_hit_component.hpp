#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/animation/runtime/hit_component.hpp"

namespace kavo::model {

class NestedArtboard;
class NestedStateMachineInstance;

// What a nested artboard offers hit routing: its state, its space and the
// runtime instances of its nested state machines.
class NestedHitSource {
public:
    virtual ~NestedHitSource() = default;
    virtual bool isCollapsed() const = 0;
    virtual bool isHidden() const = 0;
    virtual bool isPaused() const = 0;
    // None when nothing is mounted or the transform cannot be inverted.
    virtual std::optional<native::Vec2D> worldToLocal(const native::Vec2D& position) const = 0;
    // One per nested state machine, in order; none while it has no instance.
    virtual std::vector<NestedStateMachineInstance*> stateMachines() const = 0;
};

// The source of a document's nested artboard.
std::unique_ptr<NestedHitSource> nestedArtboardHitSource(NestedArtboard& nestedArtboard);

// What an artboard component list offers: items in paint order, each maybe
// playing a nested state machine.
class ComponentListHitSource {
public:
    struct ItemMachine {
        bool isStateMachine = false;
        NestedStateMachineInstance* instance = nullptr;  // none until the runtime makes it
    };

    virtual ~ComponentListHitSource() = default;
    virtual bool isCollapsed() const = 0;
    virtual bool isHidden() const = 0;
    virtual std::vector<int> orderedListIndices() const = 0;
    virtual std::optional<native::Vec2D> worldToLocal(const native::Vec2D& position, int index) const = 0;
    virtual ItemMachine itemStateMachine(int index) const = 0;
};

// Forwards pointer input into a nested artboard's state machines. The last
// machine that answers gives the result; machines do not occlude each other.
class HitNestedArtboard : public HitComponent {
public:
    HitNestedArtboard(Component* component, std::unique_ptr<NestedHitSource> source);

    bool hitTest(const native::Vec2D& position) override;
    HitResult processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host) override;
    bool listensToButtonAt(const native::Vec2D& position, PointerButton button) override;
    void dispatchGamepadInvocation(const GamepadListenerInvocation& invocation) override;

    bool wantsScroll(const native::Vec2D& position, const ScrollEvent& event) override;
    HitResult processScroll(const native::Vec2D& position, const ScrollEvent& event,
                            int64_t timeStampMicros) override;
    bool occludesScroll(const native::Vec2D& position) override;
    bool hasScrollTarget(const native::Vec2D& position) override;
    bool scrollGestureActive() override;
    void cancelScroll() override;

private:
    bool inactive() const;
    // Whether some machine answers `ask` at the mapped position; false for
    // inactive (or, with `hiddenCounts`, hidden) content.
    template <class Ask>
    bool anyMachineAt(const native::Vec2D& position, bool hiddenCounts, Ask ask) const;
    // Local position and the event with its delta in the nested space.
    std::optional<std::pair<native::Vec2D, ScrollEvent>> nestedScroll(const native::Vec2D& position,
                                                                       const ScrollEvent& event) const;

    std::unique_ptr<NestedHitSource> source_;
};

// Forwards pointer input into the items of an artboard component list,
// topmost item first; an opaque item turns the events of the items below
// into exits.
class HitComponentList : public HitComponent {
public:
    HitComponentList(Component* component, std::unique_ptr<ComponentListHitSource> source);

    bool hitTest(const native::Vec2D& position) override;
    HitResult processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host) override;
    bool listensToButtonAt(const native::Vec2D& position, PointerButton button) override;
    void dispatchGamepadInvocation(const GamepadListenerInvocation& invocation) override;

    bool wantsScroll(const native::Vec2D& position, const ScrollEvent& event) override;
    HitResult processScroll(const native::Vec2D& position, const ScrollEvent& event,
                            int64_t timeStampMicros) override;
    bool occludesScroll(const native::Vec2D& position) override;
    bool hasScrollTarget(const native::Vec2D& position) override;
    bool scrollGestureActive() override;
    void cancelScroll() override;

private:
    struct Item {
        NestedStateMachineInstance* instance;  // none: the machine has no instance yet
        native::Vec2D local;
        ScrollEvent event;
    };
    // The mappable items that play a state machine; topmost first unless
    // `paintOrder`. `scroll` also maps its delta.
    std::vector<Item> items(const native::Vec2D& position, const ScrollEvent* scroll, bool paintOrder) const;

    std::unique_ptr<ComponentListHitSource> source_;
};

}  // namespace kavo::model
