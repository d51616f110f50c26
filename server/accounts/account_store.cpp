#include "server/accounts/account_store.hpp"

#include "server/accounts/credentials.hpp"
#include "server/store/database.hpp"

#include <stdexcept>

namespace kavo::server {

namespace {

constexpr const char* kFileColumns =
    "f.id, f.project_id, f.folder_id, f.name, f.created, f.updated, f.head";

FileRecord readFile(const Statement& stmt) {
    FileRecord file;
    file.id = stmt.columnInt(0);
    file.projectId = stmt.columnInt(1);
    file.folderId = stmt.columnOptionalInt(2);
    file.name = stmt.columnText(3);
    file.created = stmt.columnInt(4);
    file.updated = stmt.columnInt(5);
    file.head = stmt.columnInt(6);
    return file;
}

}  // namespace

Access accessOfPermission(std::string_view permission) {
    if (permission == "Owner" || permission == "Admin" || permission == "Member")
        return Access::write;
    if (permission == "Viewer" || permission == "Reader") return Access::read;
    return Access::none;
}

AccountStore::AccountStore(Database& db, Clock clock, int64_t telemetryBatchesKept)
    : db_(db), clock_(std::move(clock)), telemetryBatchesKept_(telemetryBatchesKept) {}

bool AccountStore::hasUsers() const {
    auto stmt = db_.prepare("SELECT 1 FROM users LIMIT 1");
    return stmt.step();
}

int64_t AccountStore::createUser(std::string_view username, std::string_view password,
                                 int passwordIterations) {
    if (username.empty()) throw std::invalid_argument("empty user name");
    std::string hash = hashPassword(password, passwordIterations);
    int64_t now = clock_();
    Transaction transaction(db_);
    db_.prepare("INSERT INTO owners(kind, username, name, created) VALUES('user', ?, ?, ?)")
        .bind(1, username)
        .bind(2, username)
        .bind(3, now)
        .run();
    int64_t userId = db_.lastInsertRowId();
    db_.prepare("INSERT INTO users(owner_id, password_hash) VALUES(?, ?)")
        .bind(1, userId)
        .bind(2, hash)
        .run();
    std::string teamName = std::string(username) + "'s team";
    db_.prepare("INSERT INTO owners(kind, username, name, created) VALUES('team', ?, ?, ?)")
        .bind(1, std::string(username) + "-team")
        .bind(2, teamName)
        .bind(3, now)
        .run();
    int64_t teamId = db_.lastInsertRowId();
    db_.prepare("INSERT INTO team_members(team_id, user_id, permission) VALUES(?, ?, 'Owner')")
        .bind(1, teamId)
        .bind(2, userId)
        .run();
    db_.prepare(
           "INSERT INTO projects(team_id, name, draft_space, created) VALUES(?, 'Personal Files', "
           "1, ?)")
        .bind(1, teamId)
        .bind(2, now)
        .run();
    transaction.commit();
    return userId;
}

std::optional<User> AccountStore::userById(int64_t id) const {
    auto stmt = db_.prepare(
        "SELECT o.id, o.username, o.name FROM owners o JOIN users u ON u.owner_id = o.id WHERE "
        "o.id = ?");
    stmt.bind(1, id);
    if (!stmt.step()) return std::nullopt;
    User user{stmt.columnInt(0), stmt.columnText(1), std::nullopt};
    if (!stmt.columnIsNull(2)) user.name = stmt.columnText(2);
    return user;
}

std::optional<User> AccountStore::userByName(std::string_view username) const {
    auto stmt = db_.prepare(
        "SELECT o.id FROM owners o JOIN users u ON u.owner_id = o.id WHERE o.username = ?");
    stmt.bind(1, username);
    if (!stmt.step()) return std::nullopt;
    return userById(stmt.columnInt(0));
}

std::optional<User> AccountStore::authenticate(std::string_view username,
                                               std::string_view password) const {
    auto stmt = db_.prepare(
        "SELECT o.id, u.password_hash FROM owners o JOIN users u ON u.owner_id = o.id WHERE "
        "o.username = ?");
    stmt.bind(1, username);
    if (!stmt.step()) {
        // Spend the same work on unknown names so they cannot be told apart by timing.
        static const std::string dummy = hashPassword("", kDefaultPasswordIterations);
        verifyPassword(password, dummy);
        return std::nullopt;
    }
    int64_t id = stmt.columnInt(0);
    if (!verifyPassword(password, stmt.columnText(1))) return std::nullopt;
    return userById(id);
}

std::string AccountStore::createSession(int64_t userId) {
    std::string token = randomToken();
    int64_t now = clock_();
    db_.prepare("DELETE FROM sessions WHERE expires <= ?").bind(1, now).run();
    db_.prepare("INSERT INTO sessions(token_hash, user_id, created, expires) VALUES(?, ?, ?, ?)")
        .bind(1, std::span<const uint8_t>(sha256(token)))
        .bind(2, userId)
        .bind(3, now)
        .bind(4, now + kSessionLifetimeSeconds)
        .run();
    return token;
}

std::optional<User> AccountStore::userForSession(std::string_view token) {
    if (token.empty()) return std::nullopt;
    auto digest = sha256(token);
    auto stmt = db_.prepare("SELECT user_id, expires FROM sessions WHERE token_hash = ?");
    stmt.bind(1, std::span<const uint8_t>(digest));
    if (!stmt.step()) return std::nullopt;
    int64_t userId = stmt.columnInt(0);
    if (stmt.columnInt(1) <= clock_()) {
        deleteSession(token);
        return std::nullopt;
    }
    return userById(userId);
}

void AccountStore::deleteSession(std::string_view token) {
    auto digest = sha256(token);
    db_.prepare("DELETE FROM sessions WHERE token_hash = ?")
        .bind(1, std::span<const uint8_t>(digest))
        .run();
}

std::vector<Team> AccountStore::teamsOf(int64_t userId) const {
    std::vector<Team> teams;
    auto stmt = db_.prepare(
        "SELECT o.id, o.username, o.name, m.permission FROM team_members m JOIN owners o ON o.id = "
        "m.team_id "
        "WHERE m.user_id = ? ORDER BY o.id");
    stmt.bind(1, userId);
    while (stmt.step()) {
        Team team{stmt.columnInt(0), stmt.columnText(1), std::nullopt, stmt.columnText(3), {}};
        if (!stmt.columnIsNull(2)) team.name = stmt.columnText(2);
        teams.push_back(std::move(team));
    }
    for (auto& team : teams) {
        auto projects = db_.prepare(
            "SELECT id, name, draft_space, created FROM projects WHERE team_id = ? ORDER BY id");
        projects.bind(1, team.id);
        while (projects.step()) {
            team.projects.push_back(Project{projects.columnInt(0), team.id, projects.columnText(1),
                                            projects.columnInt(2) != 0, projects.columnInt(3),
                                            team.permission});
        }
    }
    return teams;
}

Access AccountStore::projectAccess(int64_t userId, int64_t projectId) const {
    auto stmt = db_.prepare(
        "SELECT m.permission FROM projects p JOIN team_members m ON m.team_id = p.team_id "
        "WHERE p.id = ? AND m.user_id = ?");
    stmt.bind(1, projectId).bind(2, userId);
    return stmt.step() ? accessOfPermission(stmt.columnText(0)) : Access::none;
}

Access AccountStore::fileAccess(int64_t userId, int64_t fileId) const {
    auto stmt = db_.prepare("SELECT project_id FROM files WHERE id = ?");
    stmt.bind(1, fileId);
    return stmt.step() ? projectAccess(userId, stmt.columnInt(0)) : Access::none;
}

std::optional<FileRecord> AccountStore::file(int64_t fileId) const {
    auto stmt = db_.prepare(std::string("SELECT ") + kFileColumns + " FROM files f WHERE f.id = ?");
    stmt.bind(1, fileId);
    if (!stmt.step()) return std::nullopt;
    return readFile(stmt);
}

FileRecord AccountStore::createFile(int64_t projectId, std::string_view name,
                                    std::optional<int64_t> folderId) {
    int64_t now = clock_();
    db_.prepare(
           "INSERT INTO files(project_id, folder_id, name, created, updated) VALUES(?, ?, ?, ?, ?)")
        .bind(1, projectId)
        .bind(2, folderId)
        .bind(3, name)
        .bind(4, now)
        .bind(5, now)
        .run();
    return *file(db_.lastInsertRowId());
}

std::vector<FileRecord> AccountStore::filesIn(int64_t projectId,
                                              std::optional<int64_t> folderId) const {
    std::vector<FileRecord> files;
    std::string sql = std::string("SELECT ") + kFileColumns +
                      " FROM files f WHERE f.project_id = ? AND " +
                      (folderId ? "f.folder_id = ?" : "f.folder_id IS NULL") + " ORDER BY f.id";
    auto stmt = db_.prepare(sql);
    stmt.bind(1, projectId);
    if (folderId) stmt.bind(2, *folderId);
    while (stmt.step()) files.push_back(readFile(stmt));
    return files;
}

std::vector<FileRecord> AccountStore::recentFiles(int64_t userId, int limit) const {
    std::vector<FileRecord> files;
    auto stmt = db_.prepare(std::string("SELECT ") + kFileColumns +
                            " FROM files f JOIN projects p ON p.id = f.project_id "
                            "JOIN team_members m ON m.team_id = p.team_id WHERE m.user_id = ? "
                            "ORDER BY f.updated DESC, f.id DESC LIMIT ?");
    stmt.bind(1, userId).bind(2, static_cast<int64_t>(limit));
    while (stmt.step()) files.push_back(readFile(stmt));
    return files;
}

void AccountStore::recordTelemetry(std::optional<int64_t> userId, std::string_view body) {
    db_.prepare("INSERT INTO telemetry(user_id, received, body) VALUES(?, ?, ?)")
        .bind(1, userId)
        .bind(2, clock_())
        .bind(3, body)
        .run();
    // The sink keeps the newest batches only, so it cannot fill the disk.
    db_.prepare("DELETE FROM telemetry WHERE id <= (SELECT MAX(id) FROM telemetry) - ?")
        .bind(1, telemetryBatchesKept_)
        .run();
}

int64_t AccountStore::telemetryCount() const {
    auto stmt = db_.prepare("SELECT COUNT(*) FROM telemetry");
    return stmt.step() ? stmt.columnInt(0) : 0;
}

}  // namespace kavo::server
