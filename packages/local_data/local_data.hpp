#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::local_data {

/// Set (to any value) by test harnesses: stores then live in memory.
inline constexpr const char* kTestModeVariable = "KAVO_TEST_MODE";
/// Overrides the application-support directory (tests, portable installs).
inline constexpr const char* kDataDirectoryVariable = "KAVO_DATA_DIR";

/// A file-system failure of a store: the message names the record's path.
class LocalDataException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The part shared by the stores of one process or worker.
class LocalDataPlatform {
public:
    virtual ~LocalDataPlatform() = default;
};

/// A named-blob store for one context (for example one document's unsent
/// changes). Operations block; a store belongs to one thread. Names of
/// contexts and records must be plain file names (no "/", "\", NUL, "." or
/// ".."); others are refused with std::invalid_argument so that no name can
/// reach outside the context's folder.
class LocalData {
public:
    virtual ~LocalData() = default;

    virtual const std::string& contextName() const = 0;
    /// Prepares the store; true.
    virtual bool initialize() = 0;
    /// Replaces the record `name` with `bytes`; true.
    virtual bool save(std::string_view name, std::span<const std::uint8_t> bytes) = 0;
    /// The bytes of the record, absent when there is none.
    virtual std::optional<std::vector<std::uint8_t>> load(std::string_view name) = 0;
    /// Deletes the record when there is one; true.
    virtual bool deleteRecord(std::string_view name) = 0;
};

/// Whether the test-mode variable is set.
bool isTesting();

/// The application-support directory (looked up once per process), created
/// when missing. Throws LocalDataException when it cannot be created.
std::string dataDirectory();

/// An in-memory platform in test mode, else a file platform with no path yet.
std::shared_ptr<LocalDataPlatform> makeLocalDataPlatform(bool testing = isTesting());

/// The store of `contextName` on `platform`: in memory on the test-mode
/// platform, else on disk. The platform's kind decides, so a store always
/// matches the mode its platform was made for.
std::unique_ptr<LocalData> makeLocalData(std::shared_ptr<LocalDataPlatform> platform,
                                         std::string contextName);

/// Throws std::invalid_argument unless `name` is a plain file name.
void checkName(std::string_view name, std::string_view kind);

}  // namespace kavo::local_data
