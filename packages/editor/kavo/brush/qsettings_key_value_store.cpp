#include <QSettings>
#include <QString>

#include "editor/kavo/brush/key_value_store.hpp"

namespace kavo::editor {

namespace {

class QSettingsKeyValueStore final : public KeyValueStore {
public:
    std::optional<bool> getBool(const std::string& key) override {
        const QVariant value = settings_.value(QString::fromStdString(key));
        if (!value.isValid()) return std::nullopt;
        return value.toBool();
    }
    std::optional<double> getDouble(const std::string& key) override {
        const QVariant value = settings_.value(QString::fromStdString(key));
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!value.isValid() || !ok) return std::nullopt;
        return number;
    }
    void setBool(const std::string& key, bool value) override {
        settings_.setValue(QString::fromStdString(key), value);
    }
    void setDouble(const std::string& key, double value) override {
        settings_.setValue(QString::fromStdString(key), value);
    }

private:
    QSettings settings_;
};

}  // namespace

std::unique_ptr<KeyValueStore> makeQSettingsStore() { return std::make_unique<QSettingsKeyValueStore>(); }

}  // namespace kavo::editor
