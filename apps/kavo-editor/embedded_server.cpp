#include "embedded_server.hpp"

#include <sys/prctl.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace kavo::editor {

namespace {

std::string readyText(const nlohmann::json& line, const char* name) {
    return line.contains(name) && line[name].is_string() ? line[name].get<std::string>() : "";
}

}  // namespace

std::optional<EmbeddedServerInfo> parseReadyLine(const std::string& line) {
    auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object() || json.value("event", "") != "ready") return std::nullopt;
    EmbeddedServerInfo info{readyText(json, "http"), readyText(json, "coop"),
                            readyText(json, "cookieName"), readyText(json, "session")};
    if (info.http.empty() || info.session.empty() || info.cookieName.empty()) return std::nullopt;
    return info;
}

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer() {
    stop();
}

std::string EmbeddedServer::locateProgram() {
    QByteArray configured = qgetenv("KAVO_SERVER_BINARY");
    if (!configured.isEmpty()) return configured.toStdString();
    QString beside = QCoreApplication::applicationDirPath() + "/kavo-server";
    if (QFileInfo(beside).isExecutable()) return beside.toStdString();
    return KAVO_SERVER_BUILD_PATH;
}

std::optional<EmbeddedServerInfo> EmbeddedServer::start(const std::string& program,
                                                        const std::string& databasePath) {
    QDir().mkpath(QFileInfo(QString::fromStdString(databasePath)).absolutePath());
    process_ = std::make_unique<QProcess>();
    // The server's logs go on to our stderr; stdout carries only the ready line.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_->start(QString::fromStdString(program),
                    {"--port", "0", "--database", QString::fromStdString(databasePath),
                     "--session-for-parent"});
    if (!process_->waitForStarted(10000)) {
        error_ = "cannot start " + program + ": " + process_->errorString().toStdString();
        process_.reset();
        return std::nullopt;
    }
    QElapsedTimer waited;
    waited.start();
    while (!process_->canReadLine()) {
        if (process_->state() == QProcess::NotRunning || waited.elapsed() > 60000) {
            error_ = "the local server did not start (exit code " +
                     std::to_string(process_->exitCode()) + ")";
            stop();
            return std::nullopt;
        }
        process_->waitForReadyRead(200);
    }
    auto info = parseReadyLine(process_->readLine().trimmed().toStdString());
    if (!info) {
        error_ = "the local server's ready line is not usable";
        stop();
        return std::nullopt;
    }
    return info;
}

bool EmbeddedServer::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

qint64 EmbeddedServer::processId() const {
    return process_ ? process_->processId() : 0;
}

void EmbeddedServer::stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

void EmbeddedServer::exportHosts(const EmbeddedServerInfo& info) {
    qputenv("WEB_HOST", QByteArray::fromStdString(info.http));
    qputenv("TELEMETRY_HOST", QByteArray::fromStdString(info.http));
    qputenv("COOP_HOST", QByteArray::fromStdString(info.coop));
    qputenv("COOKIE_NAME", QByteArray::fromStdString(info.cookieName));
}

}  // namespace kavo::editor
