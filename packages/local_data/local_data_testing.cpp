#include "local_data/local_data_testing.hpp"

namespace kavo::local_data {

LocalDataTesting::LocalDataTesting(std::shared_ptr<LocalDataTestingPlatform> platform,
                                   std::string contextName)
    : platform_(std::move(platform)), contextName_(std::move(contextName)) {
    if (!platform_) {
        throw std::invalid_argument("LocalDataTesting needs a platform");
    }
    checkName(contextName_, "context");
}

std::string LocalDataTesting::recordKey(std::string_view name) const {
    checkName(name, "record");
    return contextName_ + "/" + std::string(name);
}

bool LocalDataTesting::save(std::string_view name, std::span<const std::uint8_t> bytes) {
    platform_->records[recordKey(name)] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    return true;
}

std::optional<std::vector<std::uint8_t>> LocalDataTesting::load(std::string_view name) {
    auto found = platform_->records.find(recordKey(name));
    if (found == platform_->records.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool LocalDataTesting::deleteRecord(std::string_view name) {
    platform_->records.erase(recordKey(name));
    return true;
}

}  // namespace kavo::local_data
