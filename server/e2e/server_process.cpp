#include "server_process.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <stdexcept>

#include "core/change_set/change_set.hpp"
#include "kavo_native/binary/binary_reader.hpp"

#ifndef KAVO_SERVER_BINARY
#error "KAVO_SERVER_BINARY must name the kavo-server program"
#endif

namespace kavo::server::e2e {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

QByteArray HttpResult::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

ServerProcess::ServerProcess(std::string databasePath) : databasePath_(std::move(databasePath)) {}

ServerProcess::~ServerProcess() {
    if (running()) kill();
}

bool ServerProcess::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

void ServerProcess::start() {
    process_ = std::make_unique<QProcess>();
    process_->setProgram(KAVO_SERVER_BINARY);
    process_->setArguments({"--port", QString::number(port_), "--database",
                            QString::fromStdString(databasePath_), "--test-hooks",
                            "--password-iterations", "1000"});
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start();
    // The port may still be held briefly after a kill; try again for a while.
    QByteArray line;
    bool ready = waitUntil([&] {
        if (process_->canReadLine()) line = process_->readLine();
        return !line.isEmpty() || process_->state() == QProcess::NotRunning;
    });
    if (!ready || line.isEmpty()) throw std::runtime_error("kavo-server did not start");
    auto json = nlohmann::json::parse(line.toStdString());
    port_ = json["port"].get<uint16_t>();
    adminToken_ = json["adminToken"].get<std::string>();
    if (json.contains("password")) password_ = json["password"].get<std::string>();
}

void ServerProcess::kill() {
    process_->kill();
    process_->waitForFinished(5000);
}

HttpResult httpRequest(uint16_t port, const std::string& method, const std::string& path,
                       const QByteArray& body, const std::optional<std::string>& cookie,
                       const std::string& adminToken) {
    QNetworkAccessManager manager;
    QNetworkRequest request(
        QUrl(QString::fromStdString("http://127.0.0.1:" + std::to_string(port) + path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (cookie)
        request.setRawHeader("Cookie", QByteArray::fromStdString("_vantor_prod=" + *cookie));
    if (!adminToken.empty())
        request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + adminToken));
    QNetworkReply* reply =
        manager.sendCustomRequest(request, QByteArray::fromStdString(method), body);
    waitUntil([&] { return reply->isFinished(); });
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs()) result.headers.push_back(pair);
    reply->deleteLater();
    return result;
}

HttpResult ServerProcess::request(const std::string& method, const std::string& path,
                                  const QByteArray& body,
                                  const std::optional<std::string>& cookie) {
    return httpRequest(port_, method, path, body, cookie,
                       path.rfind("/_test/", 0) == 0 ? adminToken_ : std::string());
}

std::string ServerProcess::signIn() {
    nlohmann::json body = {{"username", "local"}, {"password", password_}};
    auto result = request("POST", "/signin", QByteArray::fromStdString(body.dump()));
    QByteArray cookie = result.header("Set-Cookie");
    if (result.status != 200 || !cookie.startsWith("_vantor_prod="))
        throw std::runtime_error("sign-in failed");
    return cookie.mid(13, cookie.indexOf(';') - 13).toStdString();
}

int64_t ServerProcess::createFile(const std::string& cookie) {
    auto me = nlohmann::json::parse(request("GET", "/api/me", {}, cookie).body.toStdString());
    int64_t project = me["teams"][0]["projects"][0]["projectId"];
    auto created = request("POST", "/api/projects/" + std::to_string(project) + "/files",
                           R"({"name":"E2E"})", cookie);
    if (created.status != 200) throw std::runtime_error("file creation failed");
    return nlohmann::json::parse(created.body.toStdString())["id"].get<int64_t>();
}

void ServerProcess::hook(const std::string& name, std::optional<int> count) {
    nlohmann::json body = {{"name", name}};
    if (count) body["count"] = *count;
    if (request("POST", "/_test/hook", QByteArray::fromStdString(body.dump())).status != 200) {
        throw std::runtime_error("hook " + name + " failed");
    }
}

std::vector<std::string> ServerProcess::armedHooks() {
    auto result = request("GET", "/_test/hooks");
    if (result.status != 200) throw std::runtime_error("hooks request failed");
    return nlohmann::json::parse(result.body.toStdString())["armed"]
        .get<std::vector<std::string>>();
}

std::shared_ptr<core::ChangeSet> ServerProcess::state(int64_t fileId, int64_t* duplicates) {
    auto result = request("GET", "/_test/files/" + std::to_string(fileId) + "/state");
    if (result.status != 200) throw std::runtime_error("state request failed");
    if (duplicates) *duplicates = result.header("kavo-duplicates").toLongLong();
    native::BinaryReader reader({reinterpret_cast<const uint8_t*>(result.body.constData()),
                                 static_cast<size_t>(result.body.size())});
    return core::ChangeSet::deserialize(reader);
}

}  // namespace kavo::server::e2e
