#include "local_data/local_data.hpp"

#include "local_data/local_data_io.hpp"
#include "local_data/local_data_testing.hpp"

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

namespace kavo::local_data {

namespace {

std::string lookUpDataDirectory() {
    QString path = qEnvironmentVariable(kDataDirectoryVariable);
    if (path.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty()) {
            throw LocalDataException("No application-support directory on this system");
        }
        path = base + QStringLiteral("/kavo");
    }
    return QDir::cleanPath(path).toStdString();
}

}  // namespace

bool isTesting() {
    return qEnvironmentVariableIsSet(kTestModeVariable);
}

std::string dataDirectory() {
    static const std::string path = lookUpDataDirectory();
    if (!QDir().mkpath(QString::fromStdString(path))) {
        throw LocalDataException("Unable to create the data directory " + path);
    }
    return path;
}

void checkName(std::string_view name, std::string_view kind) {
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
    if (!plain) {
        throw std::invalid_argument("Invalid " + std::string(kind) + " name '" + std::string(name) +
                                    "': must be a plain file name");
    }
}

std::shared_ptr<LocalDataPlatform> makeLocalDataPlatform(bool testing) {
    if (testing) {
        return std::make_shared<LocalDataTestingPlatform>();
    }
    return std::make_shared<LocalDataIOPlatform>();
}

std::unique_ptr<LocalData> makeLocalData(std::shared_ptr<LocalDataPlatform> platform,
                                         std::string contextName) {
    if (auto memory = std::dynamic_pointer_cast<LocalDataTestingPlatform>(platform)) {
        return std::make_unique<LocalDataTesting>(std::move(memory), std::move(contextName));
    }
    if (auto files = std::dynamic_pointer_cast<LocalDataIOPlatform>(platform)) {
        return std::make_unique<LocalDataIO>(std::move(files), std::move(contextName));
    }
    throw std::invalid_argument("makeLocalData needs a platform from makeLocalDataPlatform");
}

}  // namespace kavo::local_data
