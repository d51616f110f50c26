// The kavo-server program as a user starts it: options, ready line, logs, signals.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <nlohmann/json.hpp>

#include "server_process.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

#include <QNetworkRequest>
#include <QWebSocket>
#include <algorithm>

namespace kavo::server::e2e {
namespace {

class KavoServerProgramTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::ensureCoreApplication(); }

    // Starts the program; the ready line, or an empty object when it exits first.
    nlohmann::json start(QProcess& process, QStringList arguments,
                         QProcessEnvironment environment = {}) {
        if (environment.isEmpty()) environment = QProcessEnvironment::systemEnvironment();
        environment.remove("KAVO_SERVER_PASSWORD");
        process.setProcessEnvironment(environment);
        process.start(KAVO_SERVER_BINARY, arguments << "--password-iterations"
                                                    << "1000");
        QByteArray line;
        waitUntil([&] {
            if (process.canReadLine()) line = process.readLine();
            return !line.isEmpty() || process.state() == QProcess::NotRunning;
        });
        return line.isEmpty() ? nlohmann::json::object()
                              : nlohmann::json::parse(line.toStdString());
    }

    void stop(QProcess& process) {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    QString database() { return dir.filePath("kavo.sqlite"); }

    QTemporaryDir dir;
};

TEST_F(KavoServerProgramTest, ReadyLineCarriesPortsAndTheGeneratedPasswordOnlyOnce) {
    QProcess first;
    auto ready = start(first, {"--port", "0", "--database", database()});
    ASSERT_EQ(ready["event"], "ready");
    int port = ready["port"];
    EXPECT_GT(port, 0);
    EXPECT_EQ(ready["http"], "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(ready["coop"], "ws://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(ready["user"], "local");
    ASSERT_TRUE(ready.contains("password"));
    EXPECT_FALSE(ready.contains("adminToken"));
    stop(first);

    QProcess second;
    ready = start(second, {"--port", "0", "--database", database(), "--test-hooks"});
    EXPECT_FALSE(ready.contains("password"));
    EXPECT_TRUE(ready.contains("adminToken"));
    stop(second);
}

TEST_F(KavoServerProgramTest, SeedPasswordComesFromAFile) {
    QFile file(dir.filePath("password"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from-file\n");
    file.close();
    QProcess process;
    auto ready = start(
        process, {"--port", "0", "--database", database(), "--password-file", file.fileName()});
    EXPECT_FALSE(ready.contains("password"));
    stop(process);
    ServerProcess server(database().toStdString());
    server.start();
    auto result =
        server.request("POST", "/signin", R"({"username":"local","password":"from-file"})");
    EXPECT_EQ(result.status, 200);
}

TEST_F(KavoServerProgramTest, SessionForParentSignsTheSeededUserInOverThePipeOnly) {
    QProcess process;
    auto ready = start(process, {"--port", "0", "--database", database(), "--session-for-parent"});
    ASSERT_TRUE(ready.contains("session"));
    uint16_t port = ready["port"];
    ASSERT_EQ(ready["cookieName"], "_vantor_prod");
    auto me = httpRequest(port, "GET", "/api/me", {}, std::string(ready["session"]));
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(nlohmann::json::parse(me.body.toStdString())["username"], "local");
    stop(process);
    EXPECT_FALSE(process.readAllStandardError().contains(
        QByteArray::fromStdString(std::string(ready["session"]))));

    // Without a pipe to read it from, the server refuses before making a session.
    QProcess toFile;
    QString outFile = dir.filePath("ready.txt");
    toFile.setStandardOutputFile(outFile);
    toFile.start(KAVO_SERVER_BINARY,
                 {"--port", "0", "--database", database(), "--session-for-parent"});
    ASSERT_TRUE(toFile.waitForFinished(10000));
    EXPECT_EQ(toFile.exitCode(), 2);
    QFile written(outFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains("session"));
}

TEST_F(KavoServerProgramTest, BadOptionsExitWithAnError) {
    for (QStringList arguments : {QStringList{"--port", "70000"}, QStringList{"--port", "x"},
                                  QStringList{"--idle-timeout-ms", "5"},
                                  QStringList{"--password-file", "/nonexistent/file"}}) {
        QProcess process;
        auto ready = start(process, arguments << "--database" << database());
        EXPECT_TRUE(ready.empty()) << arguments.join(' ').toStdString();
        process.waitForFinished(5000);
        EXPECT_NE(process.exitCode(), 0) << arguments.join(' ').toStdString();
    }
}

TEST_F(KavoServerProgramTest, UnknownRoutesAnswer404AndAreLoggedByPathOnly) {
    QProcess process;
    auto ready = start(process, {"--port", "0", "--database", database()});
    uint16_t port = ready["port"];
    EXPECT_EQ(httpRequest(port, "GET", "/nope/deeper?token=secret-value").status, 404);
    EXPECT_EQ(httpRequest(port, "POST", "/_test/hook", R"({"name":"rejectNext"})").status, 404);
    stop(process);
    QByteArray log = process.readAllStandardError();
    EXPECT_TRUE(log.contains("404 GET /nope/deeper")) << log.toStdString();
    EXPECT_FALSE(log.contains("secret-value")) << log.toStdString();
}

TEST_F(KavoServerProgramTest, SigtermClosesConnectionsWithoutGoodbye) {
    QProcess process;
    auto ready = start(process, {"--port", "0", "--database", database()});
    nlohmann::json credentials = {{"username", "local"}, {"password", ready["password"]}};
    uint16_t port = ready["port"];
    auto signIn =
        httpRequest(port, "POST", "/signin", QByteArray::fromStdString(credentials.dump()));
    ASSERT_EQ(signIn.status, 200);
    QByteArray setCookie = signIn.header("Set-Cookie");
    std::string cookie = setCookie.mid(13, setCookie.indexOf(';') - 13).toStdString();
    auto me =
        nlohmann::json::parse(httpRequest(port, "GET", "/api/me", {}, cookie).body.toStdString());
    int64_t project = me["teams"][0]["projects"][0]["projectId"];
    auto created = httpRequest(port, "POST", "/api/projects/" + std::to_string(project) + "/files",
                               "{}", cookie);
    int64_t fileId = nlohmann::json::parse(created.body.toStdString())["id"];

    QWebSocket socket;
    std::vector<uint64_t> kinds;
    bool closed = false;
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [&](const QByteArray& frame) {
        kinds.push_back(static_cast<uint8_t>(frame.at(0)));
        if (kinds.size() == 1)
            socket.sendBinaryMessage(QByteArray("\x03\x00", 2));  // sync from nothing
    });
    QObject::connect(&socket, &QWebSocket::disconnected, [&] { closed = true; });
    QNetworkRequest request(QUrl(QString("ws://127.0.0.1:%1/v8/%2/0/ART").arg(port).arg(fileId)));
    request.setRawHeader("Cookie", QByteArray::fromStdString("_vantor_prod=" + cookie));
    socket.open(request);
    ASSERT_TRUE(waitUntil(
        [&] { return std::find(kinds.begin(), kinds.end(), 1u) != kinds.end(); }));  // ready

    stop(process);
    EXPECT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(std::find(kinds.begin(), kinds.end(), 2u), kinds.end()) << "goodbye on shutdown";
}

}  // namespace
}  // namespace kavo::server::e2e
