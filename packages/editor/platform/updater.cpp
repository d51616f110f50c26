#include "editor/platform/updater.hpp"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

#include <sstream>
#include <vector>

#include "utilities/environment/configuration.hpp"
#include "utilities/environment/environment.hpp"

namespace kavo::editor {

namespace {

std::vector<long> versionParts(const std::string& version) {
    std::vector<long> parts;
    std::stringstream stream(version);
    std::string part;
    while (std::getline(stream, part, '.')) {
        try {
            parts.push_back(std::stol(part));
        } catch (...) {
            parts.push_back(0);
        }
    }
    return parts;
}

void fetchOverNetwork(const std::string& url,
                      std::function<void(std::optional<std::string>)> done) {
    static QNetworkAccessManager* network = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply* reply = network->get(QNetworkRequest(QUrl(QString::fromStdString(url))));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            done(std::nullopt);
            return;
        }
        done(reply->readAll().toStdString());
    });
}

}  // namespace

UpdaterNative::UpdaterNative(Options options) : options_(std::move(options)) {
    if (!options_.fetch) options_.fetch = fetchOverNetwork;
}

int UpdaterNative::compareVersions(const std::string& a, const std::string& b) {
    auto left = versionParts(a);
    auto right = versionParts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        long l = i < left.size() ? left[i] : 0;
        long r = i < right.size() ? right[i] : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

std::optional<std::string> UpdaterNative::latestVersionInFeed(const std::string& feed) {
    QXmlStreamReader reader(QByteArray::fromStdString(feed));
    std::optional<std::string> latest;
    auto consider = [&](const QString& text) {
        std::string version = text.trimmed().toStdString();
        if (version.empty()) return;
        if (!latest || compareVersions(version, *latest) > 0) latest = version;
    };
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name() == QLatin1String("enclosure")) {
            for (const auto& attribute : reader.attributes()) {
                if (attribute.name() == QLatin1String("version")) consider(attribute.value().toString());
            }
        } else if (reader.name() == QLatin1String("version")) {
            consider(reader.readElementText());
        }
    }
    if (reader.hasError()) return std::nullopt;
    return latest;
}

void UpdaterNative::checkUpdates(bool inBackground) {
    if (options_.environment == "development" || options_.feedUrl.empty()) return;
    options_.fetch(options_.feedUrl, [this, inBackground](std::optional<std::string> body) {
        auto latest = body ? latestVersionInFeed(*body) : std::nullopt;
        if (latest) latest_ = latest;
        if (inBackground || !options_.tell) return;
        if (!latest) {
            options_.tell("Could not check for updates.");
        } else if (compareVersions(*latest, options_.currentVersion) > 0) {
            options_.tell("Version " + *latest + " is available (you have " +
                          options_.currentVersion + "). Download it from " +
                          options_.downloadsUrl);
        } else {
            options_.tell("You have the latest version (" + options_.currentVersion + ").");
        }
    });
}

UpdaterNative& appUpdater() {
    static UpdaterNative updater(UpdaterNative::Options{
        .environment = utilities::getVariable("KAVO_ENVIRONMENT", "prod"),
        .feedUrl = utilities::getVariable("APPCAST_FEED_URL", ""),
        .currentVersion = std::string(utilities::kEditorVersion),
        .downloadsUrl = utilities::getVariable("WEBSITE_HOST", "") + "/downloads",
        .fetch = {},
        .tell = {}});
    return updater;
}

}  // namespace kavo::editor
