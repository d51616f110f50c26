#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/animation/runtime/hit_component.hpp"
#include "kavo_core/animation/runtime/listener_group.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model {

class Artboard;
class StateMachine;

// Performs a fired group's listener and keeps its controller advancing.
class ListenerFiring {
public:
    virtual ~ListenerFiring() = default;
    virtual void fire(const ListenerGroup& group, const ListenerInvocation& invocation) = 0;
};

// Where artboard positions land in content space: less the origin offset,
// then through the inverse of the artboard's own transform, if it has one.
struct ContentSpace {
    native::Vec2D originOffset;
    std::optional<native::Mat2D> transform;
};

// Routes a playing state machine's pointer, scroll and gamepad input: one
// list of hit entries, topmost first, and the listener groups they run.
// Entries and groups are made at set-up and live as long as the router.
// UI thread only; entries re-enter it through drags.
class PointerRouter final : public ListenerGroupHost {
public:
    explicit PointerRouter(ListenerFiring& firing);
    ~PointerRouter() override;

    // ---- Set-up ----
    // Input, draw order and content space come from the artboard; without
    // one (and no content space set) every event answers none.
    void setArtboard(Artboard* artboard);
    // For content not drawn by an artboard of the document.
    void setContentSpace(std::optional<ContentSpace> space) { fixedSpace_ = std::move(space); }
    // Groups for the machine's pointer listeners with a target and for the
    // artboard's draggable constraints, and entries for its nested artboards
    // that play state machines.
    void build(const StateMachine& machine, Artboard& artboard);
    ListenerGroup& addGroup(std::unique_ptr<ListenerGroup> group);
    // Registers `group` with the entries standing for `target`.
    void addToHitLookup(Component& target, ListenerGroup& group, bool opaque = false);
    HitComponent& addHitComponent(std::unique_ptr<HitComponent> entry);
    // Orders entries by the artboard's draw order when it changed.
    void refreshDrawOrder();

    const HitComponents& hitComponents() const { return entries_; }
    const std::vector<std::unique_ptr<ListenerGroup>>& groups() const { return groups_; }

    // ---- Pointer ----
    HitResult pointerDown(const native::Vec2D& position, const PointerEvent* event = nullptr,
                          PointerButton button = PointerButton::primary);
    HitResult pointerUp(const native::Vec2D& position, PointerButton button = PointerButton::primary);
    HitResult pointerMove(const native::Vec2D& position, const PointerEvent* event = nullptr);
    // One whole event: groups reset, entries prepared, then processed
    // until one takes it opaquely.
    HitResult processEvent(const native::Vec2D& position, ListenerType type, PointerButton button,
                           const PointerEvent* event);
    HitResult dragStart(const native::Vec2D& position, PointerButton button) override;
    HitResult dragEnd(const native::Vec2D& position, const PointerEvent* event, PointerButton button) override;
    void enablePointerEvents();
    bool listensToButtonAt(const native::Vec2D& position, PointerButton button);
    void dispatchGamepadInvocation(const GamepadListenerInvocation& invocation);

    // ---- Scroll ----
    HitResult pointerScroll(const native::Vec2D& position, const ScrollEvent& event, int64_t timeStampMicros);
    bool hasScrollTargetAt(const native::Vec2D& position);
    // Queries of content that hosts this machine: whether any entry is hit
    // (occlusion aside), whether a scroll here would find a taker before an
    // occluder, and whether any entry hides scroll targets here.
    bool hitTest(const native::Vec2D& position);
    bool wantsScroll(const native::Vec2D& position, const ScrollEvent& event);
    bool scrollOccludedAt(const native::Vec2D& position);
    // Drops a latch whose gesture ended.
    bool hasScrollLatch();
    void cancelScroll();
    const HitComponent* latchedScrollTarget() const { return latched_; }

    void fireListener(ListenerGroup& group, const ListenerInvocation& invocation) override;

private:
    struct Mapped {
        native::Vec2D position;
        native::Vec2D delta;
    };
    // None without an artboard or a fixed space.
    std::optional<ContentSpace> contentSpace() const;
    // None when the transform cannot be inverted.
    std::optional<Mapped> toContent(const ContentSpace& space, const native::Vec2D& position,
                                    const native::Vec2D& delta) const;
    template <class Visit>
    void eachEntry(Visit&& visit);
    // Whether `test` holds for some entry at the position in content space.
    template <class Test>
    bool anyEntryAt(const native::Vec2D& position, Test&& test);

    ListenerFiring& firing_;
    Artboard* artboard_ = nullptr;
    std::optional<ContentSpace> fixedSpace_;
    HitComponents entries_;
    std::vector<std::unique_ptr<ListenerGroup>> groups_;
    HitLookup lookup_;
    int lastDrawOrder_ = -1;
    HitComponent* latched_ = nullptr;
};

}  // namespace kavo::model
