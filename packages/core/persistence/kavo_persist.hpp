#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorofwd.h>

#include "core/collab/coop_types.hpp"
#include "core/websocket/completion.hpp"

class QObject;
class QThread;

namespace kavo::local_data {
class LocalDataPlatform;
}

namespace kavo::core {

class ChangeSet;
class PersistWorker;

// Where a document keeps the change sets it made and the server has not yet
// accepted, so that the next connection can send them again.
class KavoPersist {
public:
    virtual ~KavoPersist() = default;

    // Keeps the change set under its number (replacing one of the same number in place).
    virtual void add(const std::shared_ptr<ChangeSet>& changeSet) = 0;
    // Drops the change set of that number, if kept.
    virtual void remove(int64_t changeSetNumber) = 0;
    void remove(const ChangeSet& changeSet);
    // Everything kept, in the order it was first added.
    virtual QCoro::Task<ChangeSetList> changes() = 0;
    virtual void wipe() = 0;
    // Writes unsaved changes now; true when the record is up to date on disk.
    virtual QCoro::Task<bool> flush() = 0;

    // The worker-backed store of the document `name` (its file id).
    static std::unique_ptr<KavoPersist> make(
        std::shared_ptr<local_data::LocalDataPlatform> platform, std::string name);
};

struct PersistTiming {
    // Saved this long after the latest change ...
    std::chrono::milliseconds quiet{4000};
    // ... but at most this long after the first unsaved one.
    std::chrono::milliseconds maxWait{4000};
};

// KavoPersist on a worker thread with its own data: change sets cross as deep
// copies in queued messages, and encoding and disk writes happen only on the
// worker. Operations reach the worker in the order they were made. Destroying
// it saves what is unsaved and stops the worker. Made and used on one thread
// (the UI thread), which must run an event loop for answers to arrive.
class IsolatedPersist : public KavoPersist {
public:
    IsolatedPersist(std::shared_ptr<local_data::LocalDataPlatform> platform, std::string name,
                    PersistTiming timing = {});
    ~IsolatedPersist() override;

    void add(const std::shared_ptr<ChangeSet>& changeSet) override;
    void remove(int64_t changeSetNumber) override;
    using KavoPersist::remove;
    QCoro::Task<ChangeSetList> changes() override;
    void wipe() override;
    QCoro::Task<bool> flush() override;

private:
    template <class F>
    void post(F&& function);

    std::unique_ptr<QThread> thread_;
    std::unique_ptr<PersistWorker> worker_;
    // Lives on this side; answers from the worker are delivered to it.
    std::unique_ptr<QObject> replyContext_;
    std::deque<Completion<ChangeSetList>> pendingFetches_;
    std::deque<Completion<bool>> pendingFlushes_;
};

}  // namespace kavo::core
