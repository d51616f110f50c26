#include "kavo_widgets/controls/click_listener.hpp"

#include "kavo_widgets/framework/scope.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::ui {
namespace {

struct InheritedDoubleClick {
    utilities::ChangeNotifier* notifier = nullptr;
    bool operator==(const InheritedDoubleClick&) const = default;
};

constexpr Duration kDoubleClickMin = std::chrono::milliseconds(40);
constexpr Duration kDoubleClickMax = std::chrono::milliseconds(300);

}  // namespace

void ClickListener::build(Build& b) {
    const auto& s = settings();
    if (!s.enabled) {
        b.add(s.child);
        return;
    }
    ViewBuilder child = s.child;
    if (s.ignoreChildPointer) {
        child = [inner = s.child](Build& b) {
            b.add<IgnorePointer>({.ignoring = true, .child = inner});
        };
    }
    PropagatingListenerSettings p;
    p.child = std::move(child);
    p.behavior = s.behavior;
    p.enabled = true;
    p.moveThreshold = s.moveThreshold;
    p.suppressUpAfterDrag = s.suppressUpAfterDrag;
    p.onPointerDown = [this](PropagatingEvent& e) { onPress(e); };
    p.onPointerUp = [this](PropagatingEvent& e) { onRelease(e); };
    b.add<PropagatingListener>(std::move(p));
}

void ClickListener::onPress(PropagatingEvent& event) {
    if (!mounted()) return;
    const int buttons = event.pointerEvent.buttons;
    sameButtons_ = lastButtons_ == buttons;
    lastButtons_ = buttons;
    if (auto h = settings().onPointerDown) h(event);
}

void ClickListener::onRelease(PropagatingEvent& event) {
    if (!mounted()) return;
    const auto& s = settings();
    if (s.buttons && *s.buttons != lastButtons_) return;
    const Duration now = event.pointerEvent.timeStamp;
    if (!lastClickTime_ || !sameButtons_) {
        lastClickTime_ = now;
        if (auto h = s.onClick) h(event);
        return;
    }
    const Duration d = now - *lastClickTime_;
    lastClickTime_ = now;
    if (d > kDoubleClickMin && d < kDoubleClickMax) {
        if (auto h = s.onDoubleClick) h(event);
    } else if (auto h = s.onClick) {
        h(event);
    }
}

DoubleClickListenable::DoubleClickListenable() = default;
DoubleClickListenable::~DoubleClickListenable() = default;

utilities::ChangeNotifier* DoubleClickListenable::of(View& from) {
    const auto* found = Scope<InheritedDoubleClick>::of(from);
    return found ? found->notifier : nullptr;
}

utilities::ChangeNotifier* DoubleClickListenable::find(const View& from) {
    const auto* found = Scope<InheritedDoubleClick>::find(from);
    return found ? found->notifier : nullptr;
}

void DoubleClickListenable::build(Build& b) {
    utilities::ChangeNotifier* notifier = settings().listenable;
    if (notifier == nullptr) {
        if (!own_) own_ = std::make_unique<utilities::ChangeNotifier>();
        notifier = own_.get();
    }
    b.add<Scope<InheritedDoubleClick>>({.value = {notifier}, .child = settings().child});
}

void SafeExitMouseRegion::build(Build& b) {
    MouseRegionSettings m;
    m.child = settings().child;
    m.onEnter = [this](const PointerEvent& e) {
        last_ = e;
        if (auto h = settings().onEnter) h(e);
    };
    m.onHover = [this](const PointerEvent& e) { last_ = e; };
    m.onExit = [this](const PointerEvent& e) {
        last_.reset();
        if (auto h = settings().onExit) h(e);
    };
    b.add<MouseRegion>(std::move(m), key());
}

void SafeExitMouseRegion::dispose() {
    if (!last_) return;
    PointerEvent exit = *last_;
    exit.kind = PointerEventKind::exit;
    last_.reset();
    if (auto h = settings().onExit) h(exit);
}

void IgnoreMouse::build(Build& b) {
    b.add(settings().child);
    if (settings().ignoring)
        b.add<MouseRegion>(
            {.child = {}, .onEnter = {}, .onHover = {}, .onExit = {}, .opaque = true});
}

bool isSecondaryClick(const PointerEvent& event) {
    if (event.buttons == kSecondaryButton) return true;
    return event.buttons == kPrimaryButton && event.modifiers.testFlag(Qt::MetaModifier);
}

}  // namespace kavo::ui
