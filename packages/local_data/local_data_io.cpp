#include "local_data/local_data_io.hpp"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <stdexcept>

namespace kavo::local_data {

namespace {

QString toQString(const std::string& path) {
    return QString::fromStdString(path);
}

[[noreturn]] void fail(const std::string& what, const std::string& path, const QFileDevice& file) {
    throw LocalDataException(what + " " + path + ": " + file.errorString().toStdString());
}

}  // namespace

bool LocalDataIOPlatform::initialize() {
    path_ = dataDirectory();
    return true;
}

LocalDataIO::LocalDataIO(std::shared_ptr<LocalDataIOPlatform> platform, std::string contextName)
    : platform_(std::move(platform)), contextName_(std::move(contextName)) {
    if (!platform_) {
        throw std::invalid_argument("LocalDataIO needs a platform");
    }
    checkName(contextName_, "context");
}

bool LocalDataIO::initialize() {
    if (platform_->path().empty()) {
        throw std::logic_error(
            "The local data platform has no data directory; initialise it first");
    }
    std::string folder = platform_->path() + "/" + contextName_;
    if (!QDir().mkpath(toQString(folder))) {
        throw LocalDataException("Unable to create the local data folder " + folder);
    }
    folder_ = std::move(folder);
    return true;
}

std::string LocalDataIO::recordPath(std::string_view name) const {
    if (folder_.empty()) {
        throw std::logic_error("LocalDataIO '" + contextName_ + "' used before initialize()");
    }
    checkName(name, "record");
    return folder_ + "/" + std::string(name);
}

bool LocalDataIO::save(std::string_view name, std::span<const std::uint8_t> bytes) {
    const std::string path = recordPath(name);
    // QSaveFile writes a temporary file, syncs it and renames it over the record.
    QSaveFile file(toQString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        fail("Unable to write", path, file);
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (size > 0 && file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        file.cancelWriting();
        fail("Unable to write", path, file);
    }
    if (!file.commit()) {
        fail("Unable to write", path, file);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> LocalDataIO::load(std::string_view name) {
    const std::string path = recordPath(name);
    QFile file(toQString(path));
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fail("Unable to read", path, file);
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail("Unable to read", path, file);
    }
    return std::vector<std::uint8_t>(content.begin(), content.end());
}

bool LocalDataIO::deleteRecord(std::string_view name) {
    const std::string path = recordPath(name);
    QFile file(toQString(path));
    if (file.exists() && !file.remove()) {
        fail("Unable to delete", path, file);
    }
    return true;
}

}  // namespace kavo::local_data
