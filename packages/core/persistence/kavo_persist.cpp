#include "core/persistence/kavo_persist.hpp"

#include <qcoro/task.h>
#include <QMetaObject>
#include <QThread>

#include "core/change_set/change_set.hpp"
#include "core/persistence/persist_worker.hpp"

namespace kavo::core {

void KavoPersist::remove(const ChangeSet& changeSet) {
    remove(changeSet.id());
}

std::unique_ptr<KavoPersist> KavoPersist::make(
    std::shared_ptr<local_data::LocalDataPlatform> platform, std::string name) {
    return std::make_unique<IsolatedPersist>(std::move(platform), std::move(name));
}

IsolatedPersist::IsolatedPersist(std::shared_ptr<local_data::LocalDataPlatform> platform,
                                 std::string name, PersistTiming timing)
    : thread_(std::make_unique<QThread>()),
      worker_(std::make_unique<PersistWorker>(std::move(platform), std::move(name), timing)),
      replyContext_(std::make_unique<QObject>()) {
    worker_->moveToThread(thread_.get());
    thread_->start();
    post([worker = worker_.get()] { worker->start(); });
}

IsolatedPersist::~IsolatedPersist() {
    // Whatever is unsaved is written before the worker stops.
    post([worker = worker_.get()] {
        worker->save();
        QThread::currentThread()->quit();
    });
    thread_->wait();
    worker_.reset();
    // Nobody will answer these any more; let their waiters finish.
    for (auto& fetch : pendingFetches_) fetch.complete({});
    for (auto& flush : pendingFlushes_) flush.complete(false);
}

template <class F>
void IsolatedPersist::post(F&& function) {
    QMetaObject::invokeMethod(worker_.get(), std::forward<F>(function), Qt::QueuedConnection);
}

void IsolatedPersist::add(const std::shared_ptr<ChangeSet>& changeSet) {
    if (!changeSet) return;
    // A deep copy crosses to the worker; the original stays with the document.
    post([worker = worker_.get(), copy = std::make_shared<ChangeSet>(*changeSet)]() mutable {
        worker->add(std::move(copy));
    });
}

void IsolatedPersist::remove(int64_t changeSetNumber) {
    post([worker = worker_.get(), changeSetNumber] { worker->remove(changeSetNumber); });
}

void IsolatedPersist::wipe() {
    post([worker = worker_.get()] { worker->wipe(); });
}

QCoro::Task<ChangeSetList> IsolatedPersist::changes() {
    Completion<ChangeSetList> completer;
    pendingFetches_.push_back(completer);
    post([this, worker = worker_.get(), context = replyContext_.get()] {
        auto list = worker->fetch();
        // Answers arrive in the order the fetches were asked.
        QMetaObject::invokeMethod(
            context,
            [this, list = std::move(list)]() mutable {
                if (pendingFetches_.empty()) return;
                auto fetch = pendingFetches_.front();
                pendingFetches_.pop_front();
                fetch.complete(std::move(list));
            },
            Qt::QueuedConnection);
    });
    co_return co_await completer;
}

QCoro::Task<bool> IsolatedPersist::flush() {
    Completion<bool> completer;
    pendingFlushes_.push_back(completer);
    post([this, worker = worker_.get(), context = replyContext_.get()] {
        bool saved = worker->save();
        QMetaObject::invokeMethod(
            context,
            [this, saved] {
                if (pendingFlushes_.empty()) return;
                auto flush = pendingFlushes_.front();
                pendingFlushes_.pop_front();
                flush.complete(saved);
            },
            Qt::QueuedConnection);
    });
    co_return co_await completer;
}

}  // namespace kavo::core
