#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "utilities/async/timer_source.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::editor {

struct Toast;

// The toast animation's view-model properties. Each handle may be absent (an animation
// without that property, or a player without view models) and is then skipped.
struct ToastHandles {
    std::function<void()> show{};
    std::function<void()> hide{};
    std::function<void(const std::string&)> message{};
    std::function<void(bool)> flash{};
    std::function<void(double)> paddingLeft{};
    std::function<void(const std::string&)> spinnerDisplay{};
};

// Where a toast comes from: the app-wide one or the active file's.
struct ToastSource {
    utilities::ValueListenable<std::optional<Toast>>* toasts = nullptr;
    std::function<void()> clear{};
};

// What the toast view plays: the app-wide toast before the active file's, shown once per
// run of toasts, hidden after its duration when it auto-hides.
class ToastPresenter {
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{3000};
    static constexpr double kPadding = 16;
    static constexpr double kProgressPadding = 38;

    explicit ToastPresenter(ToastSource appWide = {});
    ~ToastPresenter();
    ToastPresenter(const ToastPresenter&) = delete;
    ToastPresenter& operator=(const ToastPresenter&) = delete;

    // The active file changed (an empty source for none).
    void setFile(ToastSource file);
    // The animation is decoded and its painter prepared: the view is ready.
    void setReady(ToastHandles handles);
    bool ready() const { return ready_; }
    bool shown() const { return shown_; }
    bool hideTimerRunning() const { return hideTimer_ != 0; }
    // The toast shown now, if any.
    const Toast* current() const;

    // Runs when either toast changes; false when nothing is shown.
    bool update();
    // The animation fired `reset` at the end of its hide sequence.
    void onReset();
    // Clears the remembered file's toast and stops the timer; also done by the destructor.
    void dispose();

private:
    void cancelHideTimer();
    static utilities::Subscription listenTo(ToastSource& source, ToastPresenter* presenter);

    ToastSource appWide_;
    ToastSource file_;
    utilities::Subscription appWideSubscription_;
    utilities::Subscription fileSubscription_;
    ToastHandles handles_;
    bool ready_ = false;
    bool shown_ = false;
    bool disposed_ = false;
    utilities::TimerHandle hideTimer_ = 0;
    utilities::TimerSource* hideTimerSource_ = nullptr;
};

}  // namespace kavo::editor
