#include "editor/platform/connectivity.hpp"

#include <QNetworkInformation>
#include <QObject>

#include "utilities/logging/logger.hpp"

namespace kavo::editor {

struct ConnectivityConnection {
    QMetaObject::Connection reachability;
    QMetaObject::Connection medium;
    ~ConnectivityConnection() {
        QObject::disconnect(reachability);
        QObject::disconnect(medium);
    }
};

ConnectivitySource::ConnectivitySource(Listener listener) : listener_(std::move(listener)) {
    hasBackend_ = QNetworkInformation::loadBackendByFeatures(
        QNetworkInformation::Feature::Reachability);
    if (!hasBackend_) {
        utilities::Logger::get("Connectivity")
            .warning("no network-information backend: the network counts as reachable");
        return;
    }
    auto* info = QNetworkInformation::instance();
    connection_ = std::make_unique<ConnectivityConnection>();
    auto notify = [this] { listener_(current()); };
    connection_->reachability =
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, notify);
    connection_->medium =
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, notify);
}

ConnectivitySource::~ConnectivitySource() = default;

std::vector<ConnectivityResult> ConnectivitySource::current() const {
    auto* info = hasBackend_ ? QNetworkInformation::instance() : nullptr;
    if (info == nullptr) return {ConnectivityResult::other};
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {ConnectivityResult::none};
    switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            return {ConnectivityResult::ethernet};
        case QNetworkInformation::TransportMedium::WiFi:
            return {ConnectivityResult::wifi};
        case QNetworkInformation::TransportMedium::Cellular:
            return {ConnectivityResult::mobile};
        case QNetworkInformation::TransportMedium::Bluetooth:
            return {ConnectivityResult::bluetooth};
        default:
            return {ConnectivityResult::other};
    }
}

}  // namespace kavo::editor
