// The settings store: keys per user and file, typed values, the cache, and bulk removals.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>

#include "editor/kavo/editor_constants.hpp"
#include "editor/kavo/kavo_settings.hpp"

namespace kavo::editor {
namespace {

class KavoSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open() {
        settings = std::make_unique<KavoSettings>();
        settings->init(std::make_unique<QSettings>(path(), QSettings::IniFormat));
        settings->setOwnerProvider([this] { return owner; });
    }
    QString path() const { return dir.filePath("settings.ini"); }
    QStringList storedKeys() const {
        auto keys = settings->store().allKeys();
        keys.sort();
        return keys;
    }

    QTemporaryDir dir;
    std::optional<int64_t> owner = 1234;
    std::unique_ptr<KavoSettings> settings;
};

TEST_F(KavoSettingsTest, KeysJoinOwnerFileAndLabel) {
    struct Case {
        std::optional<int64_t> owner;
        std::optional<int64_t> file;
        KavoSettingsLabel label;
        const char* key;
    };
    for (const auto& c : std::vector<Case>{
             {1234, std::nullopt, KavoSettingsLabel::sortOrder, "1234..KavoSettingsLabel.sortOrder"},
             {1234, 987, KavoSettingsLabel::fileSafeMode, "1234.987.KavoSettingsLabel.fileSafeMode"},
             {std::nullopt, std::nullopt, KavoSettingsLabel::sortOrder, "..KavoSettingsLabel.sortOrder"},
             {std::nullopt, 5, KavoSettingsLabel::editorProperties, ".5.KavoSettingsLabel.editorProperties"},
             {7, std::nullopt, KavoSettingsLabel::completedOnboardingHalvane,
              "7..KavoSettingsLabel.completedOnboardingHalvane"}}) {
        EXPECT_EQ(settingKey(c.owner, c.file, c.label), c.key);
        owner = c.owner;
        if (c.file) {
            EXPECT_EQ(settings->getSetting<std::string>(c.label, c.file).key(), c.key);
        } else {
            EXPECT_EQ(settings->getSetting<bool>(c.label).key(), c.key);
        }
    }
}

TEST_F(KavoSettingsTest, ValuesOfEveryTypeSurviveAReopen) {
    settings->sortOrder().setValue("Ascending");
    settings->selectedTeamId().setValue(42);
    settings->browserGridSizePerc().setValue(0.25);
    settings->stickyAllKeys().setValue(false);
    settings->getSetting<core::Id>(KavoSettingsLabel::editorProperties).setValue(core::Id(3, 17));
    settings->forFile(987).fileSafeMode().setValue(true);
    settings->store().sync();
    open();
    EXPECT_EQ(settings->sortOrder().value(), "Ascending");
    EXPECT_EQ(settings->selectedTeamId().value(), 42);
    EXPECT_DOUBLE_EQ(*settings->browserGridSizePerc().value(), 0.25);
    EXPECT_EQ(settings->stickyAllKeys().value(), false);
    EXPECT_EQ(settings->getSetting<core::Id>(KavoSettingsLabel::editorProperties).value(),
              core::Id(3, 17));
    EXPECT_EQ(settings->forFile(987).fileSafeMode().value(), true);
    // Absent keys have no value; the readers bring their defaults.
    EXPECT_FALSE(settings->timelineHoverPreview().value());
    EXPECT_FALSE(settings->forFile(988).fileSafeMode().value());
}

TEST_F(KavoSettingsTest, CachedPerKeyAndNotifiedOnChange) {
    auto& first = settings->sortValue();
    EXPECT_EQ(&first, &settings->sortValue());
    EXPECT_EQ(settings->cachedCount(), 1u);
    int notified = 0;
    auto subscription = first.notifier().listen([&] { ++notified; });
    first.setValue("Alphabetical");
    first.setValue("Alphabetical");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(first.notifier().value(), "Alphabetical");
    // clear() removes the stored value only.
    first.clear();
    EXPECT_FALSE(first.value());
    EXPECT_EQ(first.notifier().value(), "Alphabetical");

    // Another user gets another object; the earlier one keeps its key.
    owner = 99;
    auto& other = settings->sortValue();
    EXPECT_NE(&other, &first);
    EXPECT_EQ(other.key(), "99..KavoSettingsLabel.sortValue");
    EXPECT_EQ(first.key(), "1234..KavoSettingsLabel.sortValue");
    // The same key asked for as another type is refused.
    EXPECT_THROW(settings->getSetting<int64_t>(KavoSettingsLabel::sortValue), std::invalid_argument);
}

TEST_F(KavoSettingsTest, ABadStoredIdReadsAsNoValue) {
    settings->store().setValue("1234..KavoSettingsLabel.editorProperties", "not-an-id-x");
    EXPECT_FALSE(settings->getSetting<core::Id>(KavoSettingsLabel::editorProperties).value());
}

TEST_F(KavoSettingsTest, BulkRemovals) {
    auto seed = [&] {
        QSettings& store = settings->store();
        store.setValue("1234..KavoSettingsLabel.sortOrder", "Ascending");
        store.setValue("99..KavoSettingsLabel.sortOrder", "Descending");
        store.setValue("1234.5.KavoSettingsLabel.editorProperties", "{}");
        store.setValue("99.6.KavoSettingsLabel.editorProperties", "{}");
        store.setValue("1234.5.KavoSettingsLabel.fileSafeMode", true);
        store.setValue("1234..KavoSettingsLabel.favoritesSortOrder", "Ascending");
        store.setValue("unrelated", 1);
    };
    struct Case {
        const char* name;
        std::function<void()> clear;
        QStringList left;
    };
    std::vector<Case> cases = {
        {"editor properties of every user and file",
         [&] { settings->clearSettings({KavoSettingsLabel::editorProperties}); },
         {"1234..KavoSettingsLabel.favoritesSortOrder", "1234..KavoSettingsLabel.sortOrder",
          "1234.5.KavoSettingsLabel.fileSafeMode", "99..KavoSettingsLabel.sortOrder", "unrelated"}},
        // "sortOrder" must not take "favoritesSortOrder" with it.
        {"two labels",
         [&] { settings->clearSettings({KavoSettingsLabel::sortOrder, KavoSettingsLabel::fileSafeMode}); },
         {"1234..KavoSettingsLabel.favoritesSortOrder", "1234.5.KavoSettingsLabel.editorProperties",
          "99.6.KavoSettingsLabel.editorProperties", "unrelated"}},
        {"all", [&] { settings->clearAllSettings(); }, {"unrelated"}},
    };
    for (const auto& c : cases) {
        settings->store().clear();
        seed();
        c.clear();
        EXPECT_EQ(storedKeys(), c.left) << c.name;
    }
}

TEST_F(KavoSettingsTest, ObsoleteKeysGoAtStartUp) {
    {
        QSettings store(path(), QSettings::IniFormat);
        store.setValue("1234..assetPanelSize", 200);
        store.setValue("5.editorModeX", 1);
        store.setValue("hierarchyPanelSize.more", 1);
        store.setValue("1234..KavoSettingsLabel.sortOrder", "Ascending");
    }
    open();
    EXPECT_EQ(storedKeys(), QStringList{"1234..KavoSettingsLabel.sortOrder"});
}

TEST_F(KavoSettingsTest, WorkspaceKeyHashesOwnerAndNameIntoTheFilePart) {
    auto& named = settings->skipExportRuntimeModalForWorkspace(7, "Studio", "studio-user");
    auto& again = settings->skipExportRuntimeModalForWorkspace(7, "Studio", "other");
    auto& byUser = settings->skipExportRuntimeModalForWorkspace(7, std::nullopt, "studio-user");
    auto& byOwner = settings->skipExportRuntimeModalForWorkspace(7, std::nullopt, std::nullopt);
    EXPECT_EQ(&named, &again);
    EXPECT_NE(named.key(), byUser.key());
    EXPECT_NE(byUser.key(), byOwner.key());
    EXPECT_TRUE(named.key().starts_with("1234."));
    EXPECT_TRUE(named.key().ends_with(".KavoSettingsLabel.skipExportRuntimeModal"));
    // Stable across runs: the stored value is found by a new store.
    named.setValue(true);
    settings->store().sync();
    open();
    EXPECT_EQ(settings->skipExportRuntimeModalForWorkspace(7, "Studio", std::nullopt).value(), true);
}

TEST_F(KavoSettingsTest, UsedBeforeInitIsAnError) {
    KavoSettings unopened;
    EXPECT_THROW(unopened.sortOrder(), std::logic_error);
}

TEST(EditorConstantsTest, FileNamesStopAt251Characters) {
    EXPECT_EQ(limitFileName(std::string(300, 'a')), std::string(251, 'a'));
    EXPECT_EQ(limitFileName("short"), "short");
    // Characters, not bytes: a multi-byte character is kept whole.
    std::string wide;
    for (int i = 0; i < 260; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(limitFileName(wide), wide.substr(0, 502));
    EXPECT_EQ(caPaths.front(), "assets/ca/AmazonRootCA1.pem");
    EXPECT_EQ(caPaths.back(), "assets/ca/SFSRootCAG2.pem");
}

}  // namespace
}  // namespace kavo::editor
