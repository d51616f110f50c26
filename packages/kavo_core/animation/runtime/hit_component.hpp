#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kavo_core/animation/runtime/listener_group.hpp"
#include "kavo_core/animation/runtime/pointer_input.hpp"

namespace kavo::model {

class Component;
class Drawable;

// One thing on the artboard that pointer input can hit: a drawable watched
// by listener groups, or content that runs state machines of its own.
// Positions are in the artboard's content space. UI thread only.
class HitComponent {
public:
    // `component` is what the draw-order sort matches; none never matches.
    explicit HitComponent(Component* component) : component_(component) {}
    virtual ~HitComponent() = default;
    HitComponent(const HitComponent&) = delete;
    HitComponent& operator=(const HitComponent&) = delete;

    Component* component() const { return component_; }

    virtual bool hitTest(const native::Vec2D& position) = 0;
    virtual void prepareEvent(const native::Vec2D& /*position*/, ListenerType /*type*/) {}
    // `dispatch.component` is ignored: entries pass their own.
    virtual HitResult processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host) = 0;
    virtual bool occludesPointer(const native::Vec2D& /*position*/) { return false; }
    virtual bool listensToButtonAt(const native::Vec2D& position, PointerButton button) = 0;
    virtual void enablePointerEvents() {}
    virtual void dispatchGamepadInvocation(const GamepadListenerInvocation& /*invocation*/) {}

    virtual bool wantsScroll(const native::Vec2D& position, const ScrollEvent& event) = 0;
    virtual HitResult processScroll(const native::Vec2D& position, const ScrollEvent& event,
                                    int64_t timeStampMicros) = 0;
    virtual bool occludesScroll(const native::Vec2D& /*position*/) { return false; }
    virtual bool hasScrollTarget(const native::Vec2D& position) = 0;
    virtual bool scrollGestureActive() = 0;
    // Stops the gesture this entry took.
    virtual void cancelScroll() {}

private:
    Component* component_;
};

// The entry of one drawable watched by listener groups: a layout (or the
// proxy drawing for one), or a shape, text input or text run.
class HitDrawable : public HitComponent {
public:
    enum class Kind : uint8_t { layout, expandable };
    // Tests a text run, which is no drawable of its own.
    using RunHitTest = std::function<bool(const Component& run, const native::Vec2D& position)>;

    HitDrawable(Kind kind, Component& component, Drawable& drawable);

    Kind kind() const { return kind_; }
    // Only while the drawable is alive (not `gone`).
    Drawable& drawable() const { return drawable_; }
    const std::vector<ListenerGroup*>& listeners() const { return listeners_; }
    bool isHovered() const { return isHovered_; }
    bool earlyOut() const { return earlyOut_; }
    bool hasDownListener() const { return hasDownListener_; }
    bool hasUpListener() const { return hasUpListener_; }
    bool isOpaque() const { return isOpaque_; }

    // Set-up only: changing the groups while an event walks them throws.
    void addGroup(ListenerGroup& group);
    void setOpaque() { isOpaque_ = true; }
    void setRunHitTest(RunHitTest test) { runHitTest_ = std::move(test); }

    bool hitTest(const native::Vec2D& position) override;
    void prepareEvent(const native::Vec2D& position, ListenerType type) override;
    HitResult processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host) override;
    bool occludesPointer(const native::Vec2D& position) override;
    bool listensToButtonAt(const native::Vec2D& position, PointerButton button) override;
    void enablePointerEvents() override;

    bool wantsScroll(const native::Vec2D& position, const ScrollEvent& event) override;
    HitResult processScroll(const native::Vec2D& position, const ScrollEvent& event,
                            int64_t timeStampMicros) override;
    bool occludesScroll(const native::Vec2D& position) override;
    bool hasScrollTarget(const native::Vec2D& position) override;
    bool scrollGestureActive() override;
    void cancelScroll() override;

private:
    bool skips(ListenerType type) const;
    bool isOpaqueTarget() const;
    ScrollEventReceiver* scrollProxyFor(const ScrollEvent& event) const;
    // Runs `visit` on each group; a change of the list meanwhile throws.
    template <class Visit>
    void eachGroup(Visit&& visit) const;

    // The entry outlives nothing it stands for: gone objects are never hit.
    bool gone() const { return componentLife_.expired() || drawableLife_.expired(); }

    Kind kind_;
    Drawable& drawable_;
    // The component as a drawable, none for a text run; looked up once.
    const Drawable* componentDrawable_;
    std::weak_ptr<const void> componentLife_;
    std::weak_ptr<const void> drawableLife_;
    std::vector<ListenerGroup*> listeners_;
    RunHitTest runHitTest_;
    bool isHovered_ = false;
    bool earlyOut_;
    bool hasDownListener_ = false;
    bool hasUpListener_ = false;
    bool isOpaque_ = false;
};

using HitComponents = std::vector<std::unique_ptr<HitComponent>>;
// Component to its entry, while entries are built.
using HitLookup = std::map<const Component*, HitDrawable*>;

// Puts `group` into the entries standing for `component`: a layout, shape
// or text run gets one (made on first use); a container passes the group
// to each child. `opaque` marks layout entries only. Anything else gets no
// entry.
void addToHitLookup(Component& component, HitLookup& lookup, ListenerGroup& group, bool opaque,
                    HitComponents& entries);

// Orders entries by draw order, topmost drawable first; entries of one
// drawable keep their order and entries of components outside the chain
// go behind. `first` is the artboard's first painted drawable.
void sortHitComponents(HitComponents& entries, Drawable* first);

// Fails a walk whose list changed length under it.
[[noreturn]] void throwConcurrentModification(const char* what);

}  // namespace kavo::model
