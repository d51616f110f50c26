#pragma once

#include <optional>
#include <string>

#include "server/http/http_message.hpp"

namespace kavo::server {

class AccountStore;
class DocumentStore;
struct TestHooks;
struct User;

struct ApiOptions {
    // Name of the session cookie; the editor reads it from COOKIE_NAME.
    std::string cookieName = "_vantor_prod";
    // Admin token of the test hooks; no token means the hooks' routes do not exist.
    std::optional<std::string> adminToken;
    size_t maxTelemetryBytes = 1 << 20;
    size_t maxRangeCount = 1000;
    size_t maxRangeBytes = 8 << 20;
};

// The REST endpoints the editor calls to sign in and open and edit a file, and
// the telemetry sink. Unknown routes answer 404 and are logged by path only.
// Main thread only.
class ApiRouter {
public:
    ApiRouter(AccountStore& accounts, DocumentStore& documents, ApiOptions options,
              TestHooks* hooks);

    HttpResponse handle(const HttpRequest& request);

private:
    HttpResponse route(const HttpRequest& request);
    std::optional<User> sessionUser(const HttpRequest& request);

    HttpResponse signIn(const HttpRequest& request);
    HttpResponse signOut(const HttpRequest& request);
    HttpResponse me(const HttpRequest& request);
    HttpResponse createFile(const HttpRequest& request, int64_t projectId);
    HttpResponse folderFiles(const HttpRequest& request, int64_t projectId,
                             std::optional<int64_t> folderId);
    HttpResponse folders(const HttpRequest& request, int64_t projectId);
    HttpResponse recentFiles(const HttpRequest& request);
    HttpResponse getFile(const HttpRequest& request, int64_t fileId);
    HttpResponse fileDetails(const HttpRequest& request);
    HttpResponse changeHead(const HttpRequest& request, int64_t fileId);
    HttpResponse changeRange(const HttpRequest& request, int64_t fileId);
    HttpResponse telemetry(const HttpRequest& request);
    HttpResponse testHook(const HttpRequest& request);
    HttpResponse armedHooks(const HttpRequest& request);
    HttpResponse testState(const HttpRequest& request, int64_t fileId);
    bool isAdmin(const HttpRequest& request) const;

    AccountStore& accounts_;
    DocumentStore& documents_;
    ApiOptions options_;
    TestHooks* hooks_;
};

}  // namespace kavo::server
