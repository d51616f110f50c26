// Connectivity changes switch the app between disconnected and normal, and a changed set of
// results drops the proxy's connections.
#include <gtest/gtest.h>

#include "editor/kavo/app_state.hpp"
#include "editor/kavo/connectivity_handler.hpp"
#include "kavo_api/api/web_service_client.hpp"

namespace kavo::editor {
namespace {

using R = ConnectivityResult;

struct ConnectivityStep {
    std::vector<R> results;
    AppState state;
    int proxyInvalidations;  // counted from the start
    bool socketConnected;
};

TEST(ConnectivityHandlerTest, SequencesOfChanges) {
    struct Sequence {
        const char* name;
        std::vector<ConnectivityStep> steps;
    };
    std::vector<Sequence> sequences = {
        {"first event never invalidates",
         {{{R::none}, AppState::disconnected, 0, false}}},
        {"offline then online",
         {{{R::wifi}, AppState::normal, 0, true},
          {{R::none}, AppState::disconnected, 1, false},
          {{R::ethernet}, AppState::normal, 2, true}}},
        {"none beside another result counts as online",
         {{{R::none, R::wifi}, AppState::normal, 0, true}}},
        {"the same set in another order is no change",
         {{{R::wifi, R::ethernet}, AppState::normal, 0, true},
          {{R::ethernet, R::wifi}, AppState::normal, 0, true},
          {{R::ethernet, R::wifi, R::wifi}, AppState::normal, 0, true}}},
        {"repeated offline",
         {{{R::none}, AppState::disconnected, 0, false},
          {{R::none}, AppState::disconnected, 0, false}}},
    };
    for (const auto& sequence : sequences) {
        api::WebServiceClient api("http://127.0.0.1:1", "c");
        AppStateManager appState;
        AppVersionManager version;
        WebsocketCommsManager socket;
        ConnectivityHandler handler(api, appState, version, socket);
        int index = 0;
        for (const auto& step : sequence.steps) {
            handler.onChange(step.results);
            EXPECT_EQ(appState.value(), step.state) << sequence.name << " step " << index;
            EXPECT_EQ(api.proxyInvalidations(), step.proxyInvalidations)
                << sequence.name << " step " << index;
            EXPECT_EQ(socket.connected(), step.socketConnected) << sequence.name << " step " << index;
            ++index;
        }
    }
}

TEST(ConnectivityHandlerTest, OfflineStopsTheVersionRecheckAndOnlineLeavesACatastrophe) {
    api::WebServiceClient api("http://127.0.0.1:1", "c");
    AppStateManager appState;
    AppVersionManager version;
    WebsocketCommsManager socket;
    ConnectivityHandler handler(api, appState, version, socket);
    handler.onChange({R::none});
    EXPECT_FALSE(version.recheckRunning());
    appState.setCatastrophe(std::string("broken"));
    handler.onChange({R::wifi});
    EXPECT_EQ(appState.value(), AppState::normal);
}

}  // namespace
}  // namespace kavo::editor
