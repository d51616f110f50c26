#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kavo::editor {

// The platform key-value store as the drawing settings use it. A read of a
// missing key gives none; a store that cannot be used throws, and callers
// that must not fail catch it.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<bool> getBool(const std::string& key) = 0;
    virtual std::optional<double> getDouble(const std::string& key) = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setDouble(const std::string& key, double value) = 0;
};

// The per-user QSettings store of the application.
std::unique_ptr<KeyValueStore> makeQSettingsStore();

}  // namespace kavo::editor
