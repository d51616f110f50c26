#pragma once

#include <QByteArray>
#include <QProcess>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kavo::core {
class ChangeSet;
}

namespace kavo::server::e2e {

// Runs the event loop until `done` or the time-out; true when done.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

struct HttpResult {
    int status = 0;
    QByteArray body;
    QByteArray header(const QByteArray& name) const;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

// One request to 127.0.0.1:port; the admin token goes to the test-hook routes.
HttpResult httpRequest(uint16_t port, const std::string& method, const std::string& path,
                       const QByteArray& body = {},
                       const std::optional<std::string>& cookie = std::nullopt,
                       const std::string& adminToken = {});

// A kavo-server child process with test hooks on 127.0.0.1, its database in a
// directory of the caller. kill() is SIGKILL; start() again reuses the port.
class ServerProcess {
public:
    explicit ServerProcess(std::string databasePath);
    ~ServerProcess();

    void start();
    void kill();
    bool running() const;

    uint16_t port() const { return port_; }
    std::string coopHost() const { return "ws://127.0.0.1:" + std::to_string(port_); }
    const std::string& password() const { return password_; }

    HttpResult request(const std::string& method, const std::string& path,
                       const QByteArray& body = {},
                       const std::optional<std::string>& cookie = std::nullopt);
    // Signs the seeded user in; the session cookie's value.
    std::string signIn();
    // A new file in the user's project; its id.
    int64_t createFile(const std::string& cookie);
    void hook(const std::string& name, std::optional<int> count = std::nullopt);
    // Faults armed and not yet fired.
    std::vector<std::string> armedHooks();
    // The file's full state and how many stored sets were applied twice.
    std::shared_ptr<core::ChangeSet> state(int64_t fileId, int64_t* duplicates = nullptr);

private:
    std::string databasePath_;
    std::unique_ptr<QProcess> process_;
    uint16_t port_ = 0;
    std::string password_;
    std::string adminToken_;
};

}  // namespace kavo::server::e2e
