// kavo-server: the local backend on 127.0.0.1. Prints one JSON line when ready.
#include <sys/stat.h>
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "server/app/kavo_server.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    char byte = 1;
    // Nothing else is safe inside a signal handler.
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

QString defaultDatabasePath() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    return base + "/kavo/server/kavo-server.sqlite";
}

std::optional<std::string> readPasswordFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray text = file.readAll();
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
    return text.toStdString();
}

// The session handed to the parent must never land in a file or a terminal.
bool stdoutIsPipe() {
    struct stat info {};
    return ::fstat(STDOUT_FILENO, &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kavo-server");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The local Kavo backend: REST endpoints and the collaboration server.");
    parser.addHelpOption();
    QCommandLineOption port("port", "Port on 127.0.0.1; 0 picks a free one.", "port", "7340");
    QCommandLineOption database("database", "SQLite database file.", "path", defaultDatabasePath());
    QCommandLineOption user("user", "Name of the user seeded on first start.", "name", "local");
    QCommandLineOption passwordFile(
        "password-file",
        "File holding the seeded user's password (else KAVO_SERVER_PASSWORD, "
        "else a generated one printed once).",
        "path");
    QCommandLineOption testHooks("test-hooks",
                                 "Enable fault injection for tests (prints an admin token).");
    QCommandLineOption cookieName(
        "cookie-name", "Name of the session cookie (default: COOKIE_NAME or _vantor_prod).",
        "name");
    QCommandLineOption idleTimeout(
        "idle-timeout-ms", "Close collaboration connections idle this long.", "ms", "90000");
    QCommandLineOption kdfIterations(
        "password-iterations", "PBKDF2 iterations of new password hashes.", "count", "600000");
    QCommandLineOption sessionForParent(
        "session-for-parent",
        "Put a new session of the seeded user on the ready line; only when stdout is a pipe "
        "(the program that started this server reads it).");
    parser.addOptions({port, database, user, passwordFile, testHooks, cookieName, idleTimeout,
                       kdfIterations, sessionForParent});
    parser.process(app);

    kavo::server::ServerOptions options;
    bool ok = false;
    uint portValue = parser.value(port).toUInt(&ok);
    if (!ok || portValue > 65535) {
        std::cerr << "kavo-server: --port must be 0 to 65535\n";
        return 2;
    }
    options.port = static_cast<uint16_t>(portValue);
    options.databasePath = parser.value(database).toStdString();
    options.seedUser = parser.value(user).toStdString();
    options.testHooks = parser.isSet(testHooks);
    options.sessionForParent = parser.isSet(sessionForParent);
    if (options.sessionForParent && !stdoutIsPipe()) {
        std::cerr << "kavo-server: --session-for-parent needs stdout to be a pipe\n";
        return 2;
    }
    options.idleTimeoutMs = parser.value(idleTimeout).toLongLong(&ok);
    if (!ok || options.idleTimeoutMs < 100) {
        std::cerr << "kavo-server: --idle-timeout-ms must be at least 100\n";
        return 2;
    }
    options.passwordIterations = parser.value(kdfIterations).toInt(&ok);
    if (!ok || options.passwordIterations < 1) {
        std::cerr << "kavo-server: --password-iterations must be positive\n";
        return 2;
    }
    if (parser.isSet(cookieName)) {
        options.cookieName = parser.value(cookieName).toStdString();
    } else if (qEnvironmentVariableIsSet("COOKIE_NAME")) {
        options.cookieName = qEnvironmentVariable("COOKIE_NAME").toStdString();
    }
    if (parser.isSet(passwordFile)) {
        options.seedPassword = readPasswordFile(parser.value(passwordFile));
        if (!options.seedPassword) {
            std::cerr << "kavo-server: cannot read the password file\n";
            return 2;
        }
    } else if (qEnvironmentVariableIsSet("KAVO_SERVER_PASSWORD")) {
        options.seedPassword = qEnvironmentVariable("KAVO_SERVER_PASSWORD").toStdString();
    }

    // Log records go to stderr; stdout carries only the ready line.
    kavo::utilities::LogDispatch::addListener([](const kavo::utilities::LogRecord& record) {
        std::cerr << "[" << record.level.name << "] " << record.loggerName << ": "
                  << record.message;
        if (record.error) std::cerr << " (" << record.error->description << ")";
        std::cerr << std::endl;
    });

    QDir().mkpath(QFileInfo(QString::fromStdString(options.databasePath)).absolutePath());

    std::unique_ptr<kavo::server::KavoServer> server;
    try {
        server = std::make_unique<kavo::server::KavoServer>(options);
        server->listen();
    } catch (const std::exception& e) {
        std::cerr << "kavo-server: " << e.what() << "\n";
        return 1;
    }

    if (::pipe(signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        // No goodbye on shutdown: clients just reconnect to the next server.
        server->closeConnections();
        QCoreApplication::quit();
    });

    std::cout << server->readyLine() << std::endl;
    int rc = QCoreApplication::exec();
    server.reset();
    return rc;
}
