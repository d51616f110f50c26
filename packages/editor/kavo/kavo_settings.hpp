#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/store/id.hpp"
#include "utilities/observable/value_notifier.hpp"

class QSettings;

namespace kavo::editor {

// Every stored preference; the member name is the last part of the stored key.
enum class KavoSettingsLabel {
    timelineHoverPreview,
    timelineSummaryRows,
    stickyAllKeys,
    showAllKeysRow,
    browserView,
    browserListSizePerc,
    browserGridSizePerc,
    sortValue,
    sortOrder,
    groupByType,
    groupFavorites,
    favoritesSortValue,
    favoritesSortOrder,
    editorLanguage,
    selectedTeamId,
    pauseNonScriptValidation,
    textInputIndividualPaddingEdges,
    completedOnboardingHalvane,
    hasDismissedHelpPrompt,
    hasDiscoveredHelpTool,
    useHorizontalDragOnFields,
    showTeamOverview,
    vantorToken,
    agentMode,
    agentProvider,
    agentChatMode,
    skipExportRuntimeModal,
    editorProperties,
    fileSafeMode,
};

std::string_view labelName(KavoSettingsLabel label);
// "KavoSettingsLabel." and the member name.
std::string labelText(KavoSettingsLabel label);

// Owner id, ".", file id, ".", label text; empty parts when nobody is signed in or the
// setting is editor-wide.
std::string settingKey(std::optional<int64_t> ownerId, std::optional<int64_t> fileId,
                       KavoSettingsLabel label);

template <class T>
inline constexpr bool kIsSettingType =
    std::is_same_v<T, int64_t> || std::is_same_v<T, double> || std::is_same_v<T, bool> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, core::Id>;

class KavoSettingBase {
public:
    explicit KavoSettingBase(std::string key) : key_(std::move(key)) {}
    virtual ~KavoSettingBase() = default;
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

// One preference in the store: read on every call, notifier for views.
template <class T>
class DeviceSetting : public KavoSettingBase {
    static_assert(kIsSettingType<T>, "Invalid type for KavoSetting");

public:
    DeviceSetting(QSettings& store, std::string key) : KavoSettingBase(std::move(key)), store_(store) {}

    std::optional<T> value() const;
    // Stores, then tells the notifier.
    void setValue(T value);
    // Removes the key; the notifier keeps its value.
    void clear();
    void initNotifier() { notifier_.setValue(value()); }
    utilities::ValueNotifier<std::optional<T>>& notifier() { return notifier_; }

private:
    QSettings& store_;
    utilities::ValueNotifier<std::optional<T>> notifier_;
};

class KavoFileSettings;

// The editor's preferences on this machine, per signed-in user and optionally per file.
// Settings handed out are cached for the life of the store.
class KavoSettings {
public:
    KavoSettings();
    ~KavoSettings();
    KavoSettings(const KavoSettings&) = delete;
    KavoSettings& operator=(const KavoSettings&) = delete;

    static KavoSettings& instance();

    // Opens the store (the platform's, or the given one) and removes obsolete keys.
    void init();
    void init(std::unique_ptr<QSettings> store);
    bool ready() const { return store_ != nullptr; }
    // Who is signed in: the first part of every key requested from now on.
    void setOwnerProvider(std::function<std::optional<int64_t>()> provider);

    template <class T>
    DeviceSetting<T>& getSetting(KavoSettingsLabel label, std::optional<int64_t> fileId = {});

    KavoFileSettings forFile(int64_t fileId);
    DeviceSetting<bool>& skipExportRuntimeModalForWorkspace(int64_t ownerId,
                                                            const std::optional<std::string>& name,
                                                            const std::optional<std::string>& username);

    // Every preference of every user and file.
    void clearAllSettings();
    // The given labels' values of every user and file.
    void clearSettings(const std::vector<KavoSettingsLabel>& labels);

    std::size_t cachedCount() const { return cache_.size(); }
    QSettings& store() const;

    // Editor-wide getters.
    DeviceSetting<bool>& timelineHoverPreview() { return getSetting<bool>(KavoSettingsLabel::timelineHoverPreview); }
    DeviceSetting<bool>& timelineSummaryRows() { return getSetting<bool>(KavoSettingsLabel::timelineSummaryRows); }
    DeviceSetting<bool>& stickyAllKeys() { return getSetting<bool>(KavoSettingsLabel::stickyAllKeys); }
    DeviceSetting<bool>& showAllKeysRow() { return getSetting<bool>(KavoSettingsLabel::showAllKeysRow); }
    DeviceSetting<std::string>& browserView() { return getSetting<std::string>(KavoSettingsLabel::browserView); }
    DeviceSetting<double>& browserListSizePerc() { return getSetting<double>(KavoSettingsLabel::browserListSizePerc); }
    DeviceSetting<double>& browserGridSizePerc() { return getSetting<double>(KavoSettingsLabel::browserGridSizePerc); }
    DeviceSetting<std::string>& sortValue() { return getSetting<std::string>(KavoSettingsLabel::sortValue); }
    DeviceSetting<std::string>& sortOrder() { return getSetting<std::string>(KavoSettingsLabel::sortOrder); }
    DeviceSetting<bool>& groupByType() { return getSetting<bool>(KavoSettingsLabel::groupByType); }
    DeviceSetting<bool>& groupFavorites() { return getSetting<bool>(KavoSettingsLabel::groupFavorites); }
    DeviceSetting<std::string>& favoritesSortValue() { return getSetting<std::string>(KavoSettingsLabel::favoritesSortValue); }
    DeviceSetting<std::string>& favoritesSortOrder() { return getSetting<std::string>(KavoSettingsLabel::favoritesSortOrder); }
    DeviceSetting<std::string>& editorLanguage() { return getSetting<std::string>(KavoSettingsLabel::editorLanguage); }
    DeviceSetting<int64_t>& selectedTeamId() { return getSetting<int64_t>(KavoSettingsLabel::selectedTeamId); }
    DeviceSetting<bool>& pauseNonScriptValidation() { return getSetting<bool>(KavoSettingsLabel::pauseNonScriptValidation); }
    DeviceSetting<bool>& textInputIndividualPaddingEdges() { return getSetting<bool>(KavoSettingsLabel::textInputIndividualPaddingEdges); }
    DeviceSetting<bool>& completedOnboarding() { return getSetting<bool>(KavoSettingsLabel::completedOnboardingHalvane); }
    DeviceSetting<bool>& hasDismissedHelpPrompt() { return getSetting<bool>(KavoSettingsLabel::hasDismissedHelpPrompt); }
    DeviceSetting<bool>& hasDiscoveredHelpTool() { return getSetting<bool>(KavoSettingsLabel::hasDiscoveredHelpTool); }
    DeviceSetting<bool>& useHorizontalDragOnFields() { return getSetting<bool>(KavoSettingsLabel::useHorizontalDragOnFields); }
    DeviceSetting<bool>& showTeamOverview() { return getSetting<bool>(KavoSettingsLabel::showTeamOverview); }
    DeviceSetting<std::string>& vantorToken() { return getSetting<std::string>(KavoSettingsLabel::vantorToken); }

private:
    void removeKeysContaining(const std::vector<std::string>& needles);

    std::unique_ptr<QSettings> store_;
    std::function<std::optional<int64_t>()> ownerProvider_;
    std::map<std::string, std::unique_ptr<KavoSettingBase>> cache_;
};

// Per-file preferences of one file.
class KavoFileSettings {
public:
    KavoFileSettings(KavoSettings& settings, int64_t fileId) : settings_(settings), fileId_(fileId) {}
    int64_t fileId() const { return fileId_; }
    template <class T>
    DeviceSetting<T>& getSetting(KavoSettingsLabel label) {
        return settings_.getSetting<T>(label, fileId_);
    }
    DeviceSetting<std::string>& editorProperties() { return getSetting<std::string>(KavoSettingsLabel::editorProperties); }
    DeviceSetting<bool>& fileSafeMode() { return getSetting<bool>(KavoSettingsLabel::fileSafeMode); }

private:
    KavoSettings& settings_;
    int64_t fileId_;
};

// The obsolete key fragments removed at start-up, in removal order.
const std::vector<std::string>& obsoleteSettingNames();

template <class T>
DeviceSetting<T>& KavoSettings::getSetting(KavoSettingsLabel label, std::optional<int64_t> fileId) {
    std::optional<int64_t> owner = ownerProvider_ ? ownerProvider_() : std::nullopt;
    std::string key = settingKey(owner, fileId, label);
    if (auto found = cache_.find(key); found != cache_.end()) {
        auto* typed = dynamic_cast<DeviceSetting<T>*>(found->second.get());
        if (typed == nullptr) throw std::invalid_argument(key + " not configured on KavoSettings");
        return *typed;
    }
    auto setting = std::make_unique<DeviceSetting<T>>(store(), key);
    DeviceSetting<T>& ref = *setting;
    cache_.emplace(key, std::move(setting));
    ref.initNotifier();
    return ref;
}

extern template class DeviceSetting<int64_t>;
extern template class DeviceSetting<double>;
extern template class DeviceSetting<bool>;
extern template class DeviceSetting<std::string>;
extern template class DeviceSetting<core::Id>;

}  // namespace kavo::editor
