#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kavo_widgets/controls/propagating_listener.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/view.hpp"

namespace kavo::utilities {
class ChangeNotifier;
}

namespace kavo::ui {

struct ClickListenerSettings {
    ViewBuilder child{};
    PropagatingHandler onClick{};
    PropagatingHandler onDoubleClick{};
    PropagatingHandler onPointerDown{};
    bool enabled = true;
    bool ignoreChildPointer = false;
    HitTestBehavior behavior = HitTestBehavior::translucent;
    // When set, a release counts only after a press of exactly these buttons.
    std::optional<int> buttons{};
    bool suppressUpAfterDrag = false;
    double moveThreshold = 0;
};

// Tells clicks from double clicks on top of the propagating listener, so that a
// click claimed by an inner control does not reach the outer one. Timing comes
// from the events' time stamps.
class ClickListener : public ConfiguredView<ClickListenerSettings> {
protected:
    void build(Build& b) override;

private:
    void onPress(PropagatingEvent& event);
    void onRelease(PropagatingEvent& event);

    std::optional<Duration> lastClickTime_;
    int lastButtons_ = -1;
    bool sameButtons_ = false;
};

struct DoubleClickListenableSettings {
    // The notifier to hand down; when null the view holds one of its own.
    utilities::ChangeNotifier* listenable = nullptr;
    ViewBuilder child{};
};

// Carries a double-click signal from a row down to a label that starts renaming.
class DoubleClickListenable : public ConfiguredView<DoubleClickListenableSettings> {
public:
    DoubleClickListenable();
    ~DoubleClickListenable() override;
    // The nearest notifier, making `from` depend on it; null when there is none.
    static utilities::ChangeNotifier* of(View& from);
    // The nearest notifier without a dependency.
    static utilities::ChangeNotifier* find(const View& from);

protected:
    void build(Build& b) override;

private:
    std::unique_ptr<utilities::ChangeNotifier> own_;
};

struct SafeExitMouseRegionSettings {
    PointerHandler onEnter{};
    PointerHandler onExit{};
    ViewBuilder child{};
};

// A hover region that still reports the exit when it is removed under the pointer.
class SafeExitMouseRegion : public ConfiguredView<SafeExitMouseRegionSettings> {
protected:
    void build(Build& b) override;
    void dispose() override;

private:
    std::optional<PointerEvent> last_;
};

struct IgnoreMouseSettings {
    bool ignoring = false;
    ViewBuilder child{};
};

// While `ignoring`, a transparent opaque layer over the child takes the mouse:
// the child gets no presses and no hover, nor do regions below it.
class IgnoreMouse : public ConfiguredView<IgnoreMouseSettings> {
protected:
    void build(Build& b) override;
};

// A context-menu click: exactly the secondary button, or exactly the primary
// button with the platform's Control-click modifier (Meta: Control on macOS,
// Super elsewhere, since Ctrl plays the Command role there).
bool isSecondaryClick(const PointerEvent& event);

}  // namespace kavo::ui
