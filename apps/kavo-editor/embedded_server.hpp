#pragma once

#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>

class QProcess;

namespace kavo::editor {

// What the started server told its parent on the ready line.
struct EmbeddedServerInfo {
    std::string http;
    std::string coop;
    std::string cookieName;
    // A session of the seeded user; kept in memory only, never logged.
    std::string session;
};

// The local backend the editor starts when no WEB_HOST is configured: kavo-server on a free
// loopback port, its database under the editor's data directory. Stopped with the editor
// (and by the kernel if the editor dies first).
class EmbeddedServer {
public:
    EmbeddedServer();
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Starts the program and waits for its ready line; nothing on failure (the reason is
    // in error()).
    std::optional<EmbeddedServerInfo> start(const std::string& program,
                                            const std::string& databasePath);
    void stop();
    bool running() const;
    qint64 processId() const;
    const std::string& error() const { return error_; }

    // The program: KAVO_SERVER_BINARY, else kavo-server beside the editor, else the build's.
    static std::string locateProgram();

    // Sets WEB_HOST, TELEMETRY_HOST, COOP_HOST and COOKIE_NAME for everything that reads
    // them later (they are cached on first read).
    static void exportHosts(const EmbeddedServerInfo& info);

private:
    std::unique_ptr<QProcess> process_;
    std::string error_;
};

// Parses the ready line; nothing when it is not one or lacks the session.
std::optional<EmbeddedServerInfo> parseReadyLine(const std::string& line);

}  // namespace kavo::editor
