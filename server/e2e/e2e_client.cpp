#include "e2e_client.hpp"

#include <QCoro/QCoroTask>

#include "core/collab/coop_client.hpp"
#include "core/collab/int_settings.hpp"
#include "core/persistence/kavo_persist.hpp"
#include "literal_client.hpp"
#include "local_data/local_data_io.hpp"

namespace kavo::server::e2e {

namespace {

// The project's own store, collaboration client and persistence worker.
class OwnClient : public E2eClient {
public:
    OwnClient(const std::string& directory, int64_t fileId,
              std::shared_ptr<core::IntSettings> settings)
        : doc_(std::make_shared<local_data::LocalDataIOPlatform>(directory), std::to_string(fileId),
               std::move(settings)) {}

    void connect(const std::string& host, int64_t fileId, std::optional<int64_t> lastServerChangeId,
                 const std::string& cookie) override {
        connecting_.emplace(
            doc_.connect(host, std::to_string(fileId), std::nullopt, lastServerChangeId, cookie));
    }
    void disconnect() override { QCoro::waitFor(doc_.disconnect()); }
    void reconnectNow() override { doc_.reconnect(true); }

    core::Id addNode(const std::string& name) override { return doc_.addNode(name)->id(); }
    void addNodes(const std::string& prefix, int count) override { doc_.addNodes(prefix, count); }
    void setCount(const core::Id& id, int64_t count) override { doc_.setCount(id, count); }

    std::optional<int64_t> countOf(const core::Id& id) const override {
        auto node = doc_.resolve<E2eNode>(id);
        return node ? std::optional<int64_t>(node->count) : std::nullopt;
    }
    Contents contents() const override { return doc_.contents(); }
    std::optional<int64_t> serverChangeId() const override { return doc_.serverChangeId(); }
    bool isConnected() const override { return doc_.isConnected(); }
    int64_t connectionsLost() const override { return doc_.connectionsLost(); }
    bool isIncrementalSync() const override { return doc_.isIncrementalSync(); }
    bool isSettled() const override {
        return doc_.isConnected() && !doc_.isBatching() && !doc_.isIncrementalSync() &&
               doc_.freshChangeCount() == 0 && doc_.coopClient()->inFlight() == nullptr;
    }
    bool hasNoFreshChanges() const override { return doc_.freshChangeCount() == 0; }
    size_t unsentOnDisk() override { return QCoro::waitFor(doc_.persist()->changes()).size(); }
    void flushDisk() override { QCoro::waitFor(doc_.persist()->flush()); }

private:
    E2eDocument doc_;
    std::optional<QCoro::Task<core::ConnectResult>> connecting_;
};

}  // namespace

std::unique_ptr<E2eClient> makeE2eClient(ClientKind kind, const std::string& directory,
                                         int64_t fileId,
                                         std::shared_ptr<core::IntSettings> settings) {
    if (kind == ClientKind::literal)
        return std::make_unique<LiteralClient>(directory, std::move(settings));
    return std::make_unique<OwnClient>(directory, fileId, std::move(settings));
}

}  // namespace kavo::server::e2e
