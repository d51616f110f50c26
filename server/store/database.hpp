#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kavo::server {

// Any SQLite failure: opening, preparing, stepping or committing.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

class Statement;

// One SQLite connection in WAL mode with synchronous FULL, so a transaction that
// has committed survives a crash of the process or the machine. The schema is
// created or migrated when the database is opened. Main thread only.
class Database {
public:
    // ":memory:" gives a private in-memory database (tests).
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(std::string_view sql);
    Statement prepare(std::string_view sql);
    int64_t lastInsertRowId() const;
    int changes() const;
    std::string journalMode();
    int synchronousMode();

    sqlite3* handle() const { return db_; }

private:
    void migrate();

    sqlite3* db_ = nullptr;
};

// A prepared statement; bind by 1-based index, step, read columns by 0-based index.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;

    Statement& bind(int index, int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::span<const uint8_t> blob);
    Statement& bindNull(int index);
    Statement& bind(int index, std::optional<int64_t> value) {
        return value ? bind(index, *value) : bindNull(index);
    }

    // True while a row is available.
    bool step();
    // Steps to completion, for statements that return no rows.
    void run();
    void reset();

    int64_t columnInt(int column) const;
    std::optional<int64_t> columnOptionalInt(int column) const;
    std::string columnText(int column) const;
    std::vector<uint8_t> columnBlob(int column) const;
    bool columnIsNull(int column) const;

private:
    void check(int rc, const char* what) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// BEGIN IMMEDIATE on construction; rolled back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace kavo::server
