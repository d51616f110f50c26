#pragma once

#include <optional>
#include <set>
#include <vector>

#include "editor/platform/connectivity.hpp"

namespace kavo::api {
class WebServiceClient;
}

namespace kavo::editor {

class AppStateManager;
class AppVersionManager;
class WebsocketCommsManager;


// Follows the machine's connectivity: offline sets the disconnected state and drops the
// push socket; back online checks the version and returns to normal.
class ConnectivityHandler {
public:
    ConnectivityHandler(api::WebServiceClient& api, AppStateManager& appState,
                        AppVersionManager& version, WebsocketCommsManager& socket)
        : api_(api), appState_(appState), version_(version), socket_(socket) {}

    void onChange(const std::vector<ConnectivityResult>& results);
    const std::optional<std::set<ConnectivityResult>>& lastSeen() const { return lastSeen_; }

private:
    api::WebServiceClient& api_;
    AppStateManager& appState_;
    AppVersionManager& version_;
    WebsocketCommsManager& socket_;
    std::optional<std::set<ConnectivityResult>> lastSeen_;
};

}  // namespace kavo::editor
