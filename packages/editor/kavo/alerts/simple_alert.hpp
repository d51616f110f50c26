#pragma once

#include <optional>
#include <string>

#include "editor/kavo/editor_alert.hpp"

namespace kavo::editor {

struct SimpleAlertOptions {
    bool autoDismiss = true;
    std::optional<std::chrono::milliseconds> dismissTimeout{};
    bool flash = false;
};

// A plain text; added to a file as a non-priority alert it becomes the file's toast.
class SimpleAlert : public PanelEditorAlert {
public:
    using Options = SimpleAlertOptions;
    explicit SimpleAlert(std::string text, Options options = {})
        : PanelEditorAlert(options.autoDismiss, options.dismissTimeout.value_or(kDefaultTimeout)),
          text_(std::move(text)),
          requested_(options.dismissTimeout),
          flash_(options.flash) {}

    const std::string& text() const { return text_; }
    // The timeout as the caller gave it (none when it gave none), for the toast.
    std::optional<std::chrono::milliseconds> requestedTimeout() const { return requested_; }
    bool flash() const { return flash_; }

private:
    std::string text_;
    std::optional<std::chrono::milliseconds> requested_;
    bool flash_;
};

// The pill the show-actions overlay puts up for each action run.
class ActionAlert : public AutoDismissAlert {
public:
    explicit ActionAlert(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A message with a "Dismiss" button that runs its callback; gone after 10 s.
class ClickAlert : public AutoDismissAlert {
public:
    static constexpr std::chrono::milliseconds kTimeout{10000};
    ClickAlert(std::string message, std::function<void()> actionCallback)
        : AutoDismissAlert(true, kTimeout),
          message_(std::move(message)),
          action_(std::move(actionCallback)) {}

    const std::string& message() const { return message_; }
    static constexpr const char* actionLabel() { return "Dismiss"; }
    void runAction() {
        if (action_) action_();
    }

private:
    std::string message_;
    std::function<void()> action_;
};

}  // namespace kavo::editor
