#pragma once

#include "local_data/local_data.hpp"

namespace kavo::local_data {

/// Holds the data directory, empty until initialised.
class LocalDataIOPlatform : public LocalDataPlatform {
public:
    explicit LocalDataIOPlatform(std::string path = {}) : path_(std::move(path)) {}

    /// Takes the application-support directory as the data directory; true.
    bool initialize();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// Records as files in "<data directory>/<context name>/<record name>", each
/// holding exactly the saved bytes. A save goes to a temporary file that is
/// flushed to disk and then renamed over the record, so a crash never leaves a
/// torn record. File-system failures throw LocalDataException.
class LocalDataIO : public LocalData {
public:
    LocalDataIO(std::shared_ptr<LocalDataIOPlatform> platform, std::string contextName);

    const std::string& contextName() const override { return contextName_; }
    /// Makes the context folder with its parents. The platform must have its
    /// path: an empty one would put the folder at the file-system root.
    bool initialize() override;
    bool save(std::string_view name, std::span<const std::uint8_t> bytes) override;
    std::optional<std::vector<std::uint8_t>> load(std::string_view name) override;
    bool deleteRecord(std::string_view name) override;

private:
    std::string recordPath(std::string_view name) const;

    std::shared_ptr<LocalDataIOPlatform> platform_;
    std::string contextName_;
    std::string folder_;  // empty until initialize()
};

}  // namespace kavo::local_data
