#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QObject>

#include "core/persistence/kavo_persist.hpp"
#include "core/persistence/save_schedule.hpp"
#include "core/store/linked_map.hpp"

class QTimer;

namespace kavo::local_data {
class LocalData;
}

namespace kavo::core {

// The worker side of IsolatedPersist: the change sets kept for one document and
// the record "changes" they are saved to (the change sets back to back). Lives
// on the worker thread and is only called there; tests may drive it directly.
class PersistWorker : public QObject {
public:
    static constexpr const char* recordName = "changes";

    PersistWorker(std::shared_ptr<local_data::LocalDataPlatform> platform, std::string name,
                  PersistTiming timing);
    ~PersistWorker() override;

    // Opens the store and loads the record; an unreadable record is dropped
    // whole, a store that cannot be opened leaves the worker in memory only.
    void start();

    void add(std::shared_ptr<ChangeSet> changeSet);
    void remove(int64_t changeSetNumber);
    void wipe();
    // Fresh copies of everything kept, in order.
    ChangeSetList fetch() const;
    // Writes the record now when something is unsaved; false when the write failed.
    bool save();

    bool hasUnsaved() const { return schedule_.hasUnsaved(); }
    std::size_t size() const { return changeSets_.size(); }

private:
    void changed();

    std::shared_ptr<local_data::LocalDataPlatform> platform_;
    std::string name_;
    std::unique_ptr<local_data::LocalData> store_;
    LinkedMap<int64_t, std::shared_ptr<ChangeSet>> changeSets_;
    SaveSchedule schedule_;
    std::unique_ptr<QTimer> saveTimer_;
};

}  // namespace kavo::core
