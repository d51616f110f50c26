#include "core/collab/int_settings.hpp"

#include <QSettings>

#include "utilities/logging/logger.hpp"

namespace kavo::core {

namespace {

class PlatformIntSettings : public IntSettings {
public:
    std::optional<int64_t> get(const std::string& name) override {
        QVariant value = settings_.value(QString::fromStdString(name));
        if (!value.isValid()) return std::nullopt;
        bool ok = false;
        qlonglong number = value.toLongLong(&ok);
        if (!ok) return std::nullopt;
        return number;
    }
    void set(const std::string& name, int64_t value) override {
        settings_.setValue(QString::fromStdString(name), static_cast<qlonglong>(value));
    }
    bool usable() const {
        return settings_.status() == QSettings::NoError && settings_.isWritable();
    }

private:
    QSettings settings_{"Kavo", "Kavo"};
};

}  // namespace

std::optional<int64_t> MemoryIntSettings::get(const std::string& name) {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<IntSettings> IntSettings::platform() {
    static std::shared_ptr<IntSettings> shared = []() -> std::shared_ptr<IntSettings> {
        auto settings = std::make_shared<PlatformIntSettings>();
        if (settings->usable()) return settings;
        utilities::Logger::get("Core").warning(
            "Settings store unavailable, using in-memory fallback");
        return std::make_shared<MemoryIntSettings>();
    }();
    return shared;
}

}  // namespace kavo::core
