#include "server/store/database.hpp"

#include <sqlite3.h>

namespace kavo::server {

namespace {

// Each entry moves the schema from version index to index + 1.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE owners(
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('user', 'team')),
  username TEXT NOT NULL UNIQUE,
  name TEXT,
  created INTEGER NOT NULL);
CREATE TABLE users(
  owner_id INTEGER PRIMARY KEY REFERENCES owners(id),
  email TEXT,
  password_hash TEXT NOT NULL);
CREATE TABLE sessions(
  token_hash BLOB PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(owner_id),
  created INTEGER NOT NULL,
  expires INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE team_members(
  team_id INTEGER NOT NULL REFERENCES owners(id),
  user_id INTEGER NOT NULL REFERENCES users(owner_id),
  permission TEXT NOT NULL,
  PRIMARY KEY (team_id, user_id)) WITHOUT ROWID;
CREATE TABLE projects(
  id INTEGER PRIMARY KEY,
  team_id INTEGER NOT NULL REFERENCES owners(id),
  name TEXT NOT NULL,
  draft_space INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL);
CREATE TABLE files(
  id INTEGER PRIMARY KEY,
  project_id INTEGER NOT NULL REFERENCES projects(id),
  folder_id INTEGER,
  name TEXT NOT NULL,
  created INTEGER NOT NULL,
  updated INTEGER NOT NULL,
  head INTEGER NOT NULL DEFAULT 0);
CREATE TABLE clients(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(owner_id),
  created INTEGER NOT NULL);
CREATE TABLE file_clients(
  file_id INTEGER NOT NULL REFERENCES files(id),
  client_id INTEGER NOT NULL,
  needs_wipe INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (file_id, client_id)) WITHOUT ROWID;
CREATE TABLE change_sets(
  file_id INTEGER NOT NULL REFERENCES files(id),
  server_change_id INTEGER NOT NULL,
  client_id INTEGER NOT NULL,
  client_number INTEGER NOT NULL,
  origin_digest BLOB NOT NULL,
  user_id INTEGER NOT NULL,
  object_count INTEGER NOT NULL,
  body BLOB NOT NULL,
  created INTEGER NOT NULL,
  PRIMARY KEY (file_id, server_change_id)) WITHOUT ROWID;
CREATE INDEX change_sets_origin ON change_sets(file_id, client_id, client_number);
CREATE TABLE objects(
  file_id INTEGER NOT NULL,
  client INTEGER NOT NULL,
  object INTEGER NOT NULL,
  type_key INTEGER NOT NULL,
  PRIMARY KEY (file_id, client, object)) WITHOUT ROWID;
CREATE TABLE properties(
  file_id INTEGER NOT NULL,
  client INTEGER NOT NULL,
  object INTEGER NOT NULL,
  key INTEGER NOT NULL,
  value BLOB NOT NULL,
  PRIMARY KEY (file_id, client, object, key)) WITHOUT ROWID;
CREATE TABLE telemetry(
  id INTEGER PRIMARY KEY,
  user_id INTEGER,
  received INTEGER NOT NULL,
  body TEXT NOT NULL);
)sql",
    // A committed set stays a candidate for de-duplication until the client
    // shows it got the accept, so a later set with the same number and bytes
    // is never mistaken for a resend.
    R"sql(
ALTER TABLE change_sets ADD COLUMN confirmed INTEGER NOT NULL DEFAULT 0;
)sql",
    // The owed full state follows the user to the file, whatever client id
    // its next connection gets; ids that never reached ready are handed out
    // again, so connections that close right after hello add no rows.
    R"sql(
CREATE TABLE file_users(
  file_id INTEGER NOT NULL REFERENCES files(id),
  user_id INTEGER NOT NULL,
  needs_wipe INTEGER NOT NULL DEFAULT 0,
  wipe_generation INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (file_id, user_id)) WITHOUT ROWID;
INSERT INTO file_users(file_id, user_id, needs_wipe, wipe_generation)
  SELECT fc.file_id, c.user_id, 1, 1 FROM file_clients fc JOIN clients c ON c.id = fc.client_id
  WHERE fc.needs_wipe = 1 GROUP BY fc.file_id, c.user_id;
ALTER TABLE clients ADD COLUMN used INTEGER NOT NULL DEFAULT 1;
CREATE INDEX change_sets_user_origin ON change_sets(file_id, user_id, client_number);
)sql",
};

}  // namespace

Database::Database(const std::string& path) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
        execute("PRAGMA foreign_keys = ON");
        // In-memory databases stay in "memory" journal mode; files switch to WAL.
        execute("PRAGMA journal_mode = WAL");
        execute("PRAGMA synchronous = FULL");
        migrate();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Database::~Database() {
    if (db_) sqlite3_close(db_);
}

void Database::execute(std::string_view sql) {
    std::string text(sql);
    char* error = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError(message);
    }
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        throw DatabaseError(std::string("prepare failed: ") + sqlite3_errmsg(db_));
    }
    return Statement(db_, stmt);
}

int64_t Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
    return sqlite3_changes(db_);
}

std::string Database::journalMode() {
    auto stmt = prepare("PRAGMA journal_mode");
    return stmt.step() ? stmt.columnText(0) : std::string();
}

int Database::synchronousMode() {
    auto stmt = prepare("PRAGMA synchronous");
    return stmt.step() ? static_cast<int>(stmt.columnInt(0)) : -1;
}

void Database::migrate() {
    int64_t version = 0;
    {
        auto stmt = prepare("PRAGMA user_version");
        if (stmt.step()) version = stmt.columnInt(0);
    }
    constexpr int64_t latest = static_cast<int64_t>(std::size(kMigrations));
    if (version > latest) {
        throw DatabaseError("database schema version " + std::to_string(version) +
                            " is newer than this server (" + std::to_string(latest) + ")");
    }
    for (int64_t v = version; v < latest; v++) {
        Transaction transaction(*this);
        execute(kMigrations[v]);
        execute("PRAGMA user_version = " + std::to_string(v + 1));
        transaction.commit();
    }
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

void Statement::check(int rc, const char* what) const {
    if (rc != SQLITE_OK) throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

Statement& Statement::bind(int index, int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    check(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        "bind");
    return *this;
}

Statement& Statement::bind(int index, std::span<const uint8_t> blob) {
    // A zero-length blob must still be a blob, not NULL.
    static const uint8_t empty = 0;
    const void* data = blob.empty() ? &empty : blob.data();
    check(sqlite3_bind_blob64(stmt_, index, data, blob.size(), SQLITE_TRANSIENT), "bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DatabaseError(std::string("step failed: ") + sqlite3_errmsg(db_));
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int64_t Statement::columnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::optional<int64_t> Statement::columnOptionalInt(int column) const {
    if (columnIsNull(column)) return std::nullopt;
    return columnInt(column);
}

std::string Statement::columnText(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::vector<uint8_t> Statement::columnBlob(int column) const {
    const void* blob = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    if (!blob || size <= 0) return {};
    const auto* bytes = static_cast<const uint8_t*>(blob);
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool Statement::columnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.execute("ROLLBACK");
        } catch (const DatabaseError&) {
            // The connection already rolled back (for instance after SQLITE_FULL).
        }
    }
}

void Transaction::commit() {
    db_.execute("COMMIT");
    done_ = true;
}

}  // namespace kavo::server
