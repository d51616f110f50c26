#include "editor/kavo/kavo_settings.hpp"

#include <QSettings>
#include <QStringList>
#include <array>
#include <stdexcept>

namespace kavo::editor {

namespace {

constexpr std::array<std::string_view, 29> kSettingsLabelNames = {
    "timelineHoverPreview",
    "timelineSummaryRows",
    "stickyAllKeys",
    "showAllKeysRow",
    "browserView",
    "browserListSizePerc",
    "browserGridSizePerc",
    "sortValue",
    "sortOrder",
    "groupByType",
    "groupFavorites",
    "favoritesSortValue",
    "favoritesSortOrder",
    "editorLanguage",
    "selectedTeamId",
    "pauseNonScriptValidation",
    "textInputIndividualPaddingEdges",
    "completedOnboardingHalvane",
    "hasDismissedHelpPrompt",
    "hasDiscoveredHelpTool",
    "useHorizontalDragOnFields",
    "showTeamOverview",
    "vantorToken",
    "agentMode",
    "agentProvider",
    "agentChatMode",
    "skipExportRuntimeModal",
    "editorProperties",
    "fileSafeMode",
};
static_assert(kSettingsLabelNames.size() ==
              static_cast<std::size_t>(KavoSettingsLabel::fileSafeMode) + 1);

QString settingsQKey(const std::string& key) {
    return QString::fromStdString(key);
}

// A stable hash of a workspace's text (the same on every run and machine).
int64_t workspaceHash(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int64_t>(hash & 0x3FFFFFFFu);
}

}  // namespace

std::string_view labelName(KavoSettingsLabel label) {
    return kSettingsLabelNames.at(static_cast<std::size_t>(label));
}

std::string labelText(KavoSettingsLabel label) {
    return "KavoSettingsLabel." + std::string(labelName(label));
}

std::string settingKey(std::optional<int64_t> ownerId, std::optional<int64_t> fileId,
                       KavoSettingsLabel label) {
    std::string key = ownerId ? std::to_string(*ownerId) : std::string();
    key += ".";
    if (fileId) key += std::to_string(*fileId);
    key += ".";
    key += labelText(label);
    return key;
}

template <class T>
std::optional<T> DeviceSetting<T>::value() const {
    QVariant stored = store_.value(settingsQKey(key()));
    if (!stored.isValid()) return std::nullopt;
    bool ok = true;
    if constexpr (std::is_same_v<T, int64_t>) {
        int64_t v = stored.toLongLong(&ok);
        return ok ? std::optional<T>(v) : std::nullopt;
    } else if constexpr (std::is_same_v<T, double>) {
        double v = stored.toDouble(&ok);
        return ok ? std::optional<T>(v) : std::nullopt;
    } else if constexpr (std::is_same_v<T, bool>) {
        return stored.toBool();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return stored.toString().toStdString();
    } else {
        std::string text = stored.toString().toStdString();
        if (text.empty()) return std::nullopt;
        try {
            return core::Id::fromString(text);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
}

template <class T>
void DeviceSetting<T>::setValue(T value) {
    QString key = settingsQKey(this->key());
    if constexpr (std::is_same_v<T, int64_t>) {
        store_.setValue(key, static_cast<qlonglong>(value));
    } else if constexpr (std::is_same_v<T, double>) {
        store_.setValue(key, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        store_.setValue(key, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        store_.setValue(key, QString::fromStdString(value));
    } else {
        store_.setValue(key, QString::fromStdString(value.toString()));
    }
    notifier_.setValue(std::move(value));
}

template <class T>
void DeviceSetting<T>::clear() {
    store_.remove(settingsQKey(key()));
}

template class DeviceSetting<int64_t>;
template class DeviceSetting<double>;
template class DeviceSetting<bool>;
template class DeviceSetting<std::string>;
template class DeviceSetting<core::Id>;

const std::vector<std::string>& obsoleteSettingNames() {
    static const std::vector<std::string> names = {"assetPanelSize",    "previousArtboardId",
                                                   "editorMode",        "editingAnimation",
                                                   "animationPanelSize", "hierarchyPanelSize"};
    return names;
}

KavoSettings::KavoSettings() = default;
KavoSettings::~KavoSettings() = default;

KavoSettings& KavoSettings::instance() {
    static KavoSettings settings;
    return settings;
}

void KavoSettings::init() {
    init(nullptr);
}

void KavoSettings::init(std::unique_ptr<QSettings> store) {
    store_ = store ? std::move(store) : std::make_unique<QSettings>();
    removeKeysContaining(obsoleteSettingNames());
}

void KavoSettings::setOwnerProvider(std::function<std::optional<int64_t>()> provider) {
    ownerProvider_ = std::move(provider);
}

QSettings& KavoSettings::store() const {
    if (!store_) throw std::logic_error("KavoSettings used before init");
    return *store_;
}

KavoFileSettings KavoSettings::forFile(int64_t fileId) {
    return KavoFileSettings(*this, fileId);
}

DeviceSetting<bool>& KavoSettings::skipExportRuntimeModalForWorkspace(
    int64_t ownerId, const std::optional<std::string>& name,
    const std::optional<std::string>& username) {
    std::string text = std::to_string(ownerId) + "_" +
                       (name ? *name : username ? *username : std::to_string(ownerId));
    return getSetting<bool>(KavoSettingsLabel::skipExportRuntimeModal, workspaceHash(text));
}

void KavoSettings::removeKeysContaining(const std::vector<std::string>& needles) {
    // One snapshot for the whole sweep, as keys are only ever removed by it.
    const QStringList snapshot = store().allKeys();
    for (const auto& needle : needles) {
        QString fragment = QString::fromStdString(needle);
        for (const QString& key : snapshot) {
            if (key.contains(fragment)) store().remove(key);
        }
    }
}

void KavoSettings::clearAllSettings() {
    removeKeysContaining({".KavoSettingsLabel."});
}

void KavoSettings::clearSettings(const std::vector<KavoSettingsLabel>& labels) {
    std::vector<std::string> needles;
    for (auto label : labels) needles.push_back(labelText(label));
    removeKeysContaining(needles);
}

}  // namespace kavo::editor
