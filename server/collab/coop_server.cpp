#include "server/collab/coop_server.hpp"

#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <optional>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "server/accounts/account_store.hpp"
#include "server/collab/document_store.hpp"
#include "server/collab/test_hooks.hpp"
#include "server/http/http_message.hpp"
#include "server/store/database.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::server {

namespace {

const utilities::Logger& serverLog() {
    static auto& logger = utilities::Logger::get("Coop Server");
    return logger;
}

struct CoopAddress {
    int64_t fileId = 0;
    int64_t clientId = 0;
};

// The path ends in /v8/<file id>/<client id>/ART, in local mode followed by
// /ART once more; whatever precedes it (a proxy prefix) is ignored.
std::optional<CoopAddress> parseAddress(const QString& path) {
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    const QString version = "v" + QString::number(core::coopProtocolVersion);
    for (qsizetype i = 0; i + 3 < parts.size(); i++) {
        if (parts[i] != version) continue;
        bool fileOk = false;
        bool clientOk = false;
        qint64 file = parts[i + 1].toLongLong(&fileOk);
        qint64 client = parts[i + 2].toLongLong(&clientOk);
        if (!fileOk || !clientOk || parts[i + 3] != "ART" || file < 1 || client < 0) continue;
        qsizetype rest = parts.size() - (i + 4);
        if (rest > 1 || (rest == 1 && parts[i + 4] != "ART")) continue;
        return CoopAddress{file, client};
    }
    return std::nullopt;
}

std::optional<std::string> cookieOf(const QWebSocket& socket, const std::string& name) {
    HttpRequest request;
    const QNetworkRequest& handshake = socket.request();
    for (const QByteArray& header : handshake.rawHeaderList()) {
        request.headers.emplace_back(header.toStdString(),
                                     handshake.rawHeader(header).toStdString());
    }
    return request.cookie(name);
}

std::span<const uint8_t> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())};
}

// Object entries a sync header announces: each object once, however many
// entries it has in the set.
uint64_t distinctObjects(const core::ChangeSet& changeSet) {
    uint64_t count = 0;
    for (const auto& object : changeSet.objects()) {
        if (!object.changes.empty() && object.changes.front().key == 1) count++;
    }
    return count;
}

}  // namespace

struct CoopServer::QueuedSet {
    QWebSocket* socket = nullptr;
    // The socket's address may be reused once it is gone; this tells them apart.
    uint64_t serial = 0;
    int64_t fileId = 0;
    int64_t clientId = 0;
    int64_t userId = 0;
    std::shared_ptr<core::ChangeSet> changeSet;
    std::vector<uint8_t> bytes;
};

struct CoopServer::Connection {
    enum class State { awaitingSync, ready, closed };

    std::unique_ptr<QWebSocket> socket;
    uint64_t serial = 0;
    int64_t fileId = 0;
    int64_t userId = 0;
    int64_t clientId = 0;
    Access access = Access::none;
    State state = State::awaitingSync;
    // After a reject the client's document no longer matches the server's; it
    // reconnects, and nothing more is taken from this connection.
    bool rejected = false;
    // The owed full state is settled by the first frame after ready (clients
    // send nothing after ready before they have applied the whole catch-up).
    std::optional<int64_t> wipeGeneration;
    // Bytes of the message being received, frame by frame, and its first bytes.
    int64_t messageBytes = 0;
    QByteArray messageStart;
    // Sets whose accept went out on this connection; the client's next change
    // set proves it got them (it sends one only after the previous verdict).
    std::vector<int64_t> unconfirmed;
    int64_t lastActivity = 0;
};

CoopServer::CoopServer(AccountStore& accounts, DocumentStore& documents, CoopOptions options,
                       TestHooks* hooks, Clock clock)
    : accounts_(accounts),
      documents_(documents),
      options_(std::move(options)),
      hooks_(hooks),
      clock_(std::move(clock)) {
    idleTimer_.setInterval(
        static_cast<int>(std::clamp<int64_t>(options_.idleTimeoutMs / 4, 10, 5000)));
    QObject::connect(&idleTimer_, &QTimer::timeout, &context_, [this] { checkIdle(); });
    idleTimer_.start();
}

CoopServer::~CoopServer() {
    idleTimer_.stop();
    for (auto& [socket, connection] : connections_) {
        connection->state = Connection::State::closed;
        QObject::disconnect(socket, nullptr, &context_, nullptr);
        socket->abort();
    }
    connections_.clear();
}

size_t CoopServer::connectionCount() const {
    return connections_.size();
}

std::vector<int64_t> CoopServer::readyClients(int64_t fileId) const {
    std::vector<int64_t> clients;
    for (const auto& [socket, connection] : connections_) {
        if (connection->fileId == fileId && connection->state == Connection::State::ready) {
            clients.push_back(connection->clientId);
        }
    }
    std::sort(clients.begin(), clients.end());
    return clients;
}

bool CoopServer::isLive(int64_t fileId, int64_t clientId) const {
    for (const auto& [socket, connection] : connections_) {
        if (connection->state != Connection::State::closed && connection->fileId == fileId &&
            connection->clientId == clientId) {
            return true;
        }
    }
    return false;
}

void CoopServer::accept(std::unique_ptr<QWebSocket> socket) {
    QWebSocket* key = socket.get();
    auto owned = std::make_unique<Connection>();
    Connection& connection = *owned;
    connection.socket = std::move(socket);
    connection.serial = ++lastSerial_;
    connection.lastActivity = clock_();
    connections_.emplace(key, std::move(owned));

    // The limit is enforced frame by frame below, so that an oversized change
    // set can still be rejected by its number; the socket's own caps only stop
    // what is far beyond it.
    key->setMaxAllowedIncomingFrameSize(static_cast<quint64>(options_.maxFrameBytes) * 2);
    key->setMaxAllowedIncomingMessageSize(static_cast<quint64>(options_.maxFrameBytes) * 2);
    QObject::connect(key, &QWebSocket::binaryFrameReceived, &context_,
                     [this, key](const QByteArray& frame, bool isLastFrame) {
                         onFrame(key, frame, isLastFrame);
                     });
    QObject::connect(key, &QWebSocket::disconnected, &context_,
                     [this, key] { onDisconnected(key); });
    QObject::connect(
        key, &QWebSocket::binaryMessageReceived, &context_, [this, key](const QByteArray& message) {
            auto it = connections_.find(key);
            if (it != connections_.end() && it->second->state != Connection::State::closed)
                onBinary(*it->second, message);
        });
    // Text frames are not part of the protocol; they only count as activity.
    QObject::connect(key, &QWebSocket::textMessageReceived, &context_, [this, key](const QString&) {
        auto it = connections_.find(key);
        if (it != connections_.end()) it->second->lastActivity = clock_();
    });
    QObject::connect(key, &QWebSocket::pong, &context_, [this, key](quint64, const QByteArray&) {
        auto it = connections_.find(key);
        if (it != connections_.end()) it->second->lastActivity = clock_();
    });

    auto address = parseAddress(key->requestUrl().path());
    if (!address) {
        // Goodbye stops the client's reconnecting: this address will never open.
        serverLog().warning("Refused collaboration connection with a malformed path");
        send(connection, core::encodeKindOnly(core::CoopMessageKind::goodbye));
        drop(connection, QWebSocketProtocol::CloseCodeProtocolError, "malformed address", false);
        return;
    }
    connection.fileId = address->fileId;

    std::optional<User> user;
    try {
        if (auto token = cookieOf(*key, options_.cookieName))
            user = accounts_.userForSession(*token);
        if (user) connection.access = accounts_.fileAccess(user->id, connection.fileId);
    } catch (const DatabaseError& e) {
        serverLog().severe("Database failure while authenticating a collaboration connection", e);
        drop(connection, QWebSocketProtocol::CloseCodeAbnormalDisconnection, "server error", false);
        return;
    }
    if (!user || connection.access == Access::none) {
        // Goodbye tells the client to stop reconnecting: it may not open the file.
        send(connection, core::encodeKindOnly(core::CoopMessageKind::goodbye));
        drop(connection, QWebSocketProtocol::CloseCodeNormal, "goodbye", false);
        return;
    }
    connection.userId = user->id;
    try {
        connection.clientId =
            documents_.assignClientId(user->id, address->clientId,
                                      [&](int64_t id) { return !isLive(connection.fileId, id); });
        send(connection, core::encodeHello(connection.clientId, documents_.head(connection.fileId),
                                           core::coopProtocolVersion));
    } catch (const DatabaseError& e) {
        serverLog().severe("Database failure while greeting a collaboration connection", e);
        drop(connection, QWebSocketProtocol::CloseCodeAbnormalDisconnection, "server error", false);
    }
}

void CoopServer::onBinary(Connection& connection, const QByteArray& message) {
    connection.lastActivity = clock_();
    if (connection.wipeGeneration && connection.state == Connection::State::ready) {
        const int64_t generation = *connection.wipeGeneration;
        connection.wipeGeneration.reset();
        try {
            documents_.clearWipe(connection.fileId, connection.userId, generation);
        } catch (const DatabaseError& e) {
            // The flag stays: at worst the next connection is wiped once more.
            serverLog().warning("Could not clear the wipe flag", e);
        }
    }
    native::BinaryReader reader(bytesOf(message));
    uint64_t kind = 0;
    try {
        kind = reader.readVarUint();
        if (kind >= static_cast<uint64_t>(core::firstChangeSetNumber)) {
            if (connection.state != Connection::State::ready) {
                drop(connection, QWebSocketProtocol::CloseCodeProtocolError,
                     "change set before ready", false);
                return;
            }
            documents_.confirm(connection.fileId, connection.unconfirmed);
            connection.unconfirmed.clear();
            handleChangeSet(connection, kind, bytesOf(message));
            return;
        }
        if (kind == static_cast<uint64_t>(core::CoopMessageKind::sync)) {
            if (connection.state != Connection::State::awaitingSync) {
                drop(connection, QWebSocketProtocol::CloseCodeProtocolError, "unexpected sync",
                     false);
                return;
            }
            handleSync(connection, reader);
            return;
        }
        auto decoded = core::decodeClientMessage(bytesOf(message));
        if (auto* data = std::get_if<core::CoopOwnPlayerData>(&decoded)) {
            if (connection.state == Connection::State::ready) {
                forward(connection, connection.fileId,
                        core::encodePlayerDataList(
                            {core::PlayerData{connection.clientId, data->kind, data->bytes}}));
            }
        }
        // Pings only keep the connection alive.
    } catch (const DatabaseError& e) {
        // Nothing was accepted; the client keeps its change sets and resends them.
        serverLog().severe("Database failure on file " + std::to_string(connection.fileId), e);
        drop(connection, QWebSocketProtocol::CloseCodeAbnormalDisconnection, "server error", false);
    } catch (const std::exception& e) {
        serverLog().warning("Undecodable frame of kind " + std::to_string(kind) + " from client " +
                      std::to_string(connection.clientId) + ": " + e.what());
        drop(connection, QWebSocketProtocol::CloseCodeProtocolError, "undecodable frame", false);
    }
}

void CoopServer::handleSync(Connection& connection, native::BinaryReader& reader) {
    const int64_t lastKnown = static_cast<int64_t>(reader.readVarUint());
    const int64_t fileId = connection.fileId;

    std::vector<std::shared_ptr<core::ChangeSet>> resent;
    bool malformedTail = false;
    while (!reader.isEOF()) {
        try {
            resent.push_back(core::ChangeSet::deserialize(reader));
        } catch (const std::exception& e) {
            // The rest cannot be split into change sets: what came before is
            // applied, and the wipe below clears the client's copy of the rest.
            serverLog().warning("Dropping an undecodable tail of a sync from client " +
                          std::to_string(connection.clientId) + ": " + e.what());
            malformedTail = true;
            break;
        }
    }

    const int64_t head = documents_.head(fileId);
    // A set the client resends was sent after the last id it knew; older
    // history is not searched, so a new set that happens to repeat an old
    // one's number and bytes is still applied.
    const int64_t window = lastKnown >= kFirstServerChangeId && lastKnown <= head ? lastKnown : 0;
    std::vector<int64_t> accepted;
    for (const auto& set : resent) {
        if (auto error = changeSetLimitError(*set)) {
            serverLog().warning("Discarding change set " + std::to_string(set->id()) + " of client " +
                          std::to_string(connection.clientId) + ": " + *error);
            continue;
        }
        // Compared in their canonical byte form, as the store keeps them.
        const auto bytes = core::encodeChangeSet(*set);
        auto committed =
            documents_.findCommitted(fileId, connection.userId, set->id(), bytes, window);
        if (!committed && connection.access != Access::write) {
            serverLog().warning("Discarding change set " + std::to_string(set->id()) +
                          " of read-only client " + std::to_string(connection.clientId));
            continue;
        }
        if (!committed) {
            auto result =
                documents_.commit(fileId, connection.clientId, connection.userId, *set, bytes);
            forward(connection, fileId, result.body);
            committed = result.serverChangeId;
        }
        accepted.push_back(set->id());
        connection.unconfirmed.push_back(*committed);
    }

    // Resent sets are answered with the full state: its wipe clears the
    // client's unsent sets on disk and in memory, so none of them is sent
    // again once the client's last id has moved past it, and whatever was
    // discarded above leaves the client too.
    const bool unknownBase = lastKnown > head ||
                             (lastKnown > 0 && lastKnown < kFirstServerChangeId) ||
                             (lastKnown == 0 && head > 0);
    const bool wipe = !resent.empty() || malformedTail || unknownBase ||
                      documents_.needsWipe(fileId, connection.userId);
    if (wipe) {
        // A client that loses the connection after the wipe and before the
        // end of the full state keeps its old last server change id over an
        // emptied document: the user's next connection is wiped again until
        // one proves, by a frame sent after ready, that it got everything.
        connection.wipeGeneration = documents_.flagWipe(fileId, connection.userId);
    }
    if (!sendCatchUp(connection, wipe ? 0 : lastKnown, wipe)) return;
    // After the catch-up, so that an accept never moves a client past sets
    // it has not received; it carries the head the client now holds.
    const int64_t caughtUp = documents_.head(fileId);
    for (int64_t number : accepted) {
        send(connection, core::encodeVerdict(core::CoopMessageKind::accept, number, caughtUp));
    }
    send(connection, core::encodeKindOnly(core::CoopMessageKind::ready));
    connection.state = Connection::State::ready;
    documents_.markClientUsed(connection.clientId);
    broadcastPlayers(fileId);
}

bool CoopServer::sendCatchUp(Connection& connection, int64_t lastServerChangeId, bool wipe) {
    const int64_t fileId = connection.fileId;
    const int64_t head = documents_.head(fileId);
    std::vector<std::vector<uint8_t>> chunks;
    uint64_t objects = 0;
    if (wipe) {
        // The full state, split so that the client yields between chunks; every
        // chunk carries the head so the client ends at it.
        if (head > 0) {
            auto state = documents_.fullState(fileId);
            constexpr size_t kObjectsPerChunk = 512;
            const auto& all = state->objects();
            for (size_t at = 0;; at += kObjectsPerChunk) {
                size_t end = std::min(all.size(), at + kObjectsPerChunk);
                core::ChangeSet chunk(state->id(),
                                      {all.begin() + static_cast<std::ptrdiff_t>(at),
                                       all.begin() + static_cast<std::ptrdiff_t>(end)});
                objects += distinctObjects(chunk);
                chunks.push_back(core::encodeChangeSet(chunk));
                if (end == all.size()) break;
            }
        }
        send(connection, core::encodeKindOnly(core::CoopMessageKind::wipe));
    } else if (lastServerChangeId < head) {
        for (auto& set :
             documents_.changeSets(fileId, lastServerChangeId + 1, head, SIZE_MAX, SIZE_MAX)) {
            objects += static_cast<uint64_t>(set.objectCount);
            chunks.push_back(std::move(set.body));
        }
    }
    if (!wipe && chunks.empty()) return true;
    send(connection, core::encodeSyncHeader(static_cast<int64_t>(chunks.size()),
                                            static_cast<int64_t>(objects)));
    for (size_t i = 0; i < chunks.size(); i++) {
        if (hooks_ && hooks_->dropAfterSyncChunks &&
            static_cast<size_t>(*hooks_->dropAfterSyncChunks) <= i) {
            hooks_->dropAfterSyncChunks.reset();
            serverLog().info("Test hook: dropping client " + std::to_string(connection.clientId) +
                       " after " + std::to_string(i) + " sync chunks");
            drop(connection, QWebSocketProtocol::CloseCodeAbnormalDisconnection, "test hook", true);
            return false;
        }
        send(connection, chunks[i]);
    }
    return true;
}

void CoopServer::handleChangeSet(Connection& connection, uint64_t number,
                                 std::span<const uint8_t> frame) {
    const auto id = static_cast<int64_t>(number);
    if (number >= (uint64_t{1} << 56)) {
        // Not even a reject can name it.
        drop(connection, QWebSocketProtocol::CloseCodeProtocolError, "change set number too large",
             false);
        return;
    }
    if (connection.rejected) {
        rejectSet(connection, id, "after an earlier rejection");
        return;
    }
    std::shared_ptr<core::ChangeSet> changeSet;
    try {
        native::BinaryReader reader(frame);
        reader.readVarUint();
        changeSet = core::ChangeSet::deserialize(reader, id);
        if (!reader.isEOF()) throw native::FormatError("bytes after the change set");
    } catch (const std::exception& e) {
        rejectSet(connection, id, std::string("malformed: ") + e.what());
        return;
    }
    if (auto error = changeSetLimitError(*changeSet)) {
        rejectSet(connection, id, *error);
        return;
    }
    if (connection.access != Access::write) {
        rejectSet(connection, id, "no write access");
        return;
    }
    if (hooks_ && hooks_->rejectNext) {
        hooks_->rejectNext = false;
        serverLog().info("Test hook: rejecting change set " + std::to_string(id));
        rejectSet(connection, id, "test hook");
        return;
    }
    if (hooks_ && hooks_->dropBeforeCommit) {
        hooks_->dropBeforeCommit = false;
        serverLog().info("Test hook: dropping client " + std::to_string(connection.clientId) +
                   " before a commit");
        drop(connection, QWebSocketProtocol::CloseCodeAbnormalDisconnection, "test hook", true);
        return;
    }
    auto bytes = core::encodeChangeSet(*changeSet);
    queued_.push_back(QueuedSet{connection.socket.get(), connection.serial, connection.fileId,
                                connection.clientId, connection.userId, std::move(changeSet),
                                std::move(bytes)});
    if (commitScheduled_) return;
    commitScheduled_ = true;
    // Every set read in this turn of the event loop shares one durable commit.
    QMetaObject::invokeMethod(
        &context_, [this] { commitQueued(); }, Qt::QueuedConnection);
}

void CoopServer::commitQueued() {
    commitScheduled_ = false;
    std::vector<QueuedSet> batch = std::move(queued_);
    queued_.clear();
    if (batch.empty()) return;
    std::vector<DocumentStore::PendingCommit> pending;
    pending.reserve(batch.size());
    for (const auto& set : batch) {
        pending.push_back({set.fileId, set.clientId, set.userId, set.changeSet.get(), set.bytes});
    }
    auto connectionOf = [this](const QueuedSet& set) -> Connection* {
        auto it = connections_.find(set.socket);
        if (it == connections_.end() || it->second->serial != set.serial) return nullptr;
        return it->second.get();
    };
    std::vector<CommitResult> results;
    try {
        results = documents_.commitAll(pending);
    } catch (const std::exception& e) {
        // Nothing was accepted; the clients keep their change sets and resend them.
        serverLog().severe("Failure while committing " + std::to_string(batch.size()) + " change sets",
                     e);
        for (const auto& set : batch) {
            if (Connection* connection = connectionOf(set)) {
                drop(*connection, QWebSocketProtocol::CloseCodeAbnormalDisconnection,
                     "server error", false);
            }
        }
        return;
    }
    for (size_t i = 0; i < batch.size(); i++) {
        const auto& set = batch[i];
        const auto& result = results[i];
        Connection* connection = connectionOf(set);
        if (connection) connection->unconfirmed.push_back(result.serverChangeId);
        if (connection && hooks_ && hooks_->dropAfterCommit) {
            hooks_->dropAfterCommit = false;
            serverLog().info("Test hook: dropping client " + std::to_string(set.clientId) +
                       " after committing " + std::to_string(result.serverChangeId));
            drop(*connection, QWebSocketProtocol::CloseCodeAbnormalDisconnection, "test hook",
                 true);
        } else if (connection) {
            send(*connection, core::encodeVerdict(core::CoopMessageKind::accept,
                                                  set.changeSet->id(), result.serverChangeId));
        }
        forwardFrom(connection, set.fileId, result.body);
    }
}

void CoopServer::onFrame(QWebSocket* socket, const QByteArray& frame, bool isLastFrame) {
    auto it = connections_.find(socket);
    if (it == connections_.end() || it->second->state == Connection::State::closed) return;
    Connection& connection = *it->second;
    if (connection.messageBytes == 0) connection.messageStart = frame.left(10);
    connection.messageBytes += frame.size();
    if (connection.messageBytes > options_.maxFrameBytes) {
        connection.messageBytes = 0;
        // A change set over the limit is rejected by its number, or the client
        // would resend it forever; anything else only closes.
        native::BinaryReader reader(bytesOf(connection.messageStart));
        std::optional<uint64_t> kind;
        try {
            kind = reader.readVarUint();
        } catch (const std::exception&) {
        }
        if (kind && *kind >= static_cast<uint64_t>(core::firstChangeSetNumber) &&
            *kind < (uint64_t{1} << 56) && connection.state == Connection::State::ready) {
            rejectSet(connection, static_cast<int64_t>(*kind), "over the frame limit");
        }
        drop(connection, QWebSocketProtocol::CloseCodeTooMuchData, "message too large", false);
        return;
    }
    if (isLastFrame) connection.messageBytes = 0;
}

void CoopServer::rejectSet(Connection& connection, int64_t number, const std::string& why) {
    serverLog().warning("Rejecting change set " + std::to_string(number) + " of client " +
                  std::to_string(connection.clientId) + " on file " +
                  std::to_string(connection.fileId) + ": " + why);
    connection.rejected = true;
    try {
        documents_.flagWipe(connection.fileId, connection.userId);
    } catch (const DatabaseError& e) {
        serverLog().severe("Could not flag the rejected client for a wipe", e);
    }
    // Without a server change id the client reconnects from an unknown base,
    // which gets the full state even if the flag above was lost.
    send(connection, core::encodeVerdict(core::CoopMessageKind::reject, number, std::nullopt));
}

void CoopServer::forward(const Connection& sender, int64_t fileId, std::span<const uint8_t> body) {
    forwardFrom(&sender, fileId, body);
}

void CoopServer::forwardFrom(const Connection* sender, int64_t fileId,
                             std::span<const uint8_t> body) {
    for (auto& [socket, connection] : connections_) {
        if (connection.get() != sender && connection->fileId == fileId &&
            connection->state == Connection::State::ready) {
            send(*connection, body);
        }
    }
}

void CoopServer::broadcastPlayers(int64_t fileId) {
    std::vector<core::CoopPlayerRecord> players;
    for (const auto& [socket, connection] : connections_) {
        if (connection->fileId == fileId && connection->state == Connection::State::ready) {
            players.push_back({connection->clientId, connection->userId});
        }
    }
    std::sort(players.begin(), players.end(),
              [](const auto& a, const auto& b) { return a.clientId < b.clientId; });
    auto message = core::encodePlayers(players);
    for (auto& [socket, connection] : connections_) {
        if (connection->fileId == fileId && connection->state == Connection::State::ready)
            send(*connection, message);
    }
}

void CoopServer::send(Connection& connection, std::span<const uint8_t> bytes) {
    if (connection.state == Connection::State::closed) return;
    connection.socket->sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size())));
}

void CoopServer::drop(Connection& connection, int closeCode, const QString& reason, bool abort) {
    if (connection.state == Connection::State::closed) return;
    bool wasReady = connection.state == Connection::State::ready;
    connection.state = Connection::State::closed;
    connection.lastActivity = clock_();
    if (abort) {
        // What was sent before the fault reaches the peer; nothing after it does.
        connection.socket->flush();
        connection.socket->abort();
    } else {
        connection.socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
    }
    if (wasReady) broadcastPlayers(connection.fileId);
}

void CoopServer::onDisconnected(QWebSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    Connection& connection = *it->second;
    bool wasReady = connection.state == Connection::State::ready;
    int64_t fileId = connection.fileId;
    connection.state = Connection::State::closed;
    if (wasReady) broadcastPlayers(fileId);
    // The socket is inside its own signal: release it on the next turn of the loop.
    QMetaObject::invokeMethod(
        &context_,
        [this, socket] {
            auto found = connections_.find(socket);
            if (found == connections_.end()) return;
            auto owned = std::move(found->second);
            connections_.erase(found);
            QObject::disconnect(socket, nullptr, &context_, nullptr);
            owned->socket.release()->deleteLater();
        },
        Qt::QueuedConnection);
}

void CoopServer::closeAll() {
    for (auto& [socket, connection] : connections_) {
        if (connection->state == Connection::State::closed) continue;
        connection->state = Connection::State::closed;
        connection->lastActivity = clock_();
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, "server restarting");
    }
}

void CoopServer::checkIdle() {
    const int64_t now = clock_();
    for (auto& [socket, connection] : connections_) {
        if (now - connection->lastActivity <= options_.idleTimeoutMs) continue;
        if (connection->state == Connection::State::closed) {
            // A peer that never answers the closing handshake.
            socket->abort();
            continue;
        }
        serverLog().info("Closing idle connection of client " + std::to_string(connection->clientId));
        drop(*connection, QWebSocketProtocol::CloseCodeGoingAway, "idle", false);
    }
}

}  // namespace kavo::server
