#include "server/http/api_router.hpp"

#include <QDateTime>
#include <charconv>
#include <nlohmann/json.hpp>

#include "core/change_set/change_set.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "server/accounts/account_store.hpp"
#include "server/accounts/credentials.hpp"
#include "server/collab/document_store.hpp"
#include "server/collab/test_hooks.hpp"
#include "server/store/database.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::server {

namespace {

using nlohmann::json;

const utilities::Logger& routerLog() {
    static auto& logger = utilities::Logger::get("Server API");
    return logger;
}

std::vector<std::string_view> segmentsOf(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

std::optional<int64_t> parseInt(std::string_view text) {
    int64_t value = 0;
    if (text.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string isoTime(int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

std::string permissionText(Access access) {
    return access == Access::write ? "rw" : "r";
}

json projectFileJson(const FileRecord& file, Access access) {
    json out = {{"fileId", file.id},
                {"projectId", file.projectId},
                {"name", file.name},
                {"created", isoTime(file.created)},
                {"updated", isoTime(file.updated)},
                {"permission", permissionText(access)},
                {"isFileGrant", false}};
    if (file.folderId) out["folderId"] = *file.folderId;
    return out;
}

// The CDN entry the client requires for every project of a listing; this server
// has no CDN, so paths stay as they are.
json cdnFor(const std::vector<int64_t>& projectIds) {
    json cdn = json::object();
    for (int64_t id : projectIds) cdn[std::to_string(id)] = {{"base", ""}, {"params", ""}};
    return cdn;
}

HttpResponse filesListing(const std::vector<FileRecord>& files, AccountStore& accounts,
                          int64_t userId) {
    json list = json::array();
    std::vector<int64_t> projects;
    for (const auto& file : files) {
        list.push_back(projectFileJson(file, accounts.projectAccess(userId, file.projectId)));
        projects.push_back(file.projectId);
    }
    return HttpResponse::json(200, json{{"files", list}, {"cdn", cdnFor(projects)}}.dump());
}

const HttpResponse& unauthorized() {
    static const HttpResponse response = HttpResponse::error(401, "Authentication error");
    return response;
}

HttpResponse notFound() {
    return HttpResponse::error(404, "Not found");
}

}  // namespace

ApiRouter::ApiRouter(AccountStore& accounts, DocumentStore& documents, ApiOptions options,
                     TestHooks* hooks)
    : accounts_(accounts), documents_(documents), options_(std::move(options)), hooks_(hooks) {}

HttpResponse ApiRouter::handle(const HttpRequest& request) {
    try {
        return route(request);
    } catch (const json::exception&) {
        return HttpResponse::error(400, "Malformed request body");
    } catch (const DatabaseError& e) {
        routerLog().severe("Database failure on " + request.method + " " + request.path, e);
        return HttpResponse::error(500, "Internal error");
    } catch (const std::exception& e) {
        routerLog().severe("Request failed on " + request.method + " " + request.path, e);
        return HttpResponse::error(500, "Internal error");
    }
}

std::optional<User> ApiRouter::sessionUser(const HttpRequest& request) {
    auto token = request.cookie(options_.cookieName);
    if (!token) return std::nullopt;
    return accounts_.userForSession(*token);
}

HttpResponse ApiRouter::route(const HttpRequest& request) {
    const auto s = segmentsOf(request.path);
    const std::string& m = request.method;
    auto is = [&](std::initializer_list<std::string_view> pattern) {
        if (pattern.size() != s.size()) return false;
        size_t i = 0;
        for (auto part : pattern) {
            if (part != "*" && part != s[i]) return false;
            i++;
        }
        return true;
    };

    if (m == "POST" && is({"signin"})) return signIn(request);
    if (m == "POST" && is({"api", "signout"})) return signOut(request);
    if (m == "GET" && is({"api", "me"})) return me(request);
    if (m == "POST" && is({"api", "logs"})) return telemetry(request);
    if (m == "GET" && is({"api", "files", "recents"})) return recentFiles(request);
    if (m == "POST" && is({"api", "files", "details"})) return fileDetails(request);
    if (s.size() >= 3 && s[0] == "api" && s[1] == "files") {
        if (auto fileId = parseInt(s[2])) {
            if (m == "GET" && s.size() == 3) return getFile(request, *fileId);
            if (m == "GET" && is({"api", "files", "*", "changes", "head"}))
                return changeHead(request, *fileId);
            if (m == "GET" && is({"api", "files", "*", "changes"}))
                return changeRange(request, *fileId);
        }
    }
    if (s.size() >= 4 && s[0] == "api" && s[1] == "projects") {
        if (auto projectId = parseInt(s[2])) {
            if (m == "POST" && is({"api", "projects", "*", "files"}))
                return createFile(request, *projectId);
            if (m == "GET" && is({"api", "projects", "*", "folders"}))
                return folders(request, *projectId);
            if (m == "GET" && is({"api", "projects", "*", "folders", "*", "files"})) {
                if (auto folderId = parseInt(s[4])) {
                    // The root folder of a project is -1 on the client.
                    return folderFiles(request, *projectId,
                                       *folderId < 0 ? std::nullopt : folderId);
                }
            }
        }
    }
    if (options_.adminToken) {
        if (m == "POST" && is({"_test", "hook"})) return testHook(request);
        if (m == "GET" && is({"_test", "hooks"})) return armedHooks(request);
        if (m == "GET" && is({"_test", "files", "*", "state"})) {
            if (auto fileId = parseInt(s[2])) return testState(request, *fileId);
        }
    }
    // The path only: queries may carry ids or tokens.
    routerLog().warning("404 " + request.method + " " + request.path);
    return notFound();
}

HttpResponse ApiRouter::signIn(const HttpRequest& request) {
    json body = json::parse(request.body);
    if (!body.is_object() || !body.contains("username") || !body["username"].is_string() ||
        !body.contains("password") || !body["password"].is_string()) {
        return HttpResponse::json(422, json{{"error", "Enter a user name and a password."}}.dump());
    }
    auto user = accounts_.authenticate(body["username"].get<std::string>(),
                                       body["password"].get<std::string>());
    if (!user)
        return HttpResponse::json(422, json{{"error", "Invalid user name or password."}}.dump());
    std::string token = accounts_.createSession(user->id);
    HttpResponse response = HttpResponse::json(200, json{{"username", user->username}}.dump());
    response.headers.emplace_back("Set-Cookie",
                                  options_.cookieName + "=" + token + "; Path=/; Max-Age=" +
                                      std::to_string(AccountStore::kSessionLifetimeSeconds) +
                                      "; HttpOnly; SameSite=Strict");
    return response;
}

HttpResponse ApiRouter::signOut(const HttpRequest& request) {
    if (auto token = request.cookie(options_.cookieName)) accounts_.deleteSession(*token);
    HttpResponse response = HttpResponse::json(200, "{}");
    response.headers.emplace_back(
        "Set-Cookie", options_.cookieName + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
    return response;
}

HttpResponse ApiRouter::me(const HttpRequest& request) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    json teams = json::array();
    for (const auto& team : accounts_.teamsOf(user->id)) {
        json projects = json::array();
        for (const auto& project : team.projects) {
            projects.push_back({{"projectId", project.id},
                                {"name", project.name},
                                {"permission", project.permission},
                                {"draftSpace", project.draftSpace},
                                {"created", isoTime(project.created)}});
        }
        json entry = {{"ownerId", team.id},
                      {"username", team.username},
                      {"permission", team.permission},
                      {"projects", projects}};
        if (team.name) entry["name"] = *team.name;
        teams.push_back(std::move(entry));
    }
    json out = {{"ownerId", user->id}, {"signedIn", true},       {"username", user->username},
                {"isAdmin", false},    {"notificationCount", 0}, {"verified", true},
                {"isFirstRun", false}, {"teams", teams}};
    if (user->name) out["name"] = *user->name;
    return HttpResponse::json(200, out.dump());
}

HttpResponse ApiRouter::createFile(const HttpRequest& request, int64_t projectId) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    Access access = accounts_.projectAccess(user->id, projectId);
    if (access == Access::none) return notFound();
    if (access != Access::write) return HttpResponse::error(403, "No write access to the project");
    json body = request.body.empty() ? json::object() : json::parse(request.body);
    if (!body.is_object()) return HttpResponse::error(400, "Expected a JSON object");
    std::string name = "Untitled";
    if (body.contains("name")) {
        if (!body["name"].is_string() || body["name"].get<std::string>().empty()) {
            return HttpResponse::error(400, "\"name\" must be a non-empty text");
        }
        name = body["name"].get<std::string>();
    }
    if (body.contains("type") && body["type"] != "ART")
        return HttpResponse::error(400, "Unknown file type");
    std::optional<int64_t> folderId;
    if (body.contains("parentId")) {
        if (!body["parentId"].is_number_integer())
            return HttpResponse::error(400, "\"parentId\" must be an integer");
        if (body["parentId"].get<int64_t>() >= 0) {
            // Folders are not kept by this server; files live at the project's root.
            return HttpResponse::error(404, "No such folder");
        }
    }
    FileRecord file = accounts_.createFile(projectId, name, folderId);
    json out = {{"id", file.id},
                {"name", file.name},
                {"project_id", file.projectId},
                {"folder_id", nullptr}};
    return HttpResponse::json(200, out.dump());
}

HttpResponse ApiRouter::folders(const HttpRequest& request, int64_t projectId) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    if (accounts_.projectAccess(user->id, projectId) == Access::none) return notFound();
    return HttpResponse::json(200, json{{"folders", json::array()}}.dump());
}

HttpResponse ApiRouter::folderFiles(const HttpRequest& request, int64_t projectId,
                                    std::optional<int64_t> folderId) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    if (accounts_.projectAccess(user->id, projectId) == Access::none) return notFound();
    return filesListing(accounts_.filesIn(projectId, folderId), accounts_, user->id);
}

HttpResponse ApiRouter::recentFiles(const HttpRequest& request) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    return filesListing(accounts_.recentFiles(user->id), accounts_, user->id);
}

HttpResponse ApiRouter::getFile(const HttpRequest& request, int64_t fileId) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    Access access = accounts_.fileAccess(user->id, fileId);
    auto file = accounts_.file(fileId);
    // A file the user may not see answers as if it did not exist.
    if (access == Access::none || !file) return notFound();
    json out = {{"file", projectFileJson(*file, access)}, {"cdn", cdnFor({file->projectId})}};
    return HttpResponse::json(200, out.dump());
}

HttpResponse ApiRouter::fileDetails(const HttpRequest& request) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    json ids = json::parse(request.body);
    if (!ids.is_array()) return HttpResponse::error(400, "Expected a JSON array of file ids");
    json files = json::array();
    std::vector<int64_t> projects;
    for (const auto& id : ids) {
        if (!id.is_number_integer())
            return HttpResponse::error(400, "Expected a JSON array of file ids");
        int64_t fileId = id.get<int64_t>();
        Access access = accounts_.fileAccess(user->id, fileId);
        auto file = accounts_.file(fileId);
        if (access == Access::none || !file) continue;
        json entry = {{"id", file->id},
                      {"pid", file->projectId},
                      {"name", file->name},
                      {"p", permissionText(access)},
                      {"updated", isoTime(file->updated)}};
        if (file->folderId) entry["fid"] = *file->folderId;
        files.push_back(std::move(entry));
        projects.push_back(file->projectId);
    }
    return HttpResponse::json(200, json{{"cdn", cdnFor(projects)}, {"files", files}}.dump());
}

HttpResponse ApiRouter::changeHead(const HttpRequest& request, int64_t fileId) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    if (accounts_.fileAccess(user->id, fileId) == Access::none) return notFound();
    return HttpResponse::json(200, json{{"serverChangeId", documents_.head(fileId)}}.dump());
}

HttpResponse ApiRouter::changeRange(const HttpRequest& request, int64_t fileId) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    if (accounts_.fileAccess(user->id, fileId) == Access::none) return notFound();
    auto from = parseInt(request.queryValue("from").value_or(""));
    auto to = parseInt(request.queryValue("to").value_or(""));
    if (!from || !to || *from < 1 || *to < *from)
        return HttpResponse::error(400, "Expected 1 <= from <= to");
    auto sets =
        documents_.changeSets(fileId, *from, *to, options_.maxRangeCount, options_.maxRangeBytes);
    native::BinaryWriter writer;
    writer.writeVarUint(1);  // framing version
    writer.writeVarUint(sets.size());
    for (const auto& set : sets) {
        writer.writeVarUint(static_cast<uint64_t>(set.serverChangeId));
        // The record the fast open decodes: two 1s, then the change set.
        writer.writeVarUint(set.body.size() + 2);
        writer.writeVarUint(1);
        writer.writeVarUint(1);
        writer.write(set.body);
    }
    int64_t next = 0;
    int64_t last = sets.empty() ? *from - 1 : sets.back().serverChangeId;
    if (last < *to && last < documents_.head(fileId)) next = last + 1;
    writer.writeVarUint(static_cast<uint64_t>(next));
    HttpResponse response;
    response.contentType = "application/octet-stream";
    auto bytes = writer.uint8Buffer();
    response.body.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return response;
}

HttpResponse ApiRouter::telemetry(const HttpRequest& request) {
    auto user = sessionUser(request);
    if (!user) return unauthorized();
    if (request.body.size() > options_.maxTelemetryBytes)
        return HttpResponse::error(413, "Batch too large");
    json batch = json::parse(request.body);
    if (!batch.is_object()) return HttpResponse::error(400, "Expected a JSON object");
    accounts_.recordTelemetry(user->id, request.body);
    return HttpResponse::json(200, "{}");
}

bool ApiRouter::isAdmin(const HttpRequest& request) const {
    auto header = request.header("authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (!header || !options_.adminToken || header->compare(0, prefix.size(), prefix) != 0)
        return false;
    return constantTimeEquals(std::string_view(*header).substr(prefix.size()),
                              *options_.adminToken);
}

HttpResponse ApiRouter::testHook(const HttpRequest& request) {
    if (!isAdmin(request)) return unauthorized();
    if (!hooks_) return notFound();
    json body = json::parse(request.body);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
        return HttpResponse::error(400, "Expected {\"name\": hook}");
    }
    std::string name = body["name"];
    if (name == "dropAfterSyncChunks") {
        if (!body.contains("count") || !body["count"].is_number_integer() ||
            body["count"].get<int64_t>() < 0) {
            return HttpResponse::error(400, "\"count\" must be a non-negative integer");
        }
        hooks_->dropAfterSyncChunks = body["count"].get<int>();
    } else if (name == "dropBeforeCommit") {
        hooks_->dropBeforeCommit = true;
    } else if (name == "dropAfterCommit") {
        hooks_->dropAfterCommit = true;
    } else if (name == "rejectNext") {
        hooks_->rejectNext = true;
    } else if (name == "restart") {
        if (hooks_->restart) hooks_->restart();
    } else if (name == "clear") {
        *hooks_ = TestHooks{std::nullopt, false, false, false, hooks_->restart};
    } else {
        return HttpResponse::error(400, "Unknown hook");
    }
    return HttpResponse::json(200, "{}");
}

HttpResponse ApiRouter::armedHooks(const HttpRequest& request) {
    if (!isAdmin(request)) return unauthorized();
    if (!hooks_) return notFound();
    json armed = json::array();
    if (hooks_->dropAfterSyncChunks) armed.push_back("dropAfterSyncChunks");
    if (hooks_->dropBeforeCommit) armed.push_back("dropBeforeCommit");
    if (hooks_->dropAfterCommit) armed.push_back("dropAfterCommit");
    if (hooks_->rejectNext) armed.push_back("rejectNext");
    return HttpResponse::json(200, json{{"armed", armed}}.dump());
}

HttpResponse ApiRouter::testState(const HttpRequest& request, int64_t fileId) {
    if (!isAdmin(request)) return unauthorized();
    if (!accounts_.file(fileId)) return notFound();
    auto state = documents_.fullState(fileId);
    native::BinaryWriter writer;
    state->serialize(writer);
    HttpResponse response;
    response.contentType = "application/octet-stream";
    auto bytes = writer.uint8Buffer();
    response.body.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    response.headers.emplace_back("kavo-change-sets",
                                  std::to_string(documents_.changeSetCount(fileId)));
    response.headers.emplace_back("kavo-duplicates",
                                  std::to_string(documents_.duplicateCount(fileId)));
    return response;
}

}  // namespace kavo::server
