#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::server {

class Database;

struct User {
    int64_t id = 0;
    std::string username;
    std::optional<std::string> name;
};

struct Project {
    int64_t id = 0;
    int64_t teamId = 0;
    std::string name;
    bool draftSpace = false;
    int64_t created = 0;
    std::string permission;
};

struct Team {
    int64_t id = 0;
    std::string username;
    std::optional<std::string> name;
    std::string permission;
    std::vector<Project> projects;
};

struct FileRecord {
    int64_t id = 0;
    int64_t projectId = 0;
    std::optional<int64_t> folderId;
    std::string name;
    int64_t created = 0;
    int64_t updated = 0;
    int64_t head = 0;
};

enum class Access { none, read, write };

// The role text of a team membership as the client reads it ("Owner", "Viewer", ...).
Access accessOfPermission(std::string_view permission);

// Users, sessions, teams, projects and the file catalogue, on the server's database.
// Sessions are stored by the SHA-256 of their token. Main thread only.
class AccountStore {
public:
    using Clock = std::function<int64_t()>;  // seconds since the epoch

    static constexpr int64_t kSessionLifetimeSeconds = 30LL * 24 * 3600;
    static constexpr int64_t kDefaultTelemetryBatchesKept = 10000;

    AccountStore(Database& db, Clock clock,
                 int64_t telemetryBatchesKept = kDefaultTelemetryBatchesKept);

    bool hasUsers() const;
    // A user with a team of their own holding one project; returns the user's id.
    int64_t createUser(std::string_view username, std::string_view password,
                       int passwordIterations);
    std::optional<User> userById(int64_t id) const;
    std::optional<User> userByName(std::string_view username) const;
    std::optional<User> authenticate(std::string_view username, std::string_view password) const;

    // A new session for the user; the token is returned once and stored only as a digest.
    std::string createSession(int64_t userId);
    std::optional<User> userForSession(std::string_view token);
    void deleteSession(std::string_view token);

    std::vector<Team> teamsOf(int64_t userId) const;
    Access projectAccess(int64_t userId, int64_t projectId) const;
    Access fileAccess(int64_t userId, int64_t fileId) const;

    std::optional<FileRecord> file(int64_t fileId) const;
    FileRecord createFile(int64_t projectId, std::string_view name,
                          std::optional<int64_t> folderId);
    // Files of a project folder; no folder means the project's root.
    std::vector<FileRecord> filesIn(int64_t projectId, std::optional<int64_t> folderId) const;
    std::vector<FileRecord> recentFiles(int64_t userId, int limit = 50) const;

    void recordTelemetry(std::optional<int64_t> userId, std::string_view body);
    int64_t telemetryCount() const;

private:
    Database& db_;
    Clock clock_;
    int64_t telemetryBatchesKept_;
};

}  // namespace kavo::server
