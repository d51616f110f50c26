// The controller's file tabs (ring, closing, the recently-closed list) and the orderly
// shutdown that writes every open file's local changes before the process ends.
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "core/change_set/change_set.hpp"
#include "core/persistence/kavo_persist.hpp"
#include "editor/kavo/app_state.hpp"
#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/kavo.hpp"
#include "editor/kavo/kavo_settings.hpp"
#include "editor/kavo/open_file_context.hpp"
#include "editor/kavo/selection_context.hpp"
#include "shortcuts/key_binding.hpp"
#include "shortcuts/shortcut_action.hpp"
#include "shortcuts/shortcut_key.hpp"
#include "kavo_api/api/web_service_client.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/testing/fake_clock.hpp"
#include "local_data/local_data_io.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::editor {
namespace {

File fileOf(int64_t id, std::optional<int64_t> project = 3) {
    return File{.name = "file " + std::to_string(id), .fileId = id, .projectId = project};
}

// An open file that connects at once (or fails to) and counts its flushes and disposal.
class TabFile : public OpenFileContext {
public:
    using OpenFileContext::OpenFileContext;
    void connect() override {
        ++connects;
        hasConnected = connects > 0 && willConnect;
    }
    int connects = 0;
    bool willConnect = true;
};

class KavoTabsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ensureCoreApplication();
        settings.init(std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
        installErrorPolicy(&policy);
        kavo.setFileContextFactory([this](const File& file, const std::optional<std::string>& link) {
            auto context = std::make_shared<TabFile>(file, &kavo, OpenFileOptions{.linkId = link});
            made.push_back(context);
            return context;
        });
        kavo.setShutdownHook([this](ShutdownKind kind) { ended.push_back(kind); });
    }
    void TearDown() override { installErrorPolicy(nullptr); }

    std::vector<int64_t> tabIds() const {
        std::vector<int64_t> ids;
        for (const auto& tab : kavo.tabs()) ids.push_back(tab->fileContext->file().fileId);
        return ids;
    }
    int64_t selectedId() const {
        const auto& tab = kavo.selectedTab();
        return tab && tab->fileContext ? tab->fileContext->file().fileId : 0;
    }
    int64_t activeId() {
        auto* file = kavo.activeFile().value();
        return file ? file->file().fileId : 0;
    }
    std::vector<int64_t> closedIds() const {
        std::vector<int64_t> ids;
        for (const auto& file : kavo.recentlyClosed()) ids.push_back(file.fileId);
        return ids;
    }
    void openAll(std::initializer_list<int64_t> ids) {
        for (int64_t id : ids) kavo.openFile(fileOf(id));
    }
    const KavoTab& tabFor(int64_t id) const {
        for (const auto& tab : kavo.tabs())
            if (tab->fileContext->file().fileId == id) return tab;
        throw std::logic_error("no tab");
    }

    QTemporaryDir dir;
    std::vector<std::exception_ptr> errors;
    ErrorPolicy policy{ErrorPolicyActions{
        .passOn = [this](std::exception_ptr e, const std::string&) { errors.push_back(e); }}};
    api::WebServiceClient client{"http://127.0.0.1:9", "_kavo_test"};
    api::UserManager users{client};
    AppStateManager appState;
    VizirManager navigation;
    KavoSettings settings;
    Kavo kavo{KavoServices{client, users, appState, navigation, settings}};
    std::vector<std::shared_ptr<TabFile>> made;
    std::vector<ShutdownKind> ended;
};

TEST_F(KavoTabsTest, OpeningAFileWithATabReusesItAndStillConnects) {
    int notified = 0;
    auto sub = kavo.tabsChanged().listen([&] { ++notified; });
    openAll({1, 2});
    EXPECT_EQ(notified, 2);
    OpenFileContext& again = kavo.openFile(fileOf(1));
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(tabIds(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(&again, made[0].get());
    EXPECT_EQ(made[0]->connects, 2);
    EXPECT_EQ(selectedId(), 1);
    EXPECT_EQ(activeId(), 1);
    EXPECT_TRUE(made[0]->isActive());
    EXPECT_FALSE(made[1]->isActive());
    EXPECT_TRUE(kavo.isFileOpen(fileOf(2)));
    EXPECT_FALSE(kavo.isFileOpen(fileOf(3)));
}

// Closing one of three tabs A, B, C, with one of them selected.
struct CloseCase {
    const char* name;
    int64_t selected;
    int64_t closed;
    std::vector<int64_t> left;
    int64_t selectedAfter;
};

class KavoCloseTabTest : public KavoTabsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(KavoCloseTabTest, SelectsTheLastTabOnlyWhenTheSelectedOneCloses) {
    const auto& c = GetParam();
    openAll({1, 2, 3});
    kavo.openFile(fileOf(c.selected));
    kavo.closeTab(tabFor(c.closed));
    EXPECT_EQ(tabIds(), c.left);
    EXPECT_EQ(selectedId(), c.selectedAfter);
    EXPECT_EQ(activeId(), c.selectedAfter);
    EXPECT_EQ(closedIds(), std::vector<int64_t>{c.closed});
    // No frame scheduler: the closed file goes at once.
    EXPECT_TRUE(made[static_cast<std::size_t>(c.closed - 1)]->isDisposed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KavoCloseTabTest,
    ::testing::Values(CloseCase{"SelectedMiddle", 2, 2, {1, 3}, 3},
                      CloseCase{"SelectedLast", 3, 3, {1, 2}, 2},
                      CloseCase{"OtherThanSelected", 1, 3, {1, 2}, 1},
                      CloseCase{"SelectedFirst", 1, 1, {2, 3}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KavoTabsTest, ClosingTheOnlyTabGoesBackHome) {
    kavo.open(fileOf(1));
    EXPECT_EQ(navigation.current().value(), NavigationView::editor);
    EXPECT_EQ(navigation.editorFileId(), 1);
    kavo.closeTab(kavo.tabs()[0]);
    EXPECT_TRUE(kavo.tabs().empty());
    EXPECT_EQ(kavo.selectedTab(), Kavo::homeTab());
    EXPECT_EQ(kavo.activeFile().value(), nullptr);
    EXPECT_EQ(navigation.current().value(), NavigationView::home);
    EXPECT_FALSE(made[0]->isActive());
}

TEST_F(KavoTabsTest, ClosedFilesKeepTheTwentyLatestOncePerFile) {
    for (int64_t id = 1; id <= 25; ++id) kavo.openFile(fileOf(id));
    while (!kavo.tabs().empty()) kavo.closeTab(kavo.tabs().front());
    std::vector<int64_t> expected;
    for (int64_t id = 6; id <= 25; ++id) expected.push_back(id);
    EXPECT_EQ(closedIds(), expected);

    // A file already listed moves to the end.
    kavo.openFile(fileOf(10));
    kavo.closeTab(kavo.tabs().front());
    auto after = closedIds();
    EXPECT_EQ(after.size(), 20u);
    EXPECT_EQ(after.back(), 10);
    EXPECT_EQ(std::count(after.begin(), after.end(), 10), 1);
}

TEST_F(KavoTabsTest, ReopenSkipsFilesOpenedMeanwhileAndDropsThem) {
    openAll({1, 2, 3});
    kavo.closeTab(tabFor(1));
    kavo.closeTab(tabFor(2));
    kavo.openFile(fileOf(2));
    kavo.reopenClosedTab();
    EXPECT_EQ(tabIds(), (std::vector<int64_t>{3, 2, 1}));
    EXPECT_EQ(selectedId(), 1);
    EXPECT_TRUE(kavo.recentlyClosed().empty());
    kavo.reopenClosedTab();  // nothing left: nothing happens
    EXPECT_EQ(tabIds().size(), 3u);
}

// The ring is [home, A, B]: from each selection, where next and previous go.
struct CycleCase {
    const char* name;
    int64_t selected;  // 0: home
    int direction;
    int64_t expected;
};

class KavoCycleTabTest : public KavoTabsTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(KavoCycleTabTest, WalksTheRingOfHomeAndFileTabs) {
    const auto& c = GetParam();
    openAll({1, 2});
    if (c.selected == 0) {
        kavo.selectTab(Kavo::homeTab());
    } else {
        kavo.openFile(fileOf(c.selected));
    }
    kavo.cycleFileTab(c.direction);
    EXPECT_EQ(selectedId(), c.expected);
    EXPECT_EQ(activeId(), c.expected);
    EXPECT_EQ(navigation.current().value(),
              c.expected == 0 ? NavigationView::home : NavigationView::editor);
}

INSTANTIATE_TEST_SUITE_P(Cases, KavoCycleTabTest,
                         ::testing::Values(CycleCase{"HomeNext", 0, 1, 1},
                                           CycleCase{"HomePrevious", 0, -1, 2},
                                           CycleCase{"LastNextWrapsHome", 2, 1, 0},
                                           CycleCase{"FirstPrevious", 1, -1, 0},
                                           CycleCase{"FirstNext", 1, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KavoTabsTest, CyclingWithoutFileTabsDoesNothing) {
    kavo.cycleFileTab(1);
    EXPECT_EQ(kavo.selectedTab(), nullptr);
    EXPECT_EQ(navigation.current().value(), NavigationView::none);
}

TEST_F(KavoTabsTest, ClosingWhereTestPassesDoesNotRememberTheFiles) {
    kavo.openFile(fileOf(1, 7));
    kavo.openFile(fileOf(2, 8));
    kavo.openFile(fileOf(3, 7));
    int notified = 0;
    auto sub = kavo.tabsChanged().listen([&] { ++notified; });
    auto closed = kavo.closeTabsWhere(
        [](const KavoTabItem& tab) { return tab.fileContext->file().projectId == 7; });
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0].fileId, 1);
    EXPECT_EQ(closed[1].fileId, 3);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(tabIds(), std::vector<int64_t>{2});
    // The selected tab (3) was among them: the last remaining one is shown.
    EXPECT_EQ(selectedId(), 2);
    EXPECT_TRUE(kavo.recentlyClosed().empty());
    EXPECT_TRUE(made[0]->isDisposed());
    EXPECT_FALSE(made[1]->isDisposed());
}

TEST_F(KavoTabsTest, AClosedFileIsDisposedOnlyAfterTheFrame) {
    ui::testing::FakeClock clock;
    ui::FrameScheduler scheduler{clock};
    kavo.setFrameScheduler(&scheduler);
    openAll({1, 2});
    kavo.closeTab(tabFor(1));
    EXPECT_FALSE(made[0]->isDisposed());
    scheduler.handleFrame();
    EXPECT_TRUE(made[0]->isDisposed());
    kavo.setFrameScheduler(nullptr);
}

// A model file whose flush answers when the test says so (or throws).
class HeldCore : public EditorKavoFile {
public:
    void flush(std::function<void(bool)> done) override {
        if (throws) throw std::runtime_error("disk gone");
        pending = std::move(done);
    }
    std::function<void(bool)> pending;
    bool throws = false;
};

TEST_F(KavoTabsTest, ShutdownEndsOnlyOnceEveryFileIsWritten) {
    openAll({1, 2, 3});
    auto* first = new HeldCore;
    auto* second = new HeldCore;
    made[0]->completeConnection(std::unique_ptr<EditorKavoFile>(first), nullptr);
    made[1]->completeConnection(std::unique_ptr<EditorKavoFile>(second), nullptr);
    // The third has no model file: nothing to write.
    kavo.shutdown(ShutdownKind::quit);
    EXPECT_TRUE(kavo.tabs().empty());
    EXPECT_EQ(kavo.activeFile().value(), nullptr);
    ASSERT_TRUE(first->pending && second->pending);
    first->pending(true);
    kavo.shutdown(ShutdownKind::restart);  // ignored while one runs
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(made[0]->isDisposed());
    second->pending(false);  // a failed write still lets the process end
    EXPECT_EQ(ended, std::vector<ShutdownKind>{ShutdownKind::quit});
    EXPECT_TRUE(kavo.shutdownFinished());
    for (const auto& file : made) EXPECT_TRUE(file->isDisposed());
    // Closing is not a user closing tabs: nothing to reopen next time.
    EXPECT_TRUE(kavo.recentlyClosed().empty());
}

TEST_F(KavoTabsTest, AFlushThatThrowsStillLetsTheOthersFinish) {
    openAll({1});
    auto* core = new HeldCore;
    core->throws = true;
    made[0]->completeConnection(std::unique_ptr<EditorKavoFile>(core), nullptr);
    kavo.shutdown(ShutdownKind::restart);
    EXPECT_EQ(ended, std::vector<ShutdownKind>{ShutdownKind::restart});
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(KavoTabsTest, ShutdownWithoutTabsEndsAtOnce) {
    kavo.shutdown(ShutdownKind::quit);
    EXPECT_EQ(ended, std::vector<ShutdownKind>{ShutdownKind::quit});
}

// A model file keeping its unsent change sets in the real worker-backed store.
class PersistedCore : public EditorKavoFile {
public:
    explicit PersistedCore(std::unique_ptr<core::KavoPersist> persist) : persist(std::move(persist)) {}
    void flush(std::function<void(bool)> done) override {
        persist->flush().then([done = std::move(done)](bool written) { done(written); });
    }
    std::unique_ptr<core::KavoPersist> persist;
};

std::vector<int64_t> changeSetsOnDisk(const QString& path) {
    QFile record(path);
    std::vector<int64_t> numbers;
    if (!record.open(QIODevice::ReadOnly)) return numbers;
    QByteArray bytes = record.readAll();
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    native::BinaryReader reader(data);
    while (!reader.isEOF()) numbers.push_back(core::ChangeSet::deserialize(reader)->id());
    return numbers;
}

TEST_F(KavoTabsTest, AnEditMadeJustBeforeQuitIsOnDiskWhenTheProcessEnds) {
    QTemporaryDir storage;
    auto platform = std::make_shared<local_data::LocalDataIOPlatform>(storage.path().toStdString());
    // Far from saving on its own: only the shutdown writes it.
    auto persist = std::make_unique<core::IsolatedPersist>(platform, "41",
                                                           core::PersistTiming{std::chrono::hours(1),
                                                                               std::chrono::hours(1)});
    auto* store = persist.get();
    openAll({41});
    made[0]->completeConnection(std::make_unique<PersistedCore>(std::move(persist)), nullptr);
    store->add(std::make_shared<core::ChangeSet>(
        77, std::vector<core::ObjectChanges>{
                core::ObjectChanges{core::Id(7, 1), {core::Change{4, {'a'}}}}}));

    std::vector<int64_t> atExit;
    bool exited = false;
    kavo.setShutdownHook([&](ShutdownKind) {
        // What the process would leave behind if it ended right here.
        atExit = changeSetsOnDisk(storage.filePath("41/changes"));
        exited = true;
    });
    kavo.shutdown(ShutdownKind::quit);
    ASSERT_TRUE(test_support::processEventsUntil([&] { return exited; }));
    EXPECT_EQ(atExit, std::vector<int64_t>{77});
}

}  // namespace
}  // namespace kavo::editor

namespace kavo::editor {
namespace {

using shortcuts::ShortcutActions;
using shortcuts::ShortcutKey;

// Records what reaches the app level after the file, and answers as told.
class RecordingDelegate : public ShortcutActionDelegate {
public:
    void onShortcutAction(const shortcuts::ShortcutAction& action,
                          std::function<void(bool)> answer) override {
        asked.push_back(action.name());
        if (holdAnswer) {
            pending = std::move(answer);
        } else {
            answer(handles);
        }
    }
    std::vector<std::string> asked;
    bool handles = false;
    bool holdAnswer = false;
    std::function<void(bool)> pending;
};

// One key event and what the controller must make of it.
struct KeyStep {
    ShortcutKey key;
    bool down;
    bool repeat;
    bool answer;
    SelectionMode mode;
};

struct KeySequenceCase {
    const char* name;
    std::vector<KeyStep> steps;
    // Actions that reached the app level, and releases that reached the file, in order.
    std::vector<std::string> triggered;
    std::vector<std::string> releasedByFile;
    std::vector<ShortcutKey> pressedAfter;
    bool textFieldHasFocus = false;
    bool fileHasTextKeys = false;
    bool dialogOpen = false;
};

class KavoKeysTest : public KavoTabsTest, public ::testing::WithParamInterface<KeySequenceCase> {
protected:
    void SetUp() override {
        KavoTabsTest::SetUp();
        kavo.setUseNewShortcuts(false);
        kavo.addShortcutDelegate(&delegate);
        kavo.openFile(fileOf(1));
        made[0]->addReleaseActionHandler(this, [this](const shortcuts::ShortcutAction& action) {
            released.push_back(action.name());
            return false;
        });
    }
    void TearDown() override {
        // The actions' values are app-wide: leave them as found.
        ShortcutActions::play().release();
        ShortcutActions::shift().release();
        KavoTabsTest::TearDown();
    }
    RecordingDelegate delegate;
    std::vector<std::string> released;
};

constexpr auto kSingle = SelectionMode::single;
constexpr auto kMulti = SelectionMode::multi;
constexpr auto kRange = SelectionMode::range;
constexpr auto kCmd = ShortcutKey::systemCmd;
constexpr auto kShift = ShortcutKey::shift;

TEST_P(KavoKeysTest, KeySequences) {
    const auto& c = GetParam();
    kavo.setAppFocusTest([&] { return !c.textFieldHasFocus; });
    std::optional<core::RestoreCallback> grab;
    if (c.fileHasTextKeys) {
        grab = made[0]->grabTextKeyFocus(std::make_shared<OpenFileContext::KeyHandler>(
            [](const QKeyEvent&) { return true; }));
    }
    if (c.dialogOpen) DialogState::instance().opened();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const auto& step = c.steps[i];
        EXPECT_EQ(kavo._onRawKeyPress(step.key, step.down, step.repeat), step.answer) << "step " << i;
        EXPECT_EQ(kavo.selectionMode().value(), step.mode) << "step " << i;
    }
    if (c.dialogOpen) DialogState::instance().closed();
    EXPECT_EQ(delegate.asked, c.triggered);
    EXPECT_EQ(released, c.releasedByFile);
    EXPECT_EQ(kavo.pressedKeys(), c.pressedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KavoKeysTest,
    ::testing::Values(
        KeySequenceCase{"ShiftRangeThenSingle",
                        // Shift is still held when c goes down: its action is selected again.
                        {{kShift, true, false, true, kRange},
                         {ShortcutKey::c, true, false, true, kSingle},
                         {kShift, false, false, false, kSingle}},
                        {"shift", "shift"},
                        {"shift"},
                        {ShortcutKey::c}},
        KeySequenceCase{"CommandShiftModes",
                        {{kCmd, true, false, false, kMulti},
                         {kShift, true, false, true, kRange},
                         {ShortcutKey::t, true, false, true, kMulti},
                         {ShortcutKey::t, false, false, false, kMulti},
                         {kShift, false, false, false, kMulti},
                         {kCmd, false, false, false, kSingle}},
                        {"shift", "shift", "reopen-closed-tab"},
                        {"reopen-closed-tab", "shift"},
                        {}},
        KeySequenceCase{"PlayHeldThroughRepeatsReleasedOnKeyUp",
                        {{ShortcutKey::space, true, false, true, kSingle},
                         {ShortcutKey::space, true, true, false, kSingle},
                         {ShortcutKey::space, false, false, false, kSingle}},
                        {"play"},
                        {"play"},
                        {}},
        KeySequenceCase{"RepeatingActionRepeats",
                        {{ShortcutKey::ctrl, true, false, false, kSingle},
                         {ShortcutKey::tab, true, false, true, kSingle},
                         {ShortcutKey::tab, true, true, true, kSingle}},
                        {"next-file-tab", "next-file-tab"},
                        {},
                        {ShortcutKey::ctrl, ShortcutKey::tab}},
        KeySequenceCase{"TextFieldHasTheKeys",
                        {{ShortcutKey::space, true, false, false, kSingle},
                         {ShortcutKey::space, false, false, false, kSingle}},
                        {},
                        {},
                        {},
                        true},
        KeySequenceCase{"OnStageTextEditorLetsModifiersThrough",
                        {{kCmd, true, false, false, kMulti},
                         {ShortcutKey::s, true, false, false, kMulti},
                         {kShift, true, false, true, kRange}},
                        {"shift"},
                        {},
                        {kCmd, ShortcutKey::s, kShift},
                        false,
                        true},
        KeySequenceCase{"NativeDialogKeepsTheKeys",
                        {{kCmd, true, false, false, kMulti},
                         {ShortcutKey::w, true, false, false, kMulti},
                         {ShortcutKey::w, false, false, false, kMulti}},
                        {},
                        {},
                        {kCmd},
                        false,
                        false,
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KavoTabsTest, HeldKeysReleasedWhileAwayAreReleasedOnResume) {
    RecordingDelegate delegate;
    kavo.addShortcutDelegate(&delegate);
    kavo.openFile(fileOf(1));
    std::vector<std::string> released;
    made[0]->addReleaseActionHandler(this, [&](const shortcuts::ShortcutAction& action) {
        released.push_back(action.name());
        return false;
    });
    kavo._onRawKeyPress(ShortcutKey::shift, true, false);
    kavo._onRawKeyPress(ShortcutKey::space, true, false);
    EXPECT_TRUE(ShortcutActions::play().isHeld());
    // Back from another application with only Shift still down.
    kavo.reconcileOnResume({ShortcutKey::shift});
    EXPECT_EQ(kavo.pressedKeys(), std::vector<ShortcutKey>{ShortcutKey::shift});
    EXPECT_FALSE(ShortcutActions::play().isHeld());
    EXPECT_TRUE(ShortcutActions::shift().isHeld());
    EXPECT_EQ(released, std::vector<std::string>{"play"});
    kavo.reconcileOnResume({});
    EXPECT_FALSE(ShortcutActions::shift().isHeld());
    EXPECT_TRUE(kavo.activeActions().empty());
}

TEST_F(KavoTabsTest, APointerPressKeepsAHeldPlayFromReachingTheFile) {
    kavo.openFile(fileOf(1));
    std::vector<std::string> released;
    made[0]->addReleaseActionHandler(this, [&](const shortcuts::ShortcutAction& action) {
        released.push_back(action.name());
        return false;
    });
    kavo._onRawKeyPress(ShortcutKey::space, true, false);
    kavo.cancelPress();
    kavo._onRawKeyPress(ShortcutKey::space, false, false);
    EXPECT_TRUE(released.empty());
    kavo._onRawKeyPress(ShortcutKey::space, true, false);
    kavo._onRawKeyPress(ShortcutKey::space, false, false);
    EXPECT_EQ(released, std::vector<std::string>{"play"});
    ShortcutActions::play().release();
}

// "close-tab" with the home tab, a file tab or nothing selected.
TEST_F(KavoTabsTest, CloseTabClosesTheWindowOnlyFromHome) {
    int windowCloses = 0;
    kavo.setCloseWindow([&] { ++windowCloses; });
    kavo.triggerAction(ShortcutActions::closeTab());  // nothing selected
    EXPECT_EQ(windowCloses, 0);
    openAll({1, 2});
    kavo.triggerAction(ShortcutActions::closeTab());
    EXPECT_EQ(tabIds(), std::vector<int64_t>{1});
    EXPECT_EQ(windowCloses, 0);
    kavo.selectTab(Kavo::homeTab());
    kavo.triggerAction(ShortcutActions::closeTab());
    EXPECT_EQ(windowCloses, 1);
    EXPECT_EQ(tabIds(), std::vector<int64_t>{1});
}

TEST_F(KavoTabsTest, QuitFromTheKeyChannelShutsDownInOrder) {
    openAll({1});
    auto* core = new HeldCore;
    made[0]->completeConnection(std::unique_ptr<EditorKavoFile>(core), nullptr);
    using shortcuts::Shortcuts;
    EXPECT_FALSE(Shortcuts::instance().handleCode(Shortcuts::encode(ShortcutKey::systemCmd, true, false)));
    EXPECT_TRUE(Shortcuts::instance().handleCode(Shortcuts::encode(ShortcutKey::q, true, false)));
    EXPECT_TRUE(ended.empty());
    ASSERT_TRUE(core->pending);
    core->pending(true);
    EXPECT_EQ(ended, std::vector<ShutdownKind>{ShutdownKind::quit});
}

TEST_F(KavoTabsTest, DelegatesAreAskedInTurnUntilOneHandlesTheAction) {
    RecordingDelegate first, second, third;
    first.holdAnswer = true;
    second.handles = true;
    for (auto* d : {&first, &second, &third}) kavo.addShortcutDelegate(d);
    // A read-only file: the app does nothing with "paste", the delegates are still asked.
    kavo.openFile(File{.fileId = 5, .permissions = "r"});
    kavo.triggerAction(ShortcutActions::paste());
    EXPECT_EQ(first.asked, std::vector<std::string>{"paste"});
    EXPECT_TRUE(second.asked.empty());
    first.pending(false);
    EXPECT_EQ(second.asked, std::vector<std::string>{"paste"});
    EXPECT_TRUE(third.asked.empty());
    first.pending(false);  // a second answer asks no one again
    EXPECT_EQ(second.asked.size(), 1u);

    // A delegate removed while it thinks ends the round.
    kavo.triggerAction(ShortcutActions::paste());
    kavo.removeShortcutDelegate(&first);
    first.pending(false);
    EXPECT_EQ(second.asked.size(), 1u);
}

TEST_F(KavoTabsTest, AnAnswerAfterTheControllerWentIsIgnored) {
    RecordingDelegate slow;
    slow.holdAnswer = true;
    std::function<void(bool)> late;
    {
        Kavo other{KavoServices{client, users, appState, navigation, settings}};
        other.addShortcutDelegate(&slow);
        other.triggerAction(ShortcutActions::copy());
        late = std::move(slow.pending);
    }
    late(false);
    EXPECT_EQ(slow.asked.size(), 1u);
}

TEST(ShortcutKeyCodes, ChannelCodesCarryRepeatAndKeyUp) {
    using shortcuts::Shortcuts;
    std::vector<std::tuple<ShortcutKey, bool, bool>> heard;
    int id = Shortcuts::instance().addListener(
        [&](ShortcutKey key, bool down, bool repeat) {
            heard.emplace_back(key, down, repeat);
            return false;
        },
        100);
    Shortcuts::instance().handleCode(Shortcuts::encode(ShortcutKey::z, true, true));
    Shortcuts::instance().handleCode(Shortcuts::encode(ShortcutKey::z, false, false));
    Shortcuts::instance().handleCode(0x7777);  // no such key: dropped
    Shortcuts::instance().removeListener(id);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_tuple(ShortcutKey::z, true, true));
    EXPECT_EQ(heard[1], std::make_tuple(ShortcutKey::z, false, false));
}

}  // namespace
}  // namespace kavo::editor
