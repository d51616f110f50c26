#include "local_data/local_data.hpp"

#include "local_data/local_data_io.hpp"
#include "local_data/local_data_testing.hpp"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace kavo::local_data;
using Bytes = std::vector<std::uint8_t>;

// Both kinds of store must keep the same contract.
struct StoreKind {
    const char* name;
    bool testing;
};

class LocalDataContractTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(directory_.isValid());
        if (GetParam().testing) {
            platform_ = makeLocalDataPlatform(true);
        } else {
            platform_ = std::make_shared<LocalDataIOPlatform>(directory_.path().toStdString());
        }
    }

    std::unique_ptr<LocalData> open(const std::string& context) {
        auto store = makeLocalData(platform_, context);
        store->initialize();
        return store;
    }

    QTemporaryDir directory_;
    std::shared_ptr<LocalDataPlatform> platform_;
};

TEST_P(LocalDataContractTest, MissingRecordLoadsAbsentAndDeletes) {
    auto store = open("doc");
    EXPECT_EQ(store->load("never"), std::nullopt);
    EXPECT_TRUE(store->deleteRecord("never"));
}

TEST_P(LocalDataContractTest, SaveLoadDelete) {
    auto store = open("doc");
    EXPECT_TRUE(store->save("a", Bytes{1, 2, 3}));
    EXPECT_EQ(store->load("a"), (Bytes{1, 2, 3}));
    EXPECT_TRUE(store->deleteRecord("a"));
    EXPECT_EQ(store->load("a"), std::nullopt);
}

TEST_P(LocalDataContractTest, SecondSaveReplacesFirst) {
    auto store = open("doc");
    store->save("a", Bytes{1, 2, 3, 4, 5});
    store->save("a", Bytes{9});
    EXPECT_EQ(store->load("a"), Bytes{9});
}

TEST_P(LocalDataContractTest, EmptyRecordIsNotAbsent) {
    auto store = open("doc");
    store->save("empty", Bytes{});
    EXPECT_EQ(store->load("empty"), Bytes{});
}

TEST_P(LocalDataContractTest, ContextsKeepSameNamedRecordsApart) {
    auto first = open("one");
    auto second = open("two");
    first->save("changes", Bytes{1});
    second->save("changes", Bytes{2});
    EXPECT_EQ(first->load("changes"), Bytes{1});
    EXPECT_EQ(second->load("changes"), Bytes{2});
    first->deleteRecord("changes");
    EXPECT_EQ(second->load("changes"), Bytes{2});
}

TEST_P(LocalDataContractTest, StoresOfOneContextShareRecords) {
    auto writer = open("doc");
    writer->save("a", Bytes{7});
    EXPECT_EQ(open("doc")->load("a"), Bytes{7});
}

TEST_P(LocalDataContractTest, RefusesNamesThatAreNotPlainFileNames) {
    auto store = open("doc");
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../escape", "a/b",
                                                            "a\\b", std::string("a\0b", 3)}) {
        EXPECT_THROW(store->save(name, Bytes{1}), std::invalid_argument) << name;
        EXPECT_THROW(store->load(name), std::invalid_argument) << name;
        EXPECT_THROW(store->deleteRecord(name), std::invalid_argument) << name;
        EXPECT_THROW(makeLocalData(platform_, name), std::invalid_argument) << name;
    }
    // Dots inside a name are fine.
    EXPECT_TRUE(store->save("..a.b", Bytes{1}));
    EXPECT_EQ(store->load("..a.b"), Bytes{1});
}

INSTANTIATE_TEST_SUITE_P(Stores, LocalDataContractTest,
                         ::testing::Values(StoreKind{"memory", true}, StoreKind{"disk", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalDataFactoryTest, MakesTheKindOfTheMode) {
    auto memory = makeLocalDataPlatform(true);
    EXPECT_NE(dynamic_cast<LocalDataTestingPlatform*>(memory.get()), nullptr);
    EXPECT_NE(dynamic_cast<LocalDataTesting*>(makeLocalData(memory, "doc").get()), nullptr);

    auto files = makeLocalDataPlatform(false);
    auto* io = dynamic_cast<LocalDataIOPlatform*>(files.get());
    ASSERT_NE(io, nullptr);
    EXPECT_TRUE(io->path().empty());
    EXPECT_NE(dynamic_cast<LocalDataIO*>(makeLocalData(files, "doc").get()), nullptr);
}

TEST(LocalDataFactoryTest, RefusesMissingOrForeignPlatform) {
    class ForeignPlatform : public LocalDataPlatform {};
    EXPECT_THROW(makeLocalData(nullptr, "doc"), std::invalid_argument);
    EXPECT_THROW(makeLocalData(std::make_shared<ForeignPlatform>(), "doc"), std::invalid_argument);
}

TEST(LocalDataFactoryTest, TestModeFollowsTheVariable) {
    qunsetenv(kTestModeVariable);
    EXPECT_FALSE(isTesting());
    qputenv(kTestModeVariable, "");
    EXPECT_TRUE(isTesting());
    qputenv(kTestModeVariable, "false");
    EXPECT_TRUE(isTesting());
    qunsetenv(kTestModeVariable);
}

TEST(LocalDataDirectoryTest, OverriddenDirectoryIsCreatedAndCached) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.path() + "/support/kavo";
    qputenv(kDataDirectoryVariable, path.toUtf8());
    const std::string directory = dataDirectory();
    qunsetenv(kDataDirectoryVariable);
    // Another test in this process may have looked it up first.
    if (directory != QDir::cleanPath(path).toStdString()) {
        GTEST_SKIP() << "data directory already cached as " << directory;
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(dataDirectory(), directory);

    LocalDataIOPlatform platform;
    EXPECT_TRUE(platform.initialize());
    EXPECT_EQ(platform.path(), directory);

    // Deleted meanwhile: made again.
    QDir(path).removeRecursively();
    EXPECT_EQ(dataDirectory(), directory);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

}  // namespace
