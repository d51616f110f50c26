#include "core/collab/coop_client.hpp"

#include <qcoro/task.h>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <cmath>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "core/websocket/cookie_header.hpp"
#include "utilities/async/timer_source.hpp"
#include "utilities/logging/log_redaction.hpp"
#include "utilities/logging/logger.hpp"
#include "utilities/telemetry/telemetry.hpp"

namespace kavo::core {

namespace {

utilities::Logger& clientLog() {
    static auto& logger = utilities::Logger::get("CoopClient");
    return logger;
}

constexpr int64_t maxReconnectDelaySeconds = 60;
// Past this the delay is capped anyway; stop doubling so the counter cannot overflow.
constexpr int64_t maxReconnectAttempt = 16;

std::string optionalText(const std::optional<int64_t>& value) {
    return value ? std::to_string(*value) : std::string("null");
}

// The local server takes the place of the test environment's collaboration proxy.
std::string localAddress(const std::string& address, const std::string& localCoopAddress) {
    std::string withoutQuery = address.substr(0, address.find('?'));
    static const std::string proxy = "/ws/proxy/";
    auto proxyAt = withoutQuery.find(proxy);
    if (withoutQuery.starts_with("wss://") && proxyAt != std::string::npos) {
        withoutQuery = localCoopAddress + withoutQuery.substr(proxyAt + proxy.size());
    }
    auto lastSlash = withoutQuery.rfind('/');
    if (lastSlash != std::string::npos) withoutQuery += withoutQuery.substr(lastSlash);
    return withoutQuery;
}

}  // namespace

std::shared_ptr<CoopClient> CoopClient::make(std::string host, std::string fileId, int64_t clientId,
                                             std::optional<std::string> linkId,
                                             std::optional<std::string> sessionCookie,
                                             CoopClientCallbacks callbacks,
                                             CoopClientOptions options) {
    return std::shared_ptr<CoopClient>(new CoopClient(std::move(host), std::move(fileId), clientId,
                                                      std::move(linkId), std::move(sessionCookie),
                                                      std::move(callbacks), std::move(options)));
}

CoopClient::CoopClient(std::string host, std::string fileId, int64_t clientId,
                       std::optional<std::string> linkId, std::optional<std::string> sessionCookie,
                       CoopClientCallbacks callbacks, CoopClientOptions options)
    : host_(std::move(host)),
      fileId_(std::move(fileId)),
      linkId_(std::move(linkId)),
      sessionCookie_(std::move(sessionCookie)),
      callbacks_(std::move(callbacks)),
      options_(std::move(options)),
      writer_([this](std::span<const uint8_t> bytes) { write(bytes); }),
      clientId_(clientId) {
    while (!host_.empty() && host_.back() == '/') host_.pop_back();
    if (!options_.random)
        options_.random = [] { return QRandomGenerator::global()->generateDouble(); };
}

CoopClient::~CoopClient() {
    dispose();
}

void CoopClient::cancelReconnectTimer() {
    if (auto timer = std::exchange(reconnectTimer_, std::nullopt))
        utilities::timerSource().cancel(*timer);
}

void CoopClient::cancelPingTimer() {
    if (auto timer = std::exchange(pingTimer_, std::nullopt))
        utilities::timerSource().cancel(*timer);
}

std::string CoopClient::address() const {
    std::string address = host_ + "/v" + std::to_string(coopProtocolVersion) + "/" + fileId_ + "/" +
                          std::to_string(clientId_) + "/ART";
    if (linkId_) {
        address +=
            "?linkId=" + QUrl::toPercentEncoding(QString::fromStdString(*linkId_)).toStdString();
    }
    return address;
}

int64_t CoopClient::reconnectDelaySeconds(int64_t attempt, double r) {
    double delay = std::floor(4.0 * static_cast<double>(attempt) * (1.0 + r));
    return std::clamp<int64_t>(static_cast<int64_t>(delay), 0, maxReconnectDelaySeconds);
}

void CoopClient::setState(CoopConnectionState state,
                          std::optional<std::chrono::system_clock::time_point> nextAttempt) {
    status_ = CoopConnectionStatus{state, nextAttempt};
    if (!disposed_ && callbacks_.connectionStateChanged) callbacks_.connectionStateChanged(status_);
}

void CoopClient::completeConnect(ConnectResult result) {
    if (!pendingConnect_) return;
    auto completer = *pendingConnect_;
    pendingConnect_.reset();
    completer.complete(std::move(result));
}

QCoro::Task<ConnectResult> CoopClient::connect() {
    auto self = shared_from_this();
    if (disposed_) co_return ConnectResult{ConnectState::networkError, "Client disposed"};

    shouldReconnect_ = true;
    cancelReconnectTimer();
    // Unsent work goes out with the sync, from disk.
    queue_.clear();
    inFlight_.reset();
    closeSocket();
    completeConnect({ConnectState::networkError, "Superseded by a new connection"});

    // The address carries the client id the server gave us most recently.
    std::string url = address();
    QNetworkRequest request;
    if (options_.useLocalCoop) {
        url = localAddress(url, options_.localCoopAddress);
        request.setRawHeader("kavo-file-permissions", "\"all\"");
    }
    request.setUrl(QUrl(QString::fromStdString(url)));
    if (sessionCookie_) {
        for (const auto& [name, value] : createCookieHeader(*sessionCookie_)) {
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
    }

    generation_++;
    socket_.reset(new QWebSocket());
    QWebSocket* raw = socket_.get();
    QObject::connect(raw, &QWebSocket::binaryMessageReceived, raw,
                     [this, raw](const QByteArray& message) {
                         if (socket_.get() != raw) return;
                         onFrame(std::vector<uint8_t>(message.begin(), message.end()));
                     });
    QObject::connect(raw, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), raw,
                     [this, raw](QAbstractSocket::SocketError) {
                         onSocketEnded(raw, raw->errorString().toStdString());
                     });
    QObject::connect(raw, &QWebSocket::disconnected, raw, [this, raw] {
        std::string reason = raw->closeReason().toStdString();
        if (reason.empty())
            reason = "Connection closed (code " + std::to_string(raw->closeCode()) + ")";
        onSocketEnded(raw, reason);
    });

    Completion<ConnectResult> completer;
    pendingConnect_ = completer;
    setState(CoopConnectionState::connecting);
    clientLog().info("Connecting to " + utilities::redactUrl(url));
    raw->open(request);
    co_return co_await completer;
}

void CoopClient::onSocketEnded(QWebSocket* socket, const std::string& reason) {
    if (socket_.get() != socket || disposed_) return;
    markDisconnected();
    completeConnect({ConnectState::networkError, reason});
    if (shouldReconnect_) scheduleReconnect();
}

void CoopClient::closeSocket() {
    if (!socket_) return;
    auto socket = std::move(socket_);
    socket->close();
    frames_.clear();
}

void CoopClient::markDisconnected() {
    generation_++;
    syncedNumbers_.clear();
    if (isSyncing()) {
        // A drop mid-sync must not leave the store inside the sync's batch.
        resetSyncState();
        if (!disposed_ && callbacks_.abortIncrementalSync) callbacks_.abortIncrementalSync();
    }
    setState(CoopConnectionState::disconnected);
    cancelPingTimer();
    closeSocket();
}

void CoopClient::scheduleReconnect() {
    cancelReconnectTimer();
    int64_t delay = reconnectDelaySeconds(reconnectAttempt_, options_.random());
    auto next = std::chrono::system_clock::now() + std::chrono::seconds(delay);
    reconnectTimer_ = utilities::timerSource().start(std::chrono::seconds(delay), [this] {
        reconnectTimer_.reset();
        if (disposed_) return;
        // The task keeps the client alive while it runs.
        (void)connect();
    });
    reconnectAttempt_ =
        reconnectAttempt_ == 0 ? 1 : std::min(reconnectAttempt_ * 2, maxReconnectAttempt);
    setState(CoopConnectionState::reconnectTimeout, next);
}

void CoopClient::reconnect(bool now) {
    if (disposed_) return;
    if (now) reconnectAttempt_ = 0;
    if (status_.state == CoopConnectionState::disconnected ||
        status_.state == CoopConnectionState::reconnectTimeout) {
        scheduleReconnect();
    }
}

QCoro::Task<bool> CoopClient::disconnect() {
    auto self = shared_from_this();
    shouldReconnect_ = false;
    cancelPingTimer();
    cancelReconnectTimer();
    closeSocket();
    markDisconnected();
    queue_.clear();
    inFlight_.reset();
    completeConnect({ConnectState::networkError, "Disconnected"});
    co_return true;
}

void CoopClient::dispose() {
    if (disposed_) return;
    disposed_ = true;
    shouldReconnect_ = false;
    generation_++;
    cancelPingTimer();
    cancelReconnectTimer();
    closeSocket();
    resetSyncState();
    status_ = CoopConnectionStatus{};
    queue_.clear();
    inFlight_.reset();
    completeConnect({ConnectState::networkError, "Client disposed"});
}

void CoopClient::queueChanges(std::shared_ptr<ChangeSet> changeSet) {
    if (disposed_ || !changeSet) return;
    queue_.push_back(std::move(changeSet));
    sendFreshChanges();
}

void CoopClient::write(std::span<const uint8_t> bytes) {
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())));
    }
    if (!disposed_ && callbacks_.bytesWritten)
        callbacks_.bytesWritten(static_cast<int64_t>(bytes.size()));
}

void CoopClient::writePlayerData(int64_t kind, std::span<const uint8_t> bytes) {
    if (status_.state != CoopConnectionState::connected) return;
    writer_.writePlayerData(kind, bytes);
}

void CoopClient::sendFreshChanges() {
    if (status_.state != CoopConnectionState::connected || inFlight_ || queue_.empty() ||
        !socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    auto changeSet = queue_.front();
    queue_.pop_front();
    inFlight_ = changeSet;
    auto bytes = encodeChangeSet(*changeSet);
    clientLog().info("Sending fresh changes to " + utilities::redactUrl(address()) + ", length " +
                     std::to_string(bytes.size()));
    write(bytes);
}

void CoopClient::ping() {
    if (disposed_ || status_.state != CoopConnectionState::connected) return;
    writer_.writePing();
    cancelPingTimer();
    pingTimer_ = utilities::timerSource().start(options_.pingInterval, [this] {
        pingTimer_.reset();
        ping();
    });
}

void CoopClient::onFrame(std::vector<uint8_t> frame) {
    frames_.push_back(std::move(frame));
    if (!draining_) (void)drainFrames();
}

QCoro::Task<void> CoopClient::drainFrames() {
    auto self = shared_from_this();
    draining_ = true;
    while (!frames_.empty() && !disposed_) {
        auto frame = std::move(frames_.front());
        frames_.pop_front();
        auto length = static_cast<int64_t>(frame.size());
        try {
            co_await read(std::move(frame));
        } catch (const std::exception& error) {
            // Reported, then on with the next frame: reception never stalls.
            clientLog().warning(
                "Failed to read a collaboration frame of " + std::to_string(length) + " bytes",
                error);
            utilities::Telemetry::instance().reportException(error);
        }
        if (!disposed_ && callbacks_.bytesRead) callbacks_.bytesRead(length);
    }
    draining_ = false;
}

QCoro::Task<void> CoopClient::recvHello(int64_t clientId, std::optional<int64_t> serverChangeId,
                                        std::optional<int64_t> protocolVersion) {
    clientLog().info("recvHello: clientId=" + std::to_string(clientId) +
                     ", serverChangeId=" + optionalText(serverChangeId) +
                     ", serverProtocolVersion=" + optionalText(protocolVersion));
    if (!protocolVersion || *protocolVersion < coopProtocolVersion) {
        shouldReconnect_ = false;
        markDisconnected();
        completeConnect({ConnectState::protocolMismatch,
                         "Server protocol version " +
                             (protocolVersion ? std::to_string(*protocolVersion) : "<7") + " < " +
                             std::to_string(coopProtocolVersion)});
        co_return;
    }
    clientId_ = clientId;
    if (callbacks_.clientId) callbacks_.clientId(clientId);
    setState(CoopConnectionState::handshaking);
    reconnectAttempt_ = 0;
    auto generation = generation_;
    std::vector<std::shared_ptr<ChangeSet>> offline;
    if (callbacks_.offlineChanges) offline = co_await callbacks_.offlineChanges();
    // A drop or a new connection while the disk was read makes this sync stale.
    if (disposed_ || generation != generation_) co_return;
    syncedNumbers_.clear();
    for (const auto& changeSet : offline) {
        if (changeSet) syncedNumbers_.push_back(changeSet->id());
    }
    // Sets made while the disk was read travel in the sync, not twice.
    std::erase_if(queue_, [this](const std::shared_ptr<ChangeSet>& queued) {
        return std::find(syncedNumbers_.begin(), syncedNumbers_.end(), queued->id()) !=
               syncedNumbers_.end();
    });
    writer_.writeSync(lastServerChangeId_.value_or(0), offline);
}

void CoopClient::recvReady() {
    // The server applies a sync's change sets before it is ready, whether or
    // not it also accepts them one by one: they need not be kept any longer.
    for (int64_t number : std::exchange(syncedNumbers_, {})) {
        if (!disposed_ && callbacks_.acceptedByNumber) callbacks_.acceptedByNumber(number);
    }
    setState(CoopConnectionState::connected);
    completeConnect({ConnectState::connected, std::nullopt});
    ping();
    // Edits made during the handshake were only queued.
    sendFreshChanges();
}

QCoro::Task<void> CoopClient::recvGoodbye() {
    shouldReconnect_ = false;
    markDisconnected();
    completeConnect({ConnectState::notAuthorized, std::nullopt});
    co_return;
}

QCoro::Task<void> CoopClient::recvWipe() {
    if (callbacks_.wipe) callbacks_.wipe();
    co_return;
}

void CoopClient::recvAccept(int64_t changeSetNumber, std::optional<int64_t> serverChangeId) {
    if (inFlight_ && inFlight_->id() == changeSetNumber) {
        auto changeSet = std::move(inFlight_);
        inFlight_.reset();
        if (callbacks_.changesAccepted) callbacks_.changesAccepted(changeSet);
    } else if (callbacks_.acceptedByNumber) {
        callbacks_.acceptedByNumber(changeSetNumber);
    }
    lastServerChangeId_ = serverChangeId;
    sendFreshChanges();
}

void CoopClient::recvReject(int64_t changeSetNumber, std::optional<int64_t> serverChangeId) {
    if (inFlight_ && inFlight_->id() == changeSetNumber) {
        auto changeSet = std::move(inFlight_);
        inFlight_.reset();
        if (callbacks_.changesRejected) callbacks_.changesRejected(changeSet);
    } else if (callbacks_.rejectedByNumber) {
        callbacks_.rejectedByNumber(changeSetNumber);
    }
    lastServerChangeId_ = serverChangeId;
}

void CoopClient::recvPlayers(std::vector<CoopPlayerRecord> players) {
    if (status_.state != CoopConnectionState::connected) return;
    if (callbacks_.players) callbacks_.players(players);
}

void CoopClient::recvPlayerData(std::vector<PlayerData> entries) {
    if (callbacks_.playerData) callbacks_.playerData(entries);
}

void CoopClient::recvSyncHeader(int64_t totalChangeSets) {
    if (callbacks_.startIncrementalSync) callbacks_.startIncrementalSync();
    if (callbacks_.syncProgress) callbacks_.syncProgress(SyncProgress{0, totalChangeSets});
}

void CoopClient::recvSyncProgress(SyncProgress progress) {
    if (callbacks_.syncProgress) callbacks_.syncProgress(progress);
}

void CoopClient::recvChange(std::shared_ptr<ChangeSet> changeSet) {
    if (callbacks_.changesReceived) callbacks_.changesReceived(changeSet);
    if (isSyncing() && receivedChangeSets() < announcedChangeSets()) return;
    if (!lastServerChangeId_ || *lastServerChangeId_ < changeSet->id())
        lastServerChangeId_ = changeSet->id();
}

QCoro::Task<void> CoopClient::recvSyncComplete() {
    if (callbacks_.completeIncrementalSync) callbacks_.completeIncrementalSync();
    co_return;
}

void CoopClient::recvSyncAborted() {
    if (callbacks_.abortIncrementalSync) callbacks_.abortIncrementalSync();
}

void CoopClient::recvSyncTiming(SyncTiming timing) {
    if (callbacks_.syncTiming) callbacks_.syncTiming(timing);
}

}  // namespace kavo::core
