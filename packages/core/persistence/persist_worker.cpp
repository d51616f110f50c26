#include "core/persistence/persist_worker.hpp"

#include <QTimer>

#include "core/change_set/change_set.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "local_data/local_data.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::core {

namespace {

utilities::Logger& persistLog() {
    static auto& logger = utilities::Logger::get("KavoPersist");
    return logger;
}

std::shared_ptr<ChangeSet> copyOf(const ChangeSet& changeSet) {
    return std::make_shared<ChangeSet>(changeSet);
}

}  // namespace

PersistWorker::PersistWorker(std::shared_ptr<local_data::LocalDataPlatform> platform,
                             std::string name, PersistTiming timing)
    : platform_(std::move(platform)),
      name_(std::move(name)),
      schedule_(timing.quiet, timing.maxWait) {}

PersistWorker::~PersistWorker() = default;

void PersistWorker::start() {
    saveTimer_ = std::make_unique<QTimer>();
    saveTimer_->setSingleShot(true);
    QObject::connect(saveTimer_.get(), &QTimer::timeout, saveTimer_.get(), [this] { save(); });

    if (!platform_) return;
    std::optional<std::vector<uint8_t>> record;
    try {
        store_ = local_data::makeLocalData(platform_, name_);
        store_->initialize();
        record = store_->load(recordName);
    } catch (const std::exception& error) {
        persistLog().severe("Unsent changes of file " + name_ + " are kept in memory only", error);
        store_.reset();
        return;
    }
    if (!record) return;
    try {
        native::BinaryReader reader(*record);
        while (!reader.isEOF()) {
            auto changeSet = ChangeSet::deserialize(reader);
            auto id = changeSet->id();
            changeSets_.insertOrAssign(id, std::move(changeSet));
        }
    } catch (const std::exception& error) {
        persistLog().warning("Dropping the unreadable record of unsent changes of file " + name_,
                             error);
        changeSets_.clear();
    }
}

void PersistWorker::add(std::shared_ptr<ChangeSet> changeSet) {
    if (!changeSet) return;
    auto id = changeSet->id();
    changeSets_.insertOrAssign(id, std::move(changeSet));
    changed();
}

void PersistWorker::remove(int64_t changeSetNumber) {
    changeSets_.erase(changeSetNumber);
    changed();
}

void PersistWorker::wipe() {
    changeSets_.clear();
    changed();
}

ChangeSetList PersistWorker::fetch() const {
    ChangeSetList list;
    list.reserve(changeSets_.size());
    for (const auto& [id, changeSet] : changeSets_) list.push_back(copyOf(*changeSet));
    return list;
}

void PersistWorker::changed() {
    auto now = SaveSchedule::Clock::now();
    auto due = schedule_.noteChange(now);
    if (!saveTimer_) return;
    auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
    saveTimer_->start(static_cast<int>(std::max<int64_t>(0, delay.count())));
}

bool PersistWorker::save() {
    if (saveTimer_) saveTimer_->stop();
    if (!schedule_.hasUnsaved()) return true;
    if (!store_) {
        schedule_.saved();
        return platform_ == nullptr;
    }
    native::BinaryWriter writer(1024);
    for (const auto& [id, changeSet] : changeSets_) changeSet->serialize(writer);
    try {
        store_->save(recordName, writer.uint8Buffer());
    } catch (const std::exception& error) {
        persistLog().severe("Failed to save " + std::to_string(changeSets_.size()) +
                                " unsent change sets of file " + name_,
                            error);
        // Try again after a full wait; the kept sets are still in memory.
        schedule_.saved();
        changed();
        return false;
    }
    schedule_.saved();
    return true;
}

}  // namespace kavo::core
