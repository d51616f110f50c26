#include "editor/kavo/connectivity_handler.hpp"

#include "editor/kavo/app_state.hpp"
#include "kavo_api/api/web_service_client.hpp"

namespace kavo::editor {

void ConnectivityHandler::onChange(const std::vector<ConnectivityResult>& results) {
    std::set<ConnectivityResult> seen(results.begin(), results.end());
    if (lastSeen_ && *lastSeen_ != seen) api_.invalidateProxyCache();
    lastSeen_ = std::move(seen);
    if (results.size() == 1 && results.front() == ConnectivityResult::none) {
        version_.stopRecheck();
        appState_.disconnected();
        socket_.disconnect();
        return;
    }
    if (version_.isOutdated(true)) {
        appState_.outdated();
        return;
    }
    appState_.reset();
    socket_.reconnect();
}

}  // namespace kavo::editor
