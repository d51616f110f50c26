#include "local_data/local_data_io.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using kavo::local_data::LocalDataException;
using kavo::local_data::LocalDataIO;
using kavo::local_data::LocalDataIOPlatform;
using Bytes = std::vector<std::uint8_t>;

class LocalDataIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(directory_.isValid());
        platform_ = std::make_shared<LocalDataIOPlatform>(directory_.path().toStdString());
    }

    QString recordPath(const QString& context, const QString& name) const {
        return directory_.path() + "/" + context + "/" + name;
    }

    QTemporaryDir directory_;
    std::shared_ptr<LocalDataIOPlatform> platform_;
};

TEST_F(LocalDataIOTest, RecordFileHoldsExactlyTheSavedBytes) {
    LocalDataIO store(platform_, "doc");
    store.initialize();
    const Bytes bytes{0x00, 0xff, 0x0a, 0x0d, 0x41};
    store.save("42", bytes);
    QFile file(recordPath("doc", "42"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_EQ(Bytes(content.begin(), content.end()), bytes);
}

TEST_F(LocalDataIOTest, InitializeMakesNestedContextFolderOnce) {
    auto nested = std::make_shared<LocalDataIOPlatform>(directory_.path().toStdString() + "/a/b");
    LocalDataIO store(nested, "doc");
    EXPECT_TRUE(store.initialize());
    EXPECT_TRUE(QDir(directory_.path() + "/a/b/doc").exists());
    EXPECT_TRUE(store.initialize());
}

TEST_F(LocalDataIOTest, SaveLeavesNoTemporaryFilesBehind) {
    LocalDataIO store(platform_, "doc");
    store.initialize();
    store.save("a", Bytes{1});
    store.save("a", Bytes{2, 3});
    EXPECT_EQ(QDir(directory_.path() + "/doc").entryList(QDir::Files | QDir::Hidden),
              QStringList{"a"});
}

TEST_F(LocalDataIOTest, UseBeforeInitializeIsAnError) {
    LocalDataIO store(platform_, "doc");
    EXPECT_THROW(store.save("a", Bytes{1}), std::logic_error);
    EXPECT_THROW(store.load("a"), std::logic_error);
    EXPECT_THROW(store.deleteRecord("a"), std::logic_error);
}

TEST_F(LocalDataIOTest, UninitialisedPlatformDoesNotPointAtTheRoot) {
    LocalDataIO store(std::make_shared<LocalDataIOPlatform>(), "doc");
    EXPECT_THROW(store.initialize(), std::logic_error);
}

TEST_F(LocalDataIOTest, UnreadableRecordIsReportedNotCrashed) {
    LocalDataIO store(platform_, "doc");
    store.initialize();
    store.save("good", Bytes{1});
    ASSERT_TRUE(QDir().mkpath(recordPath("doc", "bad")));
    EXPECT_THROW(store.load("bad"), LocalDataException);
    EXPECT_THROW(store.save("bad", Bytes{2}), LocalDataException);
    EXPECT_EQ(store.load("good"), Bytes{1});
}

TEST_F(LocalDataIOTest, MissingContextFolderIsReported) {
    LocalDataIO store(platform_, "doc");
    store.initialize();
    QDir(directory_.path() + "/doc").removeRecursively();
    try {
        store.save("a", Bytes{1});
        FAIL() << "save into a removed folder succeeded";
    } catch (const LocalDataException& error) {
        EXPECT_NE(std::string(error.what()).find("/doc/a"), std::string::npos) << error.what();
    }
    EXPECT_EQ(store.load("a"), std::nullopt);
}

}  // namespace
