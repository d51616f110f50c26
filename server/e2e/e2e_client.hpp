#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/store/id.hpp"
#include "e2e_document.hpp"

namespace kavo::core {
class IntSettings;
}

namespace kavo::server::e2e {

// What the fault suite does with one installation of a collaboration client
// and what it checks on it, whichever client it is.
class E2eClient {
public:
    virtual ~E2eClient() = default;

    // Starts connecting; `lastServerChangeId` seeds the client as a fast open does.
    virtual void connect(const std::string& host, int64_t fileId,
                         std::optional<int64_t> lastServerChangeId, const std::string& cookie) = 0;
    // Disconnects and waits for it.
    virtual void disconnect() = 0;
    // Reconnects at once when disconnected or waiting to reconnect.
    virtual void reconnectNow() = 0;

    // Each is one captured edit.
    virtual core::Id addNode(const std::string& name) = 0;
    virtual void addNodes(const std::string& prefix, int count) = 0;
    virtual void setCount(const core::Id& id, int64_t count) = 0;

    virtual std::optional<int64_t> countOf(const core::Id& id) const = 0;
    virtual Contents contents() const = 0;
    virtual std::optional<int64_t> serverChangeId() const = 0;
    virtual bool isConnected() const = 0;
    // How many connections it had have been lost or closed. A client may be
    // back before anyone sees it disconnected, so waits count these instead.
    virtual int64_t connectionsLost() const = 0;
    virtual bool isIncrementalSync() const = 0;
    // Connected, out of any batch or sync, nothing sent and unconfirmed.
    virtual bool isSettled() const = 0;
    // Nothing has been sent and not yet accepted.
    virtual bool hasNoFreshChanges() const = 0;
    // How many change sets its disk still holds.
    virtual size_t unsentOnDisk() = 0;
    // Lets its disk catch up, as some quiet time would before the process dies.
    virtual void flushDisk() = 0;
};

enum class ClientKind { own, literal };

// One client of the kind, keeping its unsent change sets under `directory`
// and its client id in `settings`; both outlive the client.
std::unique_ptr<E2eClient> makeE2eClient(ClientKind kind, const std::string& directory,
                                         int64_t fileId,
                                         std::shared_ptr<core::IntSettings> settings);

}  // namespace kavo::server::e2e
