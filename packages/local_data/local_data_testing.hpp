#pragma once

#include "local_data/local_data.hpp"

#include <unordered_map>

namespace kavo::local_data {

/// The records of every in-memory store, keyed "<context name>/<record name>".
class LocalDataTestingPlatform : public LocalDataPlatform {
public:
    std::unordered_map<std::string, std::vector<std::uint8_t>> records;
};

/// A store in memory, for tests; it keeps copies of the saved bytes.
class LocalDataTesting : public LocalData {
public:
    LocalDataTesting(std::shared_ptr<LocalDataTestingPlatform> platform, std::string contextName);

    const std::string& contextName() const override { return contextName_; }
    bool initialize() override { return true; }
    bool save(std::string_view name, std::span<const std::uint8_t> bytes) override;
    std::optional<std::vector<std::uint8_t>> load(std::string_view name) override;
    bool deleteRecord(std::string_view name) override;

private:
    std::string recordKey(std::string_view name) const;

    std::shared_ptr<LocalDataTestingPlatform> platform_;
    std::string contextName_;
};

}  // namespace kavo::local_data
