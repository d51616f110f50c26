#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kavo::server {

class AccountStore;
class ApiRouter;
class CoopServer;
class Database;
class DocumentStore;
class HttpServer;
struct TestHooks;

struct ServerOptions {
    std::string databasePath;
    // 0 picks a free port.
    uint16_t port = 0;
    bool testHooks = false;
    std::string cookieName = "_vantor_prod";
    std::string seedUser = "local";
    // The seeded user's password; generated (and reported once) when absent.
    std::optional<std::string> seedPassword;
    int passwordIterations = 600000;
    // Put a new session of the seeded user on the ready line, for the parent process that
    // reads it from a pipe (the editor that started this server).
    bool sessionForParent = false;
    int64_t idleTimeoutMs = 90'000;
    int64_t maxFrameBytes = 64LL << 20;
    // Monotonic milliseconds for idle time-outs; the steady clock when empty.
    std::function<int64_t()> monotonicClock;
};

// The local backend: one port on 127.0.0.1 serving the REST endpoints and the
// collaboration web sockets, over one SQLite database. Main thread only.
class KavoServer {
public:
    explicit KavoServer(ServerOptions options);
    ~KavoServer();

    // Binds 127.0.0.1 only; returns the port. Throws std::runtime_error when the port cannot be
    // bound.
    uint16_t listen();
    // Closes every collaboration connection without a goodbye, so clients reconnect.
    void closeConnections();

    // The one JSON line printed when the server is ready.
    std::string readyLine() const;

    const std::optional<std::string>& generatedPassword() const { return generatedPassword_; }
    const std::optional<std::string>& adminToken() const { return adminToken_; }
    uint16_t port() const { return port_; }
    CoopServer& coop() { return *coop_; }
    AccountStore& accounts() { return *accounts_; }
    DocumentStore& documents() { return *documents_; }
    // Null unless started with test hooks.
    TestHooks* hooks() { return hooks_.get(); }

private:
    ServerOptions options_;
    std::optional<std::string> generatedPassword_;
    std::optional<std::string> adminToken_;
    std::optional<std::string> parentSession_;
    uint16_t port_ = 0;
    std::unique_ptr<Database> db_;
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<DocumentStore> documents_;
    std::unique_ptr<TestHooks> hooks_;
    std::unique_ptr<ApiRouter> router_;
    std::unique_ptr<CoopServer> coop_;
    std::unique_ptr<HttpServer> http_;
};

}  // namespace kavo::server
