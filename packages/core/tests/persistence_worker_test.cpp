#include "core/persistence/persist_worker.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "core/change_set/change_set.hpp"
#include "core/persistence/kavo_persist.hpp"
#include "core/persistence/save_schedule.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "local_data/local_data_io.hpp"
#include "local_data/local_data_testing.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::core {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<ChangeSet> changeSet(int64_t number, int64_t object = 1) {
    return std::make_shared<ChangeSet>(
        number, std::vector<ObjectChanges>{ObjectChanges{Id(7, object), {Change{4, {'a'}}}}});
}

std::vector<int64_t> numbers(const ChangeSetList& list) {
    std::vector<int64_t> result;
    for (const auto& set : list) result.push_back(set->id());
    return result;
}

std::vector<int64_t> recordNumbers(const std::vector<uint8_t>& record) {
    std::vector<int64_t> result;
    native::BinaryReader reader(record);
    while (!reader.isEOF()) result.push_back(ChangeSet::deserialize(reader)->id());
    return result;
}

class PersistWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::ensureCoreApplication(); }

    std::unique_ptr<PersistWorker> makeWorker() {
        auto worker = std::make_unique<PersistWorker>(platform, "1234", PersistTiming{});
        worker->start();
        return worker;
    }
    std::vector<uint8_t>* record() {
        auto it = platform->records.find("1234/changes");
        return it == platform->records.end() ? nullptr : &it->second;
    }

    std::shared_ptr<local_data::LocalDataTestingPlatform> platform =
        std::make_shared<local_data::LocalDataTestingPlatform>();
};

TEST_F(PersistWorkerTest, KeepsWhatIsNotYetRemoved) {
    auto worker = makeWorker();
    worker->add(changeSet(40));
    worker->add(changeSet(41));
    worker->remove(40);
    EXPECT_EQ(numbers(worker->fetch()), std::vector<int64_t>{41});
    EXPECT_TRUE(worker->hasUnsaved());
    ASSERT_TRUE(worker->save());
    ASSERT_NE(record(), nullptr);
    EXPECT_EQ(recordNumbers(*record()), std::vector<int64_t>{41});
    EXPECT_FALSE(worker->hasUnsaved());
}

TEST_F(PersistWorkerTest, SameNumberReplacesInPlace) {
    auto worker = makeWorker();
    worker->add(changeSet(40, 1));
    worker->add(changeSet(41));
    worker->add(changeSet(40, 9));
    auto kept = worker->fetch();
    EXPECT_EQ(numbers(kept), (std::vector<int64_t>{40, 41}));
    EXPECT_EQ(kept[0]->objects()[0].objectId, Id(7, 9));
}

TEST_F(PersistWorkerTest, FetchHandsOutCopies) {
    auto worker = makeWorker();
    worker->add(changeSet(40));
    auto first = worker->fetch();
    first[0]->objects().clear();
    EXPECT_EQ(worker->fetch()[0]->objects().size(), 1u);
}

TEST_F(PersistWorkerTest, WipeEmptiesTheRecord) {
    auto worker = makeWorker();
    worker->add(changeSet(40));
    ASSERT_TRUE(worker->save());
    worker->wipe();
    EXPECT_TRUE(worker->fetch().empty());
    ASSERT_TRUE(worker->save());
    EXPECT_TRUE(record()->empty());
}

TEST_F(PersistWorkerTest, LoadsTheStoredRecord) {
    {
        auto worker = makeWorker();
        worker->add(changeSet(40));
        worker->add(changeSet(41));
        ASSERT_TRUE(worker->save());
    }
    auto worker = makeWorker();
    EXPECT_EQ(numbers(worker->fetch()), (std::vector<int64_t>{40, 41}));
}

TEST_F(PersistWorkerTest, TruncatedRecordLeavesTheWorkerEmptyAndWorking) {
    {
        auto worker = makeWorker();
        worker->add(changeSet(40));
        worker->add(changeSet(41));
        ASSERT_TRUE(worker->save());
    }
    record()->resize(record()->size() - 2);
    auto worker = makeWorker();
    EXPECT_TRUE(worker->fetch().empty());
    worker->add(changeSet(42));
    ASSERT_TRUE(worker->save());
    EXPECT_EQ(recordNumbers(*record()), std::vector<int64_t>{42});
}

TEST(PersistWorkerDiskTest, ReportsAWriteFailure) {
    test_support::ensureCoreApplication();
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    auto platform =
        std::make_shared<local_data::LocalDataIOPlatform>(directory.path().toStdString());
    PersistWorker worker(platform, "1234", PersistTiming{});
    worker.start();
    // A directory where the record file belongs makes every write fail.
    ASSERT_TRUE(QDir(directory.path()).mkpath("1234/changes"));

    std::vector<std::string> severe;
    auto listener = utilities::LogDispatch::addListener([&](const utilities::LogRecord& record) {
        if (record.level >= utilities::Level::SEVERE) severe.push_back(record.message);
    });
    worker.add(changeSet(40));
    EXPECT_FALSE(worker.save());
    utilities::LogDispatch::removeListener(listener);
    ASSERT_EQ(severe.size(), 1u);
    EXPECT_NE(severe[0].find("Failed to save 1 unsent change sets of file 1234"),
              std::string::npos);
    // Still kept, and saved again later.
    EXPECT_TRUE(worker.hasUnsaved());
    EXPECT_EQ(worker.size(), 1u);
}

// Steady editing must not push the save out forever.
TEST(SaveScheduleTest, SteadyChangesAreSavedWithinTheMaximumWait) {
    SaveSchedule schedule(4000ms, 4000ms);
    auto start = SaveSchedule::Clock::time_point{} + 1h;
    for (int second = 0; second < 10; second++) {
        auto due = schedule.noteChange(start + std::chrono::seconds(second));
        EXPECT_EQ(due, start + 4s);
    }
    schedule.saved();
    EXPECT_EQ(schedule.noteChange(start + 20s), start + 24s);
}

TEST(SaveScheduleTest, QuietPeriodWinsWhenShorter) {
    SaveSchedule schedule(1000ms, 4000ms);
    auto start = SaveSchedule::Clock::time_point{} + 1h;
    EXPECT_EQ(schedule.noteChange(start), start + 1s);
    EXPECT_EQ(schedule.noteChange(start + 500ms), start + 1500ms);
    EXPECT_EQ(schedule.noteChange(start + 3500ms), start + 4s);
}

class IsolatedPersistTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ensureCoreApplication();
        ASSERT_TRUE(directory.isValid());
        platform =
            std::make_shared<local_data::LocalDataIOPlatform>(directory.path().toStdString());
    }

    template <class T>
    static T run(QCoro::Task<T> task) {
        return QCoro::waitFor(std::move(task));
    }

    QTemporaryDir directory;
    std::shared_ptr<local_data::LocalDataIOPlatform> platform;
};

// The worker's unsent change sets survive a restart of the editor.
TEST_F(IsolatedPersistTest, UnsentChangeSetsSurviveARestart) {
    {
        IsolatedPersist persist(platform, "1234");
        persist.add(changeSet(40));
        persist.add(changeSet(41));
        persist.add(changeSet(42));
        persist.remove(41);
        // Closing writes without waiting for the save delay.
    }
    IsolatedPersist reopened(platform, "1234");
    EXPECT_EQ(numbers(run(reopened.changes())), (std::vector<int64_t>{40, 42}));
}

TEST_F(IsolatedPersistTest, OperationsReachTheWorkerInOrder) {
    IsolatedPersist persist(platform, "1234");
    // Asked before the worker has necessarily started.
    auto fetched = persist.changes();
    persist.add(changeSet(40));
    EXPECT_TRUE(numbers(run(std::move(fetched))).empty());
    EXPECT_EQ(numbers(run(persist.changes())), std::vector<int64_t>{40});
    persist.wipe();
    EXPECT_TRUE(run(persist.changes()).empty());
    EXPECT_TRUE(run(persist.flush()));
    QFile record(directory.filePath("1234/changes"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.size(), 0);
}

TEST_F(IsolatedPersistTest, ChangesMadeLaterDoNotReachTheCopyOnTheWorker) {
    IsolatedPersist persist(platform, "1234");
    auto original = changeSet(40);
    persist.add(original);
    original->objects().clear();
    EXPECT_EQ(run(persist.changes())[0]->objects().size(), 1u);
}

TEST_F(IsolatedPersistTest, SavesOnItsOwnAfterTheDelay) {
    IsolatedPersist persist(platform, "1234", PersistTiming{20ms, 50ms});
    persist.add(changeSet(40));
    QFile record(directory.filePath("1234/changes"));
    EXPECT_TRUE(
        test_support::processEventsUntil([&] { return record.exists() && record.size() > 0; }));
}

}  // namespace
}  // namespace kavo::core
