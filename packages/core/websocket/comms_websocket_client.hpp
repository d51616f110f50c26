#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/websocket/reconnecting_websocket_client.hpp"

namespace kavo::core {

// What the push channel needs from the backend client and the app-level managers.
class PushChannelServices {
public:
    virtual ~PushChannelServices() = default;
    // The push web socket's address from the backend's application configuration.
    virtual QCoro::Task<std::string> websocketUrl() = 0;
    // A short-lived token for registering; none when the backend gave none.
    virtual QCoro::Task<std::optional<std::string>> token() = 0;
    // Builds the push event from the decoded message and hands it to the push-event
    // manager; throws for a message that is no known event.
    virtual QCoro::Task<void> handleEvent(const nlohmann::json& message) = 0;
    // Usage analytics.
    virtual void websocketConnected() {}
    virtual void websocketDisconnected() {}
};

// The application-wide push-notification socket: registers with a token once open,
// pings with {"action":"ping"}, and turns every message into a push event.
class CommsWebsocketClient final : public ReconnectingWebsocketClient {
public:
    static std::shared_ptr<CommsWebsocketClient> make(std::shared_ptr<PushChannelServices> services,
                                                      ReconnectingWebsocketOptions options = {});

    static std::string registerMessage(const std::string& token);

protected:
    QCoro::Task<std::string> getUrl() override;
    QCoro::Task<void> onConnect() override;
    QCoro::Task<void> handleData(std::string message) override;
    std::string pingMessage() const override;
    void onStateChange(ConnectionState state) override;

private:
    CommsWebsocketClient(std::shared_ptr<PushChannelServices> services,
                         ReconnectingWebsocketOptions options);

    std::shared_ptr<PushChannelServices> services_;
};

}  // namespace kavo::core
