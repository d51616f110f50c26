#include "server/app/kavo_server.hpp"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QWebSocket>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/accounts/account_store.hpp"
#include "server/accounts/credentials.hpp"
#include "server/collab/coop_server.hpp"
#include "server/collab/document_store.hpp"
#include "server/collab/test_hooks.hpp"
#include "server/http/api_router.hpp"
#include "server/http/http_server.hpp"
#include "server/store/database.hpp"

namespace kavo::server {

namespace {

int64_t wallSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

int64_t monotonicMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

}  // namespace

KavoServer::KavoServer(ServerOptions options) : options_(std::move(options)) {
    db_ = std::make_unique<Database>(options_.databasePath);
    accounts_ = std::make_unique<AccountStore>(*db_, wallSeconds);
    documents_ = std::make_unique<DocumentStore>(*db_, wallSeconds);
    if (!accounts_->hasUsers()) {
        std::string password = options_.seedPassword.value_or("");
        if (!options_.seedPassword) {
            password = randomPassword();
            generatedPassword_ = password;
        }
        accounts_->createUser(options_.seedUser, password, options_.passwordIterations);
    }
    if (options_.sessionForParent) {
        auto seeded = accounts_->userByName(options_.seedUser);
        if (!seeded) throw std::runtime_error("the seeded user does not exist");
        parentSession_ = accounts_->createSession(seeded->id);
    }
    if (options_.testHooks) {
        adminToken_ = randomToken();
        hooks_ = std::make_unique<TestHooks>();
        hooks_->restart = [this] { closeConnections(); };
    }
    ApiOptions api;
    api.cookieName = options_.cookieName;
    api.adminToken = adminToken_;
    router_ = std::make_unique<ApiRouter>(*accounts_, *documents_, api, hooks_.get());
    CoopOptions coop;
    coop.cookieName = options_.cookieName;
    coop.idleTimeoutMs = options_.idleTimeoutMs;
    coop.maxFrameBytes = options_.maxFrameBytes;
    coop_ = std::make_unique<CoopServer>(
        *accounts_, *documents_, coop, hooks_.get(),
        options_.monotonicClock ? options_.monotonicClock : monotonicMs);
    http_ = std::make_unique<HttpServer>(
        *router_, [this](std::unique_ptr<QWebSocket> socket) { coop_->accept(std::move(socket)); });
}

KavoServer::~KavoServer() {
    // Sockets first: they call into the stores.
    http_.reset();
    coop_.reset();
}

uint16_t KavoServer::listen() {
    port_ = http_->listen(QHostAddress::LocalHost, options_.port);
    if (port_ == 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
    return port_;
}

void KavoServer::closeConnections() {
    coop_->closeAll();
}

std::string KavoServer::readyLine() const {
    std::string base = "127.0.0.1:" + std::to_string(port_);
    nlohmann::json line = {{"event", "ready"},
                           {"port", port_},
                           {"http", "http://" + base},
                           {"coop", "ws://" + base},
                           {"database", options_.databasePath},
                           {"user", options_.seedUser},
                           {"cookieName", options_.cookieName}};
    if (generatedPassword_) line["password"] = *generatedPassword_;
    if (adminToken_) line["adminToken"] = *adminToken_;
    if (parentSession_) line["session"] = *parentSession_;
    return line.dump();
}

}  // namespace kavo::server
