#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace kavo::core {

// Integer settings of the installation (the collaboration "clientId" lives
// here, one value for every document). UI thread only.
class IntSettings {
public:
    virtual ~IntSettings() = default;
    virtual std::optional<int64_t> get(const std::string& name) = 0;
    virtual void set(const std::string& name, int64_t value) = 0;

    // The platform key-value store, or memory for the rest of the run when it is unavailable.
    static std::shared_ptr<IntSettings> platform();
};

// Settings that last as long as the object.
class MemoryIntSettings : public IntSettings {
public:
    std::optional<int64_t> get(const std::string& name) override;
    void set(const std::string& name, int64_t value) override { values_[name] = value; }

private:
    std::unordered_map<std::string, int64_t> values_;
};

}  // namespace kavo::core
