#include "server/store/database.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace kavo::server {
namespace {

TEST(DatabaseTest, FileDatabaseRunsInWalModeWithFullSync) {
    QTemporaryDir dir;
    Database db(dir.filePath("kavo.sqlite").toStdString());
    EXPECT_EQ(db.journalMode(), "wal");
    EXPECT_EQ(db.synchronousMode(), 2);  // FULL
}

TEST(DatabaseTest, ReopeningKeepsDataAndSchemaVersion) {
    QTemporaryDir dir;
    std::string path = dir.filePath("kavo.sqlite").toStdString();
    {
        Database db(path);
        db.execute("INSERT INTO owners(kind, username, created) VALUES('user', 'a', 1)");
    }
    Database db(path);
    auto stmt = db.prepare("SELECT username FROM owners");
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.columnText(0), "a");
    auto version = db.prepare("PRAGMA user_version");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.columnInt(0), 3);
}

TEST(DatabaseTest, RefusesASchemaNewerThanTheServer) {
    QTemporaryDir dir;
    std::string path = dir.filePath("kavo.sqlite").toStdString();
    { Database(path).execute("PRAGMA user_version = 99"); }
    EXPECT_THROW(Database db(path), DatabaseError);
}

TEST(DatabaseTest, TransactionRollsBackUnlessCommitted) {
    Database db(":memory:");
    {
        Transaction transaction(db);
        db.execute("INSERT INTO owners(kind, username, created) VALUES('user', 'gone', 1)");
    }
    {
        Transaction transaction(db);
        db.execute("INSERT INTO owners(kind, username, created) VALUES('user', 'kept', 1)");
        transaction.commit();
    }
    auto stmt = db.prepare("SELECT group_concat(username) FROM owners");
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.columnText(0), "kept");
}

TEST(DatabaseTest, EmptyBlobStaysABlobAndBindingsAreTyped) {
    Database db(":memory:");
    db.execute("CREATE TABLE t(b BLOB NOT NULL, n INTEGER)");
    std::vector<uint8_t> empty;
    db.prepare("INSERT INTO t(b, n) VALUES(?, ?)")
        .bind(1, std::span<const uint8_t>(empty))
        .bindNull(2)
        .run();
    auto stmt = db.prepare("SELECT b, n, typeof(b) FROM t");
    ASSERT_TRUE(stmt.step());
    EXPECT_TRUE(stmt.columnBlob(0).empty());
    EXPECT_EQ(stmt.columnOptionalInt(1), std::nullopt);
    EXPECT_EQ(stmt.columnText(2), "blob");
}

TEST(DatabaseTest, BadSqlThrows) {
    Database db(":memory:");
    EXPECT_THROW(db.execute("NOT SQL"), DatabaseError);
    EXPECT_THROW(db.prepare("SELECT * FROM missing"), DatabaseError);
}

}  // namespace
}  // namespace kavo::server
