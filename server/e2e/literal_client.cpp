#include "literal_client.hpp"

#include <QNetworkRequest>
#include <QWebSocket>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "core/collab/int_settings.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::server::e2e {

namespace {

constexpr int64_t kLiteralNodeType = E2eNode::typeKey;
constexpr int64_t kDelayUnitMs = 100;

std::vector<uint8_t> literalVarUint(uint64_t value) {
    native::BinaryWriter writer(10);
    writer.writeVarUint(value);
    return writer.toBytes();
}

int64_t literalReadVarUint(const std::vector<uint8_t>& bytes) {
    native::BinaryReader reader(bytes);
    return static_cast<int64_t>(reader.readVarUint());
}

// Key 2 counts as key 1 in the in-flight table.
int64_t lifeKeyOf(int64_t key) {
    return key == 2 ? 1 : key;
}

}  // namespace

LiteralClient::LiteralClient(const std::string& directory,
                             std::shared_ptr<core::IntSettings> settings)
    : diskPath_(directory + "/literal-changes"), settings_(std::move(settings)) {
    std::filesystem::create_directories(directory);
    reconnectTimer_.setSingleShot(true);
    QObject::connect(&reconnectTimer_, &QTimer::timeout, &context_, [this] { openSocket(); });
    pingTimer_.setSingleShot(true);
    QObject::connect(&pingTimer_, &QTimer::timeout, &context_, [this] { ping(); });
}

LiteralClient::~LiteralClient() {
    shouldReconnect_ = false;
    reconnectTimer_.stop();
    if (socket_) {
        QObject::disconnect(socket_.get(), nullptr, &context_, nullptr);
        socket_->abort();
    }
}

// --- connection -----------------------------------------------------------

void LiteralClient::connect(const std::string& host, int64_t fileId,
                            std::optional<int64_t> lastServerChangeId, const std::string& cookie) {
    // The store makes a new client for every connect: the address takes the
    // stored client id now and keeps it for all its reconnections.
    releaseSocket(false);
    host_ = host;
    fileId_ = fileId;
    cookie_ = cookie;
    addressClientId_ = settings_->get("clientId").value_or(0);
    lastServerChangeId_ = lastServerChangeId;
    announced_ = received_ = 0;
    syncing_ = false;
    attempts_ = 0;
    openSocket();
}

void LiteralClient::openSocket() {
    shouldReconnect_ = true;
    reconnectTimer_.stop();
    // Unsent work is resent by the sync from disk, not from the queue.
    queue_.clear();
    inFlight_.reset();
    releaseSocket(false);
    socket_ = std::make_unique<QWebSocket>();
    QObject::connect(socket_.get(), &QWebSocket::binaryMessageReceived, &context_,
                     [this](const QByteArray& frame) { onFrame(frame); });
    QObject::connect(socket_.get(), &QWebSocket::disconnected, &context_, [this] { onClosed(); });
    QNetworkRequest request(
        QUrl(QString::fromStdString(host_ + "/v8/" + std::to_string(fileId_) + "/" +
                                    std::to_string(addressClientId_) + "/ART")));
    request.setRawHeader("Cookie", QByteArray::fromStdString("_vantor_prod=" + cookie_));
    state_ = State::connecting;
    socket_->open(request);
}

void LiteralClient::releaseSocket(bool graceful) {
    if (!socket_) return;
    QObject::disconnect(socket_.get(), nullptr, &context_, nullptr);
    if (graceful) {
        socket_->close();
    } else {
        socket_->abort();
    }
    // It may be inside one of its own signals.
    socket_.release()->deleteLater();
}

void LiteralClient::onClosed() {
    markDisconnected();
    if (shouldReconnect_) scheduleReconnect();
}

void LiteralClient::markDisconnected() {
    if (state_ == State::connected) ++connectionsLost_;
    state_ = State::disconnected;
    pingTimer_.stop();
}

void LiteralClient::scheduleReconnect() {
    reconnectTimer_.stop();
    const auto delay = static_cast<int64_t>(std::floor(4.0 * static_cast<double>(attempts_)));
    attempts_ = attempts_ == 0 ? 1 : attempts_ * 2;
    state_ = State::reconnectTimeout;
    reconnectTimer_.start(static_cast<int>(delay * kDelayUnitMs));
}

void LiteralClient::disconnect() {
    shouldReconnect_ = false;
    reconnectTimer_.stop();
    releaseSocket(true);
    markDisconnected();
    queue_.clear();
    inFlight_.reset();
}

void LiteralClient::reconnectNow() {
    attempts_ = 0;
    if (state_ == State::disconnected || state_ == State::reconnectTimeout) scheduleReconnect();
}

void LiteralClient::write(const std::vector<uint8_t>& bytes) {
    if (!socket_) return;
    socket_->sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size())));
}

void LiteralClient::ping() {
    if (state_ != State::connected) return;
    write(core::encodePing());
    pingTimer_.start(30'000);
}

void LiteralClient::sendFresh() {
    if (state_ != State::connected || inFlight_ || queue_.empty() || !socket_) return;
    inFlight_ = queue_.front();
    queue_.pop_front();
    write(core::encodeChangeSet(*inFlight_));
}

void LiteralClient::onFrame(const QByteArray& data) {
    core::CoopServerMessage message;
    try {
        message = core::decodeServerMessage(
            {reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())});
    } catch (const std::exception&) {
        return;  // reported and skipped; reception goes on
    }
    if (auto* hello = std::get_if<core::CoopHello>(&message)) {
        if (!hello->protocolVersion || *hello->protocolVersion < 8) {
            shouldReconnect_ = false;
            markDisconnected();
            return;
        }
        clientId_ = hello->clientId;
        settings_->set("clientId", clientId_);
        state_ = State::handshaking;
        attempts_ = 0;
        auto offline = readDisk();
        for (const auto& set : offline) counter_ = std::max(counter_, set->id() + 1);
        write(core::encodeSync(lastServerChangeId_.value_or(0), offline));
    } else if (std::holds_alternative<core::CoopReady>(message)) {
        if (syncing_ && incrementalSync_) {
            rebase();
            if (lastSyncedNumber_) lastServerChangeId_ = lastSyncedNumber_;
            incrementalSync_ = false;
            lastSyncedNumber_.reset();
        }
        announced_ = received_ = 0;
        syncing_ = false;
        state_ = State::connected;
        rebase();
        ping();
    } else if (std::holds_alternative<core::CoopGoodbye>(message)) {
        shouldReconnect_ = false;
        markDisconnected();
    } else if (std::holds_alternative<core::CoopWipe>(message)) {
        announced_ = received_ = 0;
        syncing_ = false;
        wipe();
    } else if (auto* accept = std::get_if<core::CoopAccept>(&message)) {
        if (inFlight_ && inFlight_->id() == accept->changeSetNumber) {
            auto set = std::move(inFlight_);
            inFlight_.reset();
            accepted(set);
        }
        lastServerChangeId_ = accept->serverChangeId;
        sendFresh();
    } else if (auto* reject = std::get_if<core::CoopReject>(&message)) {
        lastServerChangeId_ = reject->serverChangeId;
        if (inFlight_ && inFlight_->id() == reject->changeSetNumber) {
            auto set = std::move(inFlight_);
            inFlight_.reset();
            rejected(set);
        }
    } else if (auto* header = std::get_if<core::CoopSyncHeader>(&message)) {
        announced_ = header->changeSetCount;
        received_ = 0;
        syncing_ = true;
        incrementalSync_ = true;
    } else if (auto* change = std::get_if<core::CoopChangeSetMessage>(&message)) {
        if (syncing_) received_++;
        receive(change->changeSet);
        const int64_t number = change->changeSet->id();
        if (syncing_ && received_ < announced_) return;
        if (!lastServerChangeId_ || *lastServerChangeId_ < number) lastServerChangeId_ = number;
    }
}

// --- store ----------------------------------------------------------------

core::Id LiteralClient::nextObjectId() {
    return core::Id(clientId_, nextObject_++);
}

void LiteralClient::rebase() {
    for (const auto& [key, node] : objects_) {
        if (key.first == clientId_ && key.second >= nextObject_) nextObject_ = key.second + 1;
    }
    if (highestUnknown_ >= nextObject_) nextObject_ = highestUnknown_ + 1;
}

void LiteralClient::makeChangeSet(
    std::vector<std::pair<core::Id, std::vector<std::pair<int64_t, std::vector<uint8_t>>>>>
        objects) {
    std::vector<core::ObjectChanges> changes;
    for (auto& [id, entries] : objects) {
        core::ObjectChanges object{id, {}};
        for (auto& [key, value] : entries) {
            object.changes.push_back(core::Change{key, std::move(value)});
            inFlightKeys_[{id.client(), id.object()}][key]++;
        }
        changes.push_back(std::move(object));
    }
    auto set = std::make_shared<core::ChangeSet>(counter_++, std::move(changes));
    if (set->objects().empty()) return;
    fresh_[set->id()] = set;
    queue_.push_back(set);
    sendFresh();
    diskAdd(set);
}

core::Id LiteralClient::addNode(const std::string& name) {
    core::Id id = nextObjectId();
    objects_[{id.client(), id.object()}] = Node{kLiteralNodeType, name, 0};
    makeChangeSet({{id,
                    {{1, literalVarUint(kLiteralNodeType)},
                     {E2eNode::nameKey, std::vector<uint8_t>(name.begin(), name.end())}}}});
    return id;
}

void LiteralClient::addNodes(const std::string& prefix, int count) {
    std::vector<std::pair<core::Id, std::vector<std::pair<int64_t, std::vector<uint8_t>>>>> objects;
    for (int i = 0; i < count; i++) {
        core::Id id = nextObjectId();
        std::string name = prefix + " " + std::to_string(i);
        objects_[{id.client(), id.object()}] = Node{kLiteralNodeType, name, 0};
        objects.push_back({id,
                           {{1, literalVarUint(kLiteralNodeType)},
                            {E2eNode::nameKey, std::vector<uint8_t>(name.begin(), name.end())}}});
    }
    makeChangeSet(std::move(objects));
}

void LiteralClient::setCount(const core::Id& id, int64_t count) {
    auto it = objects_.find({id.client(), id.object()});
    if (it == objects_.end()) throw std::runtime_error("no node " + id.toString());
    if (it->second.count == count) return;
    it->second.count = count;
    makeChangeSet({{id, {{E2eNode::countKey, literalVarUint(static_cast<uint64_t>(count))}}}});
}

void LiteralClient::receive(const ChangeSetPtr& changeSet) {
    for (auto& object : changeSet->objects()) {
        const Key key{object.objectId.client(), object.objectId.object()};
        if (!incrementalSync_) {
            auto inFlight = inFlightKeys_.find(key);
            if (inFlight != inFlightKeys_.end()) {
                std::erase_if(object.changes, [&](const core::Change& change) {
                    auto count = inFlight->second.find(lifeKeyOf(change.key));
                    return count != inFlight->second.end() && count->second > 0;
                });
            }
        }
        if (objects_.count(key)) continue;
        for (const auto& change : object.changes) {
            if (change.key != 1) continue;
            const int64_t type = literalReadVarUint(change.value);
            if (type == kLiteralNodeType) {
                objects_[key] = Node{type, {}, 0};
            } else if (key.first == clientId_) {
                highestUnknown_ = std::max(highestUnknown_, key.second);
            }
            break;
        }
    }
    for (const auto& object : changeSet->objects()) {
        auto it = objects_.find({object.objectId.client(), object.objectId.object()});
        if (it == objects_.end()) continue;
        for (const auto& change : object.changes) {
            if (change.key == 1) continue;
            if (change.key == 2) {
                objects_.erase(it);
                break;
            }
            if (change.key == E2eNode::nameKey)
                it->second.name.assign(change.value.begin(), change.value.end());
            if (change.key == E2eNode::countKey)
                it->second.count = literalReadVarUint(change.value);
        }
    }
    if (incrementalSync_) {
        lastSyncedNumber_ = changeSet->id();
    } else {
        lastServerChangeId_ = changeSet->id();
    }
}

void LiteralClient::accepted(const ChangeSetPtr& changeSet) {
    fresh_.erase(changeSet->id());
    for (const auto& object : changeSet->objects()) {
        auto keys = inFlightKeys_.find({object.objectId.client(), object.objectId.object()});
        if (keys == inFlightKeys_.end()) continue;
        for (const auto& change : object.changes) {
            auto count = keys->second.find(change.key);
            if (count == keys->second.end()) continue;
            if (--count->second <= 0) keys->second.erase(count);
        }
        if (keys->second.empty()) inFlightKeys_.erase(keys);
    }
    diskRemove(changeSet->id());
}

void LiteralClient::rejected(const ChangeSetPtr& changeSet) {
    disconnect();
    diskRemove(changeSet->id());
    inFlightKeys_.clear();
    // A new client, whose sync replaces the rejected state.
    connect(host_, fileId_, std::nullopt, cookie_);
}

void LiteralClient::wipe() {
    writeDisk({});
    objects_.clear();
    fresh_.clear();
    inFlightKeys_.clear();
}

std::optional<int64_t> LiteralClient::countOf(const core::Id& id) const {
    auto it = objects_.find({id.client(), id.object()});
    return it == objects_.end() ? std::nullopt : std::optional<int64_t>(it->second.count);
}

Contents LiteralClient::contents() const {
    Contents out;
    for (const auto& [key, node] : objects_) {
        out[key] = std::to_string(node.type) + "|" + node.name + "|" + std::to_string(node.count);
    }
    return out;
}

bool LiteralClient::isSettled() const {
    return state_ == State::connected && !incrementalSync_ && fresh_.empty() && !inFlight_;
}

// --- disk -----------------------------------------------------------------

std::vector<LiteralClient::ChangeSetPtr> LiteralClient::readDisk() const {
    std::ifstream in(diskPath_, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::vector<ChangeSetPtr> sets;
    native::BinaryReader reader(bytes);
    while (!reader.isEOF()) sets.push_back(core::ChangeSet::deserialize(reader));
    return sets;
}

void LiteralClient::writeDisk(const std::vector<ChangeSetPtr>& sets) const {
    native::BinaryWriter writer;
    for (const auto& set : sets) set->serialize(writer);
    std::ofstream out(diskPath_, std::ios::binary | std::ios::trunc);
    auto bytes = writer.uint8Buffer();
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void LiteralClient::diskAdd(const ChangeSetPtr& set) const {
    auto sets = readDisk();
    sets.push_back(set);
    writeDisk(sets);
}

void LiteralClient::diskRemove(int64_t number) const {
    auto sets = readDisk();
    std::erase_if(sets, [number](const ChangeSetPtr& set) { return set->id() == number; });
    writeDisk(sets);
}

}  // namespace kavo::server::e2e
