#include "core/websocket/comms_websocket_client.hpp"

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "utilities/json/deserialize_helper.hpp"
#include "utilities/logging/log_redaction.hpp"
#include "utilities/logging/logger.hpp"
#include "utilities/telemetry/telemetry.hpp"

namespace kavo::core {
namespace {

const utilities::Logger& commsLog() {
    static const auto& logger = utilities::Logger::get("WebsocketCommsManager");
    return logger;
}

}  // namespace

std::shared_ptr<CommsWebsocketClient> CommsWebsocketClient::make(
    std::shared_ptr<PushChannelServices> services, ReconnectingWebsocketOptions options) {
    return std::shared_ptr<CommsWebsocketClient>(
        new CommsWebsocketClient(std::move(services), std::move(options)));
}

CommsWebsocketClient::CommsWebsocketClient(std::shared_ptr<PushChannelServices> services,
                                           ReconnectingWebsocketOptions options)
    : ReconnectingWebsocketClient(std::move(options)), services_(std::move(services)) {}

std::string CommsWebsocketClient::registerMessage(const std::string& token) {
    return R"({"action":"register","token":)" + nlohmann::json(token).dump() + "}";
}

QCoro::Task<std::string> CommsWebsocketClient::getUrl() {
    co_return co_await services_->websocketUrl();
}

QCoro::Task<void> CommsWebsocketClient::onConnect() {
    const std::optional<std::string> token = co_await services_->token();
    if (token) write(registerMessage(*token));
}

QCoro::Task<void> CommsWebsocketClient::handleData(std::string message) {
    try {
        const nlohmann::json data = utilities::JsonCodecHelper::decodeMap(message);
        co_await services_->handleEvent(data);
    } catch (const std::exception&) {
        // Push messages can carry ids and tokens: only their start is logged.
        commsLog().warning("Failed to process websocket message: " +
                           utilities::truncateForLog(message));
    }
}

std::string CommsWebsocketClient::pingMessage() const {
    return R"({"action":"ping"})";
}

void CommsWebsocketClient::onStateChange(ConnectionState state) {
    commsLog().info("Websockets " + std::string(connectionStateName(state)));
    if (state == ConnectionState::disconnected) {
        services_->websocketDisconnected();
        utilities::Telemetry::instance().dropCrumb("websocket", "disconnected",
                                                   utilities::CrumbSeverity::info);
    } else if (state == ConnectionState::connected) {
        services_->websocketConnected();
        utilities::Telemetry::instance().dropCrumb("websocket", "connected",
                                                   utilities::CrumbSeverity::info);
    }
}

}  // namespace kavo::core
