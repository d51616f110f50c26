#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {

enum class AppState { normal, outdated, disconnected, catastrophe };

// The app-wide state the root view shows screens for, and the error behind a catastrophe.
class AppStateManager {
public:
    utilities::ValueNotifier<AppState>& state() { return state_; }
    AppState value() const { return state_.value(); }
    std::exception_ptr exception() const { return exception_; }

    void setCatastrophe(std::exception_ptr error);
    // A catastrophe with only a message (for example "App is not ready").
    void setCatastrophe(const std::string& message);
    void disconnected() { state_.setValue(AppState::disconnected); }
    void outdated() { state_.setValue(AppState::outdated); }
    void reset() { state_.setValue(AppState::normal); }

private:
    utilities::ValueNotifier<AppState> state_{AppState::normal};
    std::exception_ptr exception_;
};

// The views the navigator can show at the top level.
enum class NavigationView { none, login, getStarted, home, editor };

// Top-level navigation: which view the root shows when the app state is normal.
class VizirManager {
public:
    utilities::ValueNotifier<NavigationView>& current() { return current_; }
    void makeFirstTrip() { firstTripMade_ = true; }
    bool firstTripMade() const { return firstTripMade_; }
    void goLogin() { current_.setValue(NavigationView::login); }
    void goGetStarted() { current_.setValue(NavigationView::getStarted); }
    void goHome() { current_.setValue(NavigationView::home); }
    // The home screen as it was left (the only home view so far).
    void goLastHomeTab() { goHome(); }
    // The editor view of a file, optionally focusing one of its objects.
    void goEditor(int64_t fileId, std::optional<int64_t> objectId = std::nullopt) {
        editorFileId_ = fileId;
        editorObjectId_ = objectId;
        current_.setValue(NavigationView::editor);
    }
    int64_t editorFileId() const { return editorFileId_; }
    std::optional<int64_t> editorObjectId() const { return editorObjectId_; }

private:
    utilities::ValueNotifier<NavigationView> current_{NavigationView::none};
    int64_t editorFileId_ = 0;
    std::optional<int64_t> editorObjectId_;
    bool firstTripMade_ = false;
};

// The minimum-version check. This backend publishes no minimum version, so the app is
// never outdated; the re-check timer is only stopped and started.
class AppVersionManager {
public:
    bool isOutdated(bool suppressMessage) const {
        (void)suppressMessage;
        return false;
    }
    void stopRecheck() { recheckRunning_ = false; }
    bool recheckRunning() const { return recheckRunning_; }

private:
    bool recheckRunning_ = true;
};

// The app-wide push-event socket. Its channel belongs to a later part of the editor; the
// connectivity handler only asks it to drop or restore the connection.
class WebsocketCommsManager {
public:
    void disconnect() { connected_ = false; }
    void reconnect() { connected_ = true; }
    bool connected() const { return connected_; }

private:
    bool connected_ = true;
};

}  // namespace kavo::editor
