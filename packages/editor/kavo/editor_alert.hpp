#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "utilities/async/timer_source.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::editor {

// A short-lived message over the stage. Dismissed once; the lists that show it listen to
// the dismissal and drop it.
class EditorAlert : public std::enable_shared_from_this<EditorAlert> {
public:
    EditorAlert() = default;
    virtual ~EditorAlert() = default;
    EditorAlert(const EditorAlert&) = delete;
    EditorAlert& operator=(const EditorAlert&) = delete;

    // The listener is called with this alert when it is dismissed.
    [[nodiscard]] utilities::Subscription onDismiss(std::function<void(EditorAlert&)> listener);
    std::size_t dismissListenerCount() const { return dismissNotifier_.listenerCount(); }

    // True only for the first call.
    virtual bool dismiss();
    bool dismissed() const { return dismissed_; }
    // Whether a pointer press on the alert's panel dismisses it; per kind.
    virtual bool dismissesOnPress() const { return false; }
    bool isPriority() const { return isPriority_; }
    void setPriority(bool priority) { isPriority_ = priority; }
    // Alerts with equal keys are shown once at a time; empty means no key.
    virtual const std::string& key() const;

private:
    utilities::ChangeNotifier dismissNotifier_;
    bool isPriority_ = false;
    bool dismissed_ = false;
};

// Dismisses itself when its timer runs out.
class AutoDismissAlert : public EditorAlert {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

    explicit AutoDismissAlert(bool autoDismiss = true,
                              std::chrono::milliseconds dismissTimeout = kDefaultTimeout);
    ~AutoDismissAlert() override;

    std::chrono::milliseconds dismissTimeout() const { return timeout_; }
    bool timerRunning() const { return timer_ != 0; }
    // Starts the timer anew (cancelling a running one).
    void resetTimer();

private:
    void cancelTimer();

    std::chrono::milliseconds timeout_;
    utilities::TimerHandle timer_ = 0;
    utilities::TimerSource* timerSource_ = nullptr;
};

// A framed panel in the stage's alert stack; priority ones are modal and cast a shadow.
class PanelEditorAlert : public AutoDismissAlert {
public:
    explicit PanelEditorAlert(bool autoDismiss,
                              std::chrono::milliseconds dismissTimeout = kDefaultTimeout,
                              double padding = 12)
        : AutoDismissAlert(autoDismiss, dismissTimeout), padding_(padding) {}

    double padding() const { return padding_; }
    virtual double cornerRadius() const { return 20; }
    bool castsModalShadow() const { return isPriority(); }

private:
    double padding_;
};

// What a progress toast's stream sends; the only kind so far ends it with a text.
enum class ToastUpdateType { finish };

struct ToastUpdate {
    std::string text{};
    ToastUpdateType kind = ToastUpdateType::finish;
    static ToastUpdate finish(std::string text) {
        return {std::move(text), ToastUpdateType::finish};
    }
    friend bool operator==(const ToastUpdate&, const ToastUpdate&) = default;
};

class SimpleAlert;

// A short text in the editor's toast view.
struct Toast {
    std::string text{};
    // The view uses 3 s when none.
    std::optional<std::chrono::milliseconds> duration{};
    bool flash = false;
    bool autoHide = false;
    friend bool operator==(const Toast&, const Toast&) = default;

    static Toast fromSimpleAlert(const SimpleAlert& alert);
};

}  // namespace kavo::editor
