// Shapes with a rectangular outline, a recording listener firing and stand-ins
// for the neighbours pointer routing talks to (nested machines, drag proxies,
// text inputs).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/animation/nested_state_machine_instance.hpp"
#include "kavo_core/animation/runtime/nested_hit_component.hpp"
#include "kavo_core/animation/runtime/pointer_router.hpp"
#include "kavo_core/constraints/draggable_constraint.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::model::pointer_test {

inline const char* listenerTypeName(int64_t type) {
    static const char* names[] = {"enter",     "exit",    "down",      "up",     "move",  "event",
                                  "click",     "provided", "text",     "dragStart", "dragEnd", "viewModel",
                                  "drag",      "focus",   "blur",      "keyboard", "semantic", "gamepad"};
    return type >= 0 && type < 18 ? names[type] : "?";
}

// Hit wherever its box is, unless hidden.
class RectShape : public Shape {
public:
    native::AABB box;
    bool hitTestPoint(const native::Vec2D& p, bool, bool) const override {
        return !isHidden() && p.x >= box.minX() && p.x <= box.maxX() && p.y >= box.minY() && p.y <= box.maxY();
    }
};

// Records "name:type" per firing, with the invocations.
class RecordingFiring : public ListenerFiring {
public:
    std::vector<std::string> log;
    std::vector<PointerListenerInvocation> invocations;
    std::map<const ListenerGroup*, std::string> names;
    std::function<void()> onFire;

    void fire(const ListenerGroup& group, const ListenerInvocation& invocation) override {
        const auto& pointer = std::get<PointerListenerInvocation>(invocation);
        invocations.push_back(pointer);
        log.push_back(names[&group] + ":" + listenerTypeName(pointer.hitType));
        if (onFire) onFire();
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

// A nested machine whose answers a test sets; logs what reaches it.
class FakeNestedMachine : public NestedStateMachineInstance {
public:
    explicit FakeNestedMachine(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

    HitResult answer = HitResult::none;
    HitResult scrollAnswer = HitResult::none;
    bool hits = false;
    bool wantsScrolls = false;
    bool occludes = false;
    bool scrollTarget = false;
    bool latch = false;
    bool listensToButtons = false;
    native::Vec2D lastLocal;
    native::Vec2D lastDelta;

    NestedInputValue inputValue(int) const override { return {}; }
    void setInputValue(int, const NestedInputValue&) override {}
    bool advanceAndApply(RuntimeMountedArtboard*, bool, double) override { return false; }
    void dispose() override {}

    bool hitTest(const native::Vec2D&) const override { return hits; }
    bool listensToButtonAt(const native::Vec2D&, PointerButton) const override { return listensToButtons; }
    bool wantsScroll(const native::Vec2D&, const ScrollEvent&) const override { return wantsScrolls; }
    bool scrollOccludedAt(const native::Vec2D&) const override { return occludes; }
    bool hasScrollTargetAt(const native::Vec2D&) const override { return scrollTarget; }
    bool hasScrollLatch() const override { return latch; }
    void cancelScroll() override {
        note("cancelScroll");
        latch = false;
    }

protected:
    HitResult nativePointerDown(const native::Vec2D& p, PointerButton) override { return noted("down", p); }
    HitResult nativePointerUp(const native::Vec2D& p, PointerButton) override { return noted("up", p); }
    HitResult nativePointerMove(const native::Vec2D& p, double) override { return noted("move", p); }
    HitResult nativePointerExit(const native::Vec2D& p) override {
        noted("exit", p);
        return HitResult::none;
    }
    HitResult nativeDragStart(const native::Vec2D& p, double, PointerButton) override { return noted("dragStart", p); }
    HitResult nativeDragEnd(const native::Vec2D& p, double, PointerButton) override { return noted("dragEnd", p); }
    HitResult nativePointerScroll(const native::Vec2D& p, const ScrollEvent& e, double) override {
        lastDelta = e.delta;
        noted("scroll", p);
        return scrollAnswer;
    }
    void nativeGamepadInvocation(const GamepadListenerInvocation&) override { note("gamepad"); }

private:
    HitResult noted(const char* what, const native::Vec2D& p) {
        lastLocal = p;
        note(what);
        return answer;
    }
    void note(const std::string& what) {
        if (log_ != nullptr) log_->push_back(name_ + ":" + what);
    }
    std::string name_;
    std::vector<std::string>* log_;
};

// A nested artboard at an offset, playing the given machines.
class FakeNestedSource : public NestedHitSource {
public:
    bool collapsed = false;
    bool hidden = false;
    bool paused = false;
    bool unmappable = false;
    native::Vec2D offset;
    std::vector<NestedStateMachineInstance*> machines;

    bool isCollapsed() const override { return collapsed; }
    bool isHidden() const override { return hidden; }
    bool isPaused() const override { return paused; }
    std::optional<native::Vec2D> worldToLocal(const native::Vec2D& p) const override {
        if (unmappable) return std::nullopt;
        return p - offset;
    }
    std::vector<NestedStateMachineInstance*> stateMachines() const override { return machines; }
};

// A list whose items all sit at the origin; each may play a machine.
class FakeListSource : public ComponentListHitSource {
public:
    bool collapsed = false;
    bool hidden = false;
    std::vector<ItemMachine> items;

    bool isCollapsed() const override { return collapsed; }
    bool isHidden() const override { return hidden; }
    std::vector<int> orderedListIndices() const override {
        std::vector<int> indices;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) indices.push_back(i);
        return indices;
    }
    std::optional<native::Vec2D> worldToLocal(const native::Vec2D& p, int) const override { return p; }
    ItemMachine itemStateMachine(int index) const override { return items[static_cast<std::size_t>(index)]; }
};

// A drag proxy that logs what a press, move and release do.
class FakeDragProxy : public DraggableProxy {
public:
    std::vector<std::string> log;
    std::shared_ptr<Component> hitComponent() const override { return nullptr; }
    bool isOpaque() const override { return false; }
    bool startDrag(const native::Vec2D&, double) override {
        log.push_back("start");
        return true;
    }
    bool drag(const native::Vec2D&, double) override {
        log.push_back("drag");
        return true;
    }
    void endDrag() override { log.push_back("end"); }
};

// A scroll viewport's proxy: takes scrolls while it has room left.
class FakeViewport : public FakeDragProxy, public ScrollEventReceiver {
public:
    double room = 100;
    double offset = 0;
    bool gesture = false;
    bool wheel = true;
    int stops = 0;

    bool wantsScroll(const ScrollEvent& e) override { return canTake(e); }
    bool scroll(const ScrollEvent& e, double) override {
        if (!canTake(e)) return false;
        offset += e.delta.y;
        gesture = e.phase != ScrollPhase::end;
        return true;
    }
    bool isScrollGestureActive() const override { return gesture; }
    bool isWheelEnabled() const override { return wheel; }
    void cancelScroll() override {
        ++stops;
        gesture = false;
    }

private:
    bool canTake(const ScrollEvent& e) const { return offset + e.delta.y <= room && offset + e.delta.y >= 0; }
};

}  // namespace kavo::model::pointer_test
