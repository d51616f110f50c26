#include "kavo_core/animation/runtime/hit_component.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include "kavo_core/component/container_component.hpp"
#include "kavo_core/drawing/drawable.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_core/text/text.hpp"
#include "kavo_core/text/text_value_run.hpp"

namespace kavo::model {

void throwConcurrentModification(const char* what) {
    throw std::logic_error(std::string("Concurrent modification during iteration: ") + what);
}

HitDrawable::HitDrawable(Kind kind, Component& component, Drawable& drawable)
    : HitComponent(&component),
      kind_(kind),
      drawable_(drawable),
      componentDrawable_(dynamic_cast<const Drawable*>(&component)),
      componentLife_(component.weak_from_this()),
      drawableLife_(drawable.weak_from_this()),
      earlyOut_(!drawable.isTargetOpaque()) {}

template <class Visit>
void HitDrawable::eachGroup(Visit&& visit) const {
    const std::size_t count = listeners_.size();
    for (std::size_t i = 0; i < count; ++i) {
        visit(*listeners_[i]);
        if (listeners_.size() != count) throwConcurrentModification("hit entry listeners");
    }
}

void HitDrawable::addGroup(ListenerGroup& group) {
    if (!group.canEarlyOut()) earlyOut_ = false;
    if (group.needsDownListener()) hasDownListener_ = true;
    if (group.needsUpListener()) hasUpListener_ = true;
    listeners_.push_back(&group);
}

bool HitDrawable::hitTest(const native::Vec2D& position) {
    if (gone()) return false;
    if (kind_ == Kind::layout) return drawable_.hitTestPoint(position, false, true);
    if (componentDrawable_ != nullptr) return componentDrawable_->hitTestPoint(position, true, true);
    return runHitTest_ && runHitTest_(*component(), position);
}

bool HitDrawable::skips(ListenerType type) const {
    if (!earlyOut_) return false;
    return !(type == ListenerType::down && hasDownListener_) && !(type == ListenerType::up && hasUpListener_);
}

bool HitDrawable::isOpaqueTarget() const { return isOpaque_ || (!gone() && drawable_.isTargetOpaque()); }

void HitDrawable::prepareEvent(const native::Vec2D& position, ListenerType type) {
    if (skips(type)) return;
    isHovered_ = hitTest(position);
    if (isHovered_) eachGroup([](ListenerGroup& group) { group.markHovered(); });
}

HitResult HitDrawable::processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host) {
    if (skips(dispatch.type)) return HitResult::none;
    PointerDispatch own = dispatch;
    own.component = component();
    // Every group runs, hit or not, so lost hover and cancelled presses reach it.
    bool tookGesture = false;
    eachGroup([&](ListenerGroup& group) {
        if (group.consumed()) return;
        if (group.processEvent(own, host) == ProcessEventResult::scroll) tookGesture = true;
    });
    if (!isHovered_ || !dispatch.mayHit) return HitResult::none;
    return isOpaqueTarget() || tookGesture ? HitResult::hitOpaque : HitResult::hit;
}

bool HitDrawable::occludesPointer(const native::Vec2D& position) {
    return isOpaqueTarget() && hitTest(position);
}

bool HitDrawable::listensToButtonAt(const native::Vec2D& position, PointerButton button) {
    if (!hitTest(position)) return false;
    bool listens = false;
    eachGroup([&](ListenerGroup& group) {
        if (group.listener() != nullptr && group.inputs().listensToButton(button)) listens = true;
    });
    return listens;
}

void HitDrawable::enablePointerEvents() {
    eachGroup([](ListenerGroup& group) { group.enable(); });
}

ScrollEventReceiver* HitDrawable::scrollProxyFor(const ScrollEvent& event) const {
    // A gesture under way keeps its proxy even when another would now take it.
    for (ListenerGroup* group : listeners_) {
        ScrollEventReceiver* proxy = group->scrollProxy();
        if (proxy != nullptr && proxy->isScrollGestureActive()) return proxy;
    }
    for (ListenerGroup* group : listeners_) {
        ScrollEventReceiver* proxy = group->scrollProxy();
        if (proxy != nullptr && proxy->wantsScroll(event)) return proxy;
    }
    return nullptr;
}

bool HitDrawable::wantsScroll(const native::Vec2D& position, const ScrollEvent& event) {
    return hitTest(position) && scrollProxyFor(event) != nullptr;
}

HitResult HitDrawable::processScroll(const native::Vec2D& /*position*/, const ScrollEvent& event,
                                     int64_t timeStampMicros) {
    ScrollEventReceiver* proxy = scrollProxyFor(event);
    if (proxy == nullptr || !proxy->scroll(event, static_cast<double>(timeStampMicros))) return HitResult::none;
    return isOpaque_ ? HitResult::hitOpaque : HitResult::hit;
}

bool HitDrawable::occludesScroll(const native::Vec2D& position) {
    // Anything dragged here lets scrolls through to what lies below.
    for (ListenerGroup* group : listeners_) {
        if (group->hasDragProxy()) return false;
    }
    return isOpaqueTarget() && hitTest(position);
}

bool HitDrawable::hasScrollTarget(const native::Vec2D& position) {
    if (!hitTest(position)) return false;
    for (ListenerGroup* group : listeners_) {
        ScrollEventReceiver* proxy = group->scrollProxy();
        if (proxy != nullptr && proxy->isWheelEnabled()) return true;
    }
    return false;
}

bool HitDrawable::scrollGestureActive() {
    for (ListenerGroup* group : listeners_) {
        ScrollEventReceiver* proxy = group->scrollProxy();
        if (proxy != nullptr && proxy->isScrollGestureActive()) return true;
    }
    return false;
}

void HitDrawable::cancelScroll() {
    eachGroup([](ListenerGroup& group) {
        if (ScrollEventReceiver* proxy = group.scrollProxy()) proxy->cancelScroll();
    });
}

namespace {

HitDrawable& hitLookupEntry(HitLookup& lookup, HitComponents& entries, HitDrawable::Kind kind,
                            Component& component, Drawable& drawable) {
    if (auto found = lookup.find(&component); found != lookup.end()) return *found->second;
    auto entry = std::make_unique<HitDrawable>(kind, component, drawable);
    HitDrawable& made = *entry;
    entries.push_back(std::move(entry));
    lookup.emplace(&component, &made);
    return made;
}

}  // namespace

void addToHitLookup(Component& component, HitLookup& lookup, ListenerGroup& group, bool opaque,
                    HitComponents& entries) {
    if (auto* layout = dynamic_cast<LayoutComponent*>(&component)) {
        HitDrawable& entry = hitLookupEntry(lookup, entries, HitDrawable::Kind::layout, *layout, *layout);
        entry.addGroup(group);
        if (opaque) entry.setOpaque();
        return;
    }
    if (auto* shape = dynamic_cast<Shape*>(&component)) {
        hitLookupEntry(lookup, entries, HitDrawable::Kind::expandable, *shape, *shape).addGroup(group);
        return;
    }
    if (auto* run = dynamic_cast<TextValueRun*>(&component)) {
        Text* text = run->textComponent();
        if (text == nullptr) return;
        // A run collects glyph rectangles only once it is a hit target.
        if (!lookup.contains(run)) text->markPathDirty();
        hitLookupEntry(lookup, entries, HitDrawable::Kind::expandable, *run, *text).addGroup(group);
        return;
    }
    if (auto* container = dynamic_cast<ContainerComponent*>(&component)) {
        const auto& children = container->children().values();
        const std::size_t count = children.size();
        for (std::size_t i = 0; i < count; ++i) {
            addToHitLookup(*children[i], lookup, group, opaque, entries);
            if (children.size() != count) throwConcurrentModification("container children");
        }
    }
}

void sortHitComponents(HitComponents& entries, Drawable* first) {
    if (first == nullptr) return;
    Drawable* current = first;
    while (current->prev() != nullptr) current = current->prev();
    std::size_t start = 0;
    const std::size_t end = entries.size();
    for (; current != nullptr && start < end; current = current->next()) {
        std::size_t matched = 0;
        for (std::size_t i = start; i < end; ++i) {
            if (entries[i]->component() != current) continue;
            if (i != start + matched) std::swap(entries[i], entries[start + matched]);
            ++matched;
        }
        start += matched;
    }
}

}  // namespace kavo::model
