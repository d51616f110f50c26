// The open file: its managers made and released in order (never connected and connected),
// action dispatch, alerts and toast, and stage prompts.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "editor/kavo/alerts/confirm_alert.hpp"
#include "editor/kavo/alerts/simple_alert.hpp"
#include "editor/kavo/highlight_context.hpp"
#include "editor/kavo/kavo.hpp"
#include "editor/kavo/open_file_context.hpp"
#include "editor/kavo/stage_prompt.hpp"
#include "shortcuts/shortcut_action.hpp"
#include "utilities/async/fake_timers.hpp"

namespace kavo::editor {
namespace {

using shortcuts::ShortcutAction;
using shortcuts::ShortcutActions;
using Log = std::vector<std::string>;

// Records its disposal (and what else the subclass adds) into a shared log.
template <class Base>
class Logged : public Base {
public:
    Logged(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    void dispose() override { log_.push_back("dispose " + name_); }

protected:
    Log& log_;
    std::string name_;
};

class LoggedManager : public Logged<FileManager> {
public:
    using Logged::Logged;
    void init() override { log_.push_back("init " + name_); }
};

class LoggedHierarchy : public Logged<HierarchyTreeController> {
public:
    explicit LoggedHierarchy(Log& log) : Logged(log, "HierarchyTreeController") {}
    bool isExpanded(const HighlightComponent&) const override { return false; }
};

class LoggedCore : public Logged<EditorKavoFile> {
public:
    explicit LoggedCore(Log& log) : Logged(log, "core") {}
    void disconnect() override { log_.push_back("disconnect core"); }
    void captureWithoutJournal() override { log_.push_back("capture core"); }
};

// Timers stepped by hand for the auto-dismiss alerts and the deferred controller disposal.
class OpenFileFixture : public ::testing::Test {
protected:
    void SetUp() override { utilities::setTimerSource(&timers); }
    void TearDown() override {
        file.reset();
        utilities::setTimerSource(nullptr);
    }

    OpenFileOptions loggedOptions() {
        OpenFileOptions options;
        options.factories.manager = [this](OpenFileContext&, FileManagerSlot slot) {
            return std::make_unique<LoggedManager>(
                log, std::string(fileManagerTable()[static_cast<int>(slot)].name));
        };
        options.factories.editingModel = [this](OpenFileContext&, EditingModelSlot slot) {
            log.push_back("make " + std::string(editingModelName(slot)));
            return std::make_unique<LoggedManager>(log, std::string(editingModelName(slot)));
        };
        options.factories.hierarchyTreeController = [this](OpenFileContext&) {
            return std::make_unique<LoggedHierarchy>(log);
        };
        options.requestProjectLibrary = [this](int64_t project, int64_t library) {
            libraryRequests.emplace_back(project, library);
        };
        return options;
    }
    OpenFileContext& open(File record = {}, OpenFileOptions options = {}) {
        file = std::make_unique<OpenFileContext>(std::move(record), nullptr, std::move(options));
        return *file;
    }
    OpenFileContext& openLogged(File record = {}) {
        return open(std::move(record), loggedOptions());
    }
    void connect() {
        file->completeConnection(std::make_unique<LoggedCore>(log),
                                 std::make_unique<Logged<FileStage>>(log, "stage"));
    }
    Log logFrom(std::size_t start) const {
        return Log(log.begin() + static_cast<long>(start), log.end());
    }

    utilities::FakeTimers timers;
    Log log;
    std::vector<std::pair<int64_t, int64_t>> libraryRequests;
    std::unique_ptr<OpenFileContext> file;
};

// ---- lifecycle ----

TEST_F(OpenFileFixture, ManagersAreMadeInTableOrderAndNeverAbsent) {
    int made = 0;
    std::vector<FileManagerSlot> order;
    OpenFileOptions options;
    options.factories.manager = [&](OpenFileContext&,
                                    FileManagerSlot slot) -> std::unique_ptr<FileManager> {
        order.push_back(slot);
        // A factory that has no manager for a slot leaves the least one there.
        return ++made % 2 == 0 ? nullptr : std::make_unique<FileManager>();
    };
    auto& f = open({}, std::move(options));
    ASSERT_EQ(order.size(), fileManagerTable().size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], fileManagerTable()[i].slot);
        EXPECT_NO_THROW(f.manager(order[i]));
    }
    EXPECT_EQ(fileManagerTable()[0].name, "RenderDownloadManager");
    EXPECT_EQ(fileManagerTable().back().name, "ViewportManager");
}

TEST_F(OpenFileFixture, RecordNameAndLibraryFollowTheCachedRecord) {
    auto& f = openLogged(File{.libraryId = 7});
    EXPECT_EQ(f.tabName(), "");
    EXPECT_TRUE(f.isLibrary());
    EXPECT_TRUE(libraryRequests.empty()) << "a library without a project requests nothing";
    f.onFileDetails(File{.name = "Robot", .fileId = 3, .projectId = 9, .libraryId = 7});
    EXPECT_EQ(f.tabName(), "Robot");
    // Same library flag: the listener does not run again.
    EXPECT_TRUE(libraryRequests.empty());
    f.onFileDetails(File{.fileId = 3, .projectId = 9});
    EXPECT_EQ(f.tabName(), "Robot") << "a record without a name keeps the title";
    EXPECT_FALSE(f.isLibrary());
    f.onFileDetails(File{.fileId = 3, .projectId = 9, .libraryId = 8});
    EXPECT_EQ(libraryRequests, (std::vector<std::pair<int64_t, int64_t>>{{9, 8}}));
    EXPECT_EQ(f.requestParams(), (FileRequestParams{9, 3, std::nullopt}));
    f.onFileDetails(std::nullopt);
    EXPECT_EQ(f.file().libraryId, 8);
}

TEST_F(OpenFileFixture, NeverConnectedDisposeReleasesOnlyTheConstructorsManagers) {
    auto& f = openLogged();
    log.clear();
    f.dispose();
    Log expected{
        "dispose AgentStageIndicator",
        "dispose AgentConversationManager",
        "dispose RenderDownloadManager",
        "dispose RenderQueueManager",
        "dispose TargetForManager",
        "dispose ViewModelManager",
        "dispose PickwhipManager",
        "dispose FileFontsManager",
        "dispose ProblemManager",
        "dispose ScriptingWorkspaceManager",
        "dispose PerformanceProfilesManager",
        "dispose ViewportManager",
        "dispose EmbedUrlManager",
        "dispose ShareFileManager",
        "dispose FileAudioManager",
        "dispose DataBindManager",
        "dispose AnnouncementManager",
    };
    EXPECT_EQ(log, expected);
    // Every manager of the table was released.
    for (const auto& entry : fileManagerTable()) {
        EXPECT_EQ(std::count(log.begin(), log.end(), "dispose " + std::string(entry.name)), 1)
            << entry.name;
    }
    log.clear();
    f.dispose();
    file.reset();
    EXPECT_TRUE(log.empty()) << "a second dispose and the destructor release nothing twice";
}

TEST_F(OpenFileFixture, ConnectingBuildsTheEditingModelsInOrder) {
    auto& f = openLogged();
    int attached = 0;
    auto sub = f.coreAttached.listen([&] { ++attached; });
    log.clear();
    connect();
    Log expected{
        "dispose RenderQueueManager", "dispose TargetForManager", "dispose ViewModelManager",
        "dispose PickwhipManager",    "make VertexEditor",        "make NSlicerEditor",
    };
    Log got = log;
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(Log(got.begin(), got.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(attached, 1);
    EXPECT_NE(f.hierarchyTreeControllerNotifier.value(), nullptr);
    EXPECT_NE(f.stage(), nullptr);
    EXPECT_EQ(log.back(), "capture core") << "the set-up's changes are taken without an undo entry";
    for (auto slot :
         {EditingModelSlot::vertexEditor, EditingModelSlot::assetManager,
          EditingModelSlot::dataTreeController, EditingModelSlot::spaceTreeController}) {
        EXPECT_NE(f.editingModel(slot), nullptr);
        EXPECT_EQ(f.editingModelNotifier(slot).value(), f.editingModel(slot));
    }
}

TEST_F(OpenFileFixture, ResetTwiceDisposesTheFirstModelsAndRenewsThreeManagers) {
    auto& f = openLogged();
    connect();
    FileManager* queue = &f.manager(FileManagerSlot::renderQueue);
    FileManager* pickwhip = &f.manager(FileManagerSlot::pickwhip);
    FileManager* announcement = &f.manager(FileManagerSlot::announcement);
    FileManager* viewport = &f.manager(FileManagerSlot::viewport);
    FileManager* firstVertex = f.editingModel(EditingModelSlot::vertexEditor);
    HierarchyTreeController* firstHierarchy = f.hierarchyTreeControllerNotifier.value();
    auto start = log.size();
    f.resetManagers();
    Log after = logFrom(start);
    EXPECT_EQ(after.front(), "dispose VertexEditor");
    EXPECT_NE(std::find(after.begin(), after.end(), "dispose AnnouncementManager"), after.end());
    EXPECT_NE(f.editingModel(EditingModelSlot::vertexEditor), nullptr);
    (void)firstVertex;
    EXPECT_NE(&f.manager(FileManagerSlot::renderQueue), queue);
    EXPECT_NE(&f.manager(FileManagerSlot::pickwhip), pickwhip);
    EXPECT_NE(&f.manager(FileManagerSlot::announcement), announcement);
    EXPECT_EQ(&f.manager(FileManagerSlot::viewport), viewport);
    EXPECT_NE(f.hierarchyTreeControllerNotifier.value(), firstHierarchy);
    // The replaced hierarchy controller goes one second later.
    EXPECT_EQ(std::count(log.begin(), log.end(), "dispose HierarchyTreeController"), 0);
    timers.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(std::count(log.begin(), log.end(), "dispose HierarchyTreeController"), 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(std::count(log.begin(), log.end(), "dispose HierarchyTreeController"), 1);
}

TEST_F(OpenFileFixture, ConnectedDisposeOrder) {
    auto& f = openLogged();
    connect();
    auto start = log.size();
    f.dispose();
    Log got = logFrom(start);
    auto at = [&](const std::string& entry) {
        auto it = std::find(got.begin(), got.end(), entry);
        EXPECT_NE(it, got.end()) << entry;
        return it - got.begin();
    };
    // The model file goes first, leaves the server after the editing models, then the stage.
    EXPECT_EQ(got.front(), "dispose core");
    EXPECT_LT(at("dispose core"), at("dispose AgentStageIndicator"));
    EXPECT_LT(at("dispose RenderDownloadManager"), at("dispose VertexEditor"));
    EXPECT_LT(at("dispose PreviewManager"), at("dispose RenderQueueManager"));
    EXPECT_LT(at("dispose PickwhipManager"), at("disconnect core"));
    EXPECT_LT(at("disconnect core"), at("dispose stage"));
    EXPECT_LT(at("dispose stage"), at("dispose FileFontsManager"));
    EXPECT_LT(at("dispose ViewportManager"), at("dispose SpaceTreeController"));
    EXPECT_LT(at("dispose SpaceTreeController"), at("dispose AnimationControllerCombined"));
    // The hierarchy controller of the last connection is not left to a timer.
    EXPECT_EQ(std::count(got.begin(), got.end(), "dispose HierarchyTreeController"), 1);
    EXPECT_TRUE(timers.timers.empty());
    EXPECT_EQ(f.stage(), nullptr);
    EXPECT_EQ(f.hierarchyTreeControllerNotifier.value(), nullptr);
    for (int i = 0; i < static_cast<int>(EditingModelSlot::count); ++i) {
        EXPECT_EQ(f.editingModel(static_cast<EditingModelSlot>(i)), nullptr);
    }
    EXPECT_THROW(f.completeConnection(nullptr, nullptr), std::logic_error);
}

TEST_F(OpenFileFixture, ObserversOutlivingTheFileAreSafe) {
    auto& f = openLogged();
    connect();
    auto focus = f.grabTextKeyFocus(std::make_shared<OpenFileContext::KeyHandler>());
    auto alert = std::make_shared<ConfirmAlert>(nullptr, "", "OK", "", "Sure?");
    ASSERT_TRUE(f.addAlert(alert));
    auto prompt = StagePrompt::clip(f, nullptr);
    utilities::Subscription held = f.stagePromptNotifier.listen([] {});
    file.reset();
    EXPECT_FALSE(focus.restore());
    EXPECT_TRUE(alert->dismiss()) << "the alert's listener list no longer holds the file";
    prompt->dismiss();
    prompt->display();
    held.cancel();
    timers.advance(std::chrono::seconds(5));
}

// ---- action dispatch ----

struct DispatchCase {
    const char* name;
    // Builds handlers on the file; records what ran into the log.
    std::function<void(OpenFileContext&, Log&, const ShortcutAction&)> setup;
    bool consumed;
    Log calls;
};

class DispatchTable : public OpenFileFixture, public ::testing::WithParamInterface<DispatchCase> {};

const ShortcutAction kUndo("undo");
const ShortcutAction kRedo("redo");

ActionHandlerList::Handler recorder(Log& log, std::string name, bool consume) {
    return [&log, name, consume](const ShortcutAction& a) {
        log.push_back(name + ":" + a.name());
        return consume;
    };
}

const int kA = 0, kB = 0, kC = 0;

// Handlers A then B, both answering `consume`, and a built-in undo.
auto twoHandlersAndABuiltIn(bool consume) {
    return [consume](OpenFileContext& f, Log& log, const ShortcutAction&) {
        f.addActionHandler(&kA, recorder(log, "A", consume));
        f.addActionHandler(&kB, recorder(log, "B", consume));
        f.setBuiltInAction(kUndo, [&log] {
            log.push_back("builtin");
            return true;
        });
    };
}

// Handler A answering `consumeA`, then B, which logs, runs `inside` and consumes nothing.
auto handlerBThatRuns(bool consumeA,
                      std::function<void(OpenFileContext&, Log&, const ShortcutAction&)> inside) {
    return [consumeA, inside](OpenFileContext& f, Log& log, const ShortcutAction&) {
        f.addActionHandler(&kA, recorder(log, "A", consumeA));
        f.addActionHandler(&kB, [&f, &log, inside](const ShortcutAction& a) {
            log.push_back("B:" + a.name());
            inside(f, log, a);
            return false;
        });
    };
}

std::vector<DispatchCase> dispatchCases() {
    return {
        {"most recent first and it ends the walk", twoHandlersAndABuiltIn(true), true, {"B:undo"}},
        {"nobody consumes: the built-in action runs",
         twoHandlersAndABuiltIn(false),
         true,
         {"B:undo", "A:undo", "builtin"}},
        {"no handler and no built-in action",
         [](OpenFileContext& f, Log& log, const ShortcutAction&) {
             f.addActionHandler(&kA, recorder(log, "A", false));
         },
         false,
         {"A:undo"}},
        {"added during the walk: offered the next action only",
         handlerBThatRuns(false,
                          [](OpenFileContext& f, Log& log, const ShortcutAction&) {
                              EXPECT_TRUE(f.addActionHandler(&kC, recorder(log, "C", true)));
                              EXPECT_FALSE(f.addActionHandler(&kC, recorder(log, "C2", true)));
                          }),
         false,
         {"B:undo", "A:undo"}},
        {"removed during the walk: still offered this action",
         handlerBThatRuns(false,
                          [](OpenFileContext& f, Log&, const ShortcutAction&) {
                              EXPECT_TRUE(f.removeActionHandler(&kA));
                              EXPECT_FALSE(f.removeActionHandler(&kA));
                          }),
         false,
         {"B:undo", "A:undo"}},
        {"re-entrant trigger from a handler",
         handlerBThatRuns(true,
                          [](OpenFileContext& f, Log& log, const ShortcutAction& a) {
                              if (&a != &kUndo) return;
                              EXPECT_EQ(f.actionHandlers().processing(), 1);
                              f.addActionHandler(&kC, recorder(log, "C", true));
                              EXPECT_TRUE(f.triggerAction(kRedo));
                              EXPECT_EQ(f.actionHandlers().processing(), 1);
                          }),
         true,
         {"B:undo", "B:redo", "A:redo", "A:undo"}},
    };
}

TEST_P(DispatchTable, Dispatch) {
    const auto& c = GetParam();
    auto& f = openLogged();
    c.setup(f, log, kUndo);
    log.clear();
    EXPECT_EQ(f.triggerAction(kUndo), c.consumed);
    EXPECT_EQ(log, c.calls);
    EXPECT_EQ(f.actionHandlers().processing(), 0);
}

INSTANTIATE_TEST_SUITE_P(OpenFile, DispatchTable, ::testing::ValuesIn(dispatchCases()),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

TEST_F(OpenFileFixture, HandlersChangedDuringAWalkApplyFromTheNextDispatch) {
    auto& f = openLogged();
    log.clear();
    f.addActionHandler(&kA, recorder(log, "A", false));
    f.addActionHandler(&kB, [&](const ShortcutAction&) {
        f.removeActionHandler(&kA);
        f.addActionHandler(&kC, recorder(log, "C", false));
        return false;
    });
    f.triggerAction(kUndo);
    EXPECT_FALSE(f.actionHandlers().settled());
    log.clear();
    f.triggerAction(kUndo);
    EXPECT_TRUE(f.actionHandlers().settled());
    EXPECT_EQ(log, (Log{"C:undo"}));
}

TEST_F(OpenFileFixture, AThrowingHandlerPropagatesAndLeavesDispatchUsable) {
    auto& f = openLogged();
    f.addActionHandler(&kA, recorder(log, "A", true));
    f.addActionHandler(&kB, [&](const ShortcutAction&) -> bool {
        f.addActionHandler(&kC, recorder(log, "C", true));
        throw std::runtime_error("handler failed");
    });
    EXPECT_THROW(f.triggerAction(kUndo), std::runtime_error);
    EXPECT_EQ(f.actionHandlers().processing(), 0);
    f.removeActionHandler(&kB);
    log.clear();
    EXPECT_TRUE(f.triggerAction(kUndo));
    EXPECT_EQ(log, (Log{"C:undo"}));
}

TEST_F(OpenFileFixture, ReleaseHandlersHaveTheirOwnListAndNoBuiltIns) {
    auto& f = openLogged();
    f.setBuiltInAction(kUndo, [] { return true; });
    EXPECT_FALSE(f.releaseAction(kUndo));
    f.addActionHandler(&kA, recorder(log, "press", true));
    f.addReleaseActionHandler(&kA, recorder(log, "A", false));
    f.addReleaseActionHandler(&kB, recorder(log, "B", true));
    EXPECT_FALSE(f.addReleaseActionHandler(&kB, recorder(log, "B", true)));
    log.clear();
    EXPECT_TRUE(f.releaseAction(kUndo));
    EXPECT_EQ(log, (Log{"B:undo"}));
    EXPECT_TRUE(f.removeReleaseActionHandler(&kB));
    log.clear();
    EXPECT_FALSE(f.releaseAction(kUndo));
    EXPECT_EQ(log, (Log{"A:undo"}));
}

TEST_F(OpenFileFixture, ShowActionsIsNeverConsumedAndNamesEachActionRun) {
    auto& f = open({}, OpenFileOptions{.underTestHarness = true});
    auto& toggle = ShortcutActions::showActions();
    toggle.setValue(false);
    f.addActionHandler(&kA, [](const ShortcutAction&) { return true; });
    auto texts = [&] {
        Log out;
        for (auto& a : f.alertsNotifier.value())
            out.push_back(static_cast<ActionAlert&>(*a).text());
        return out;
    };
    EXPECT_FALSE(f.triggerAction(toggle));
    toggle.toggle();  // the app flips it after the file declined
    EXPECT_TRUE(f.triggerAction(kUndo));
    EXPECT_FALSE(f.triggerAction(toggle));
    toggle.toggle();
    EXPECT_TRUE(f.triggerAction(kUndo));
    EXPECT_EQ(texts(), (Log{"Show Actions: ON", "ACTION undo", "Show Actions: OFF"}));
    timers.advance(AutoDismissAlert::kDefaultTimeout);
    EXPECT_TRUE(f.alertsNotifier.value().empty()) << "action alerts dismiss themselves";
}

TEST_F(OpenFileFixture, TextKeyFocusRestoresOnlyItsOwnHandler) {
    auto& f = openLogged();
    auto first = std::make_shared<OpenFileContext::KeyHandler>();
    auto second = std::make_shared<OpenFileContext::KeyHandler>();
    auto restoreFirst = f.grabTextKeyFocus(first);
    auto restoreSecond = f.grabTextKeyFocus(second);
    EXPECT_FALSE(restoreFirst.restore());
    EXPECT_EQ(f.textKeyFocusHandler.value(), second);
    bool pinned = true;
    f.textKeyFocusPinned = [&] { return pinned; };
    f.releaseTextKeyFocus();
    EXPECT_EQ(f.textKeyFocusHandler.value(), second);
    pinned = false;
    f.releaseTextKeyFocus();
    EXPECT_EQ(f.textKeyFocusHandler.value(), nullptr);
    EXPECT_FALSE(restoreSecond.restore());
    auto third = f.grabTextKeyFocus(second);
    EXPECT_TRUE(third.restore());
    EXPECT_FALSE(third.restore());
}

TEST_F(OpenFileFixture, KeyDragToggling) {
    auto& f = openLogged();
    EXPECT_FALSE(f.consumeKeyDragAt(0, 0)) << "no gesture";
    f.enableKeyDragToggling(false);
    EXPECT_FALSE(f.keyDragValue());
    struct Step {
        double x, y;
        bool consumed;
    };
    for (auto [x, y, consumed] : {Step{10, 10, true}, Step{13, 10, false}, Step{12, 12, false},
                                  Step{14, 10, true}, Step{14, 13.99, false}, Step{14, 14, true}}) {
        EXPECT_EQ(f.consumeKeyDragAt(x, y), consumed) << x << "," << y;
    }
    f.disableKeyDragToggling();
    EXPECT_FALSE(f.consumeKeyDragAt(100, 100));
    f.enableKeyDragToggling(true);
    EXPECT_TRUE(f.consumeKeyDragAt(14, 14)) << "a new gesture forgets the last position";
}

TEST_F(OpenFileFixture, DeveloperCommandsByEnvironmentAndFlags) {
    struct Case {
        KavoEnvironment environment;
        bool chatFlag;
        Log labels;
    };
    bool chatFlag = false;
    OpenFileOptions options;
    options.featureFlag = [&](std::string_view name) {
        return chatFlag && name == "enableChatStylePreview";
    };
    auto& f = open({}, std::move(options));
    EXPECT_TRUE(f.commands().empty()) << "no app";
    for (const auto& c :
         {Case{KavoEnvironment::prod, true, {}}, Case{KavoEnvironment::preprod, true, {}},
          Case{KavoEnvironment::development, false, {"Toggle Debug Panel"}},
          Case{KavoEnvironment::uat, true, {"Toggle Debug Panel", "Toggle Chat Style Preview"}}}) {
        chatFlag = c.chatFlag;
        Log labels;
        auto commands = f.commandsFor(c.environment);
        for (auto& command : commands) labels.push_back(command.label);
        EXPECT_EQ(labels, c.labels);
        for (auto& command : commands) command.callback();
    }
    EXPECT_TRUE(f.showsDebugPanel.value() == false) << "flipped twice";
    EXPECT_TRUE(f.showsChatStylePreview.value());
}

// ---- alerts and toast ----

TEST_F(OpenFileFixture, SimpleAlertBecomesTheToastOutsideTheTestHarness) {
    auto& f = openLogged();
    auto alert = std::make_shared<SimpleAlert>(
        "Saved",
        SimpleAlertOptions{.dismissTimeout = std::chrono::milliseconds(5000), .flash = true});
    EXPECT_TRUE(f.addAlert(alert));
    EXPECT_TRUE(f.alertsNotifier.value().empty());
    EXPECT_TRUE(f.priorityAlertsNotifier.value().empty());
    ASSERT_TRUE(f.toast());
    EXPECT_EQ(*f.toast(), (Toast{"Saved", std::chrono::milliseconds(5000), true, true}));
    EXPECT_EQ(alert->dismissListenerCount(), 0u);
    f.addAlert(std::make_shared<SimpleAlert>("Again"));
    EXPECT_EQ(f.toast()->duration, std::nullopt) << "no timeout asked, none passed on";
    timers.advance(std::chrono::seconds(10));
    EXPECT_EQ(f.toast()->text, "Again");
    f.clearToast();
    EXPECT_FALSE(f.toast());

    auto priority = std::make_shared<SimpleAlert>("Modal");
    EXPECT_TRUE(f.addAlert(priority, true));
    ASSERT_EQ(f.priorityAlertsNotifier.value().size(), 1u);
    EXPECT_TRUE(priority->castsModalShadow());
}

TEST_F(OpenFileFixture, AlertListsKeysAndDismissal) {
    auto& f = open({}, OpenFileOptions{.underTestHarness = true});
    auto plain = std::make_shared<SimpleAlert>("Listed");
    EXPECT_TRUE(f.addAlert(plain));
    EXPECT_FALSE(f.addAlert(plain)) << "the same alert twice";
    auto first =
        std::make_shared<ConfirmAlert>(nullptr, "", "OK", "", "A", ConfirmAlertOptions{.key = "k"});
    auto second =
        std::make_shared<ConfirmAlert>(nullptr, "", "OK", "", "B", ConfirmAlertOptions{.key = "k"});
    EXPECT_TRUE(f.addAlert(first, true));
    EXPECT_FALSE(f.addAlert(second, true)) << "equal keys";
    EXPECT_EQ(second->dismissListenerCount(), 0u);
    EXPECT_EQ(first->cornerRadius(), 10);
    EXPECT_EQ(plain->cornerRadius(), 20);

    auto before = f.alertsNotifier.value();
    EXPECT_TRUE(first->dismiss());
    EXPECT_FALSE(first->dismiss()) << "a second dismiss";
    EXPECT_TRUE(f.priorityAlertsNotifier.value().empty());
    EXPECT_EQ(f.alertsNotifier.value(), before);
    EXPECT_FALSE(f.removeAlert(*first));
    EXPECT_TRUE(f.addAlert(second, true)) << "the key is free again";

    timers.advance(AutoDismissAlert::kDefaultTimeout);
    EXPECT_TRUE(f.alertsNotifier.value().empty()) << "the plain alert timed out";
    EXPECT_EQ(f.priorityAlertsNotifier.value().size(), 1u) << "confirmations never time out";
}

struct ConfirmCase {
    const char* name;
    std::function<void(ConfirmAlert&)> act;
    bool tick;
    int confirms, cancels;
    std::optional<bool> stored;
};

class ConfirmTable : public OpenFileFixture, public ::testing::WithParamInterface<ConfirmCase> {
protected:
    void SetUp() override {
        OpenFileFixture::SetUp();
        settings = std::make_unique<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat);
        setAutoConfirmStore(settings.get());
    }
    void TearDown() override {
        OpenFileFixture::TearDown();
        setAutoConfirmStore(nullptr);
    }
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

TEST_P(ConfirmTable, CallbacksRunOnceAndTheChoiceIsStored) {
    const auto& c = GetParam();
    auto& f = openLogged();
    int confirms = 0, cancels = 0;
    auto alert = std::make_shared<ConfirmAlert>(
        [&] { ++confirms; }, "icon", "Delete", "Gone for good", "Delete?",
        ConfirmAlertOptions{.autoConfirmSetting = "confirm_delete", .cancel = [&] { ++cancels; }});
    EXPECT_FALSE(alert->dontShowAgain()) << "nothing stored yet";
    ASSERT_TRUE(f.addAlert(alert, true));
    alert->setDontShowAgainChoice(c.tick);
    c.act(*alert);
    c.act(*alert);
    alert->dismiss();
    EXPECT_EQ(confirms, c.confirms);
    EXPECT_EQ(cancels, c.cancels);
    EXPECT_TRUE(f.priorityAlertsNotifier.value().empty());
    auto value = settings->value("confirm_delete");
    EXPECT_EQ(value.isValid() ? std::optional<bool>(value.toBool()) : std::nullopt, c.stored);
    EXPECT_EQ(alert->dontShowAgain(), c.stored.value_or(false));
}

INSTANTIATE_TEST_SUITE_P(
    OpenFile, ConfirmTable,
    ::testing::Values(
        ConfirmCase{"confirm_ticked", [](ConfirmAlert& a) { a.confirmNow(); }, true, 1, 0, true},
        ConfirmCase{"confirm_unticked", [](ConfirmAlert& a) { a.confirmNow(); }, false, 1, 0,
                    false},
        ConfirmCase{"cancel_ticked", [](ConfirmAlert& a) { a.cancelNow(); }, true, 0, 1, true},
        ConfirmCase{
            "edit_mode_key",
            [](ConfirmAlert& a) { EXPECT_TRUE(a.handleShortcut(ShortcutActions::editMode())); },
            false, 1, 0, false},
        ConfirmCase{
            "cancel_key",
            [](ConfirmAlert& a) { EXPECT_TRUE(a.handleShortcut(ShortcutActions::cancel())); }, true,
            0, 1, true},
        ConfirmCase{"dismissed", [](ConfirmAlert& a) { a.dismiss(); }, true, 0, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenFileFixture, DisposeDismissesPriorityAlertsAndCancelsPendingConfirmations) {
    auto& f = open({}, OpenFileOptions{.underTestHarness = true});
    int cancels = 0;
    auto confirm = std::make_shared<ConfirmAlert>(
        nullptr, "", "OK", "", "Sure?", ConfirmAlertOptions{.cancel = [&] { ++cancels; }});
    auto plain = std::make_shared<SimpleAlert>("x");
    f.addAlert(confirm, true);
    f.addAlert(plain);
    f.setToast(Toast{"t"});
    f.dispose();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(confirm->dismissed());
    EXPECT_FALSE(plain->dismissed());
    EXPECT_EQ(plain->dismissListenerCount(), 0u) << "the file stopped listening";
    EXPECT_TRUE(f.alertsNotifier.value().empty());
    EXPECT_TRUE(f.priorityAlertsNotifier.value().empty());
    EXPECT_FALSE(f.toast());
    EXPECT_FALSE(f.addAlert(std::make_shared<SimpleAlert>("late"), true));
}

TEST(MeshHostBlock, MessagesNameTheReason) {
    EXPECT_NE(meshHostBlockMessage(MeshHostBlock::meshNeedsNodeMode).find("Can't add a mesh"),
              std::string::npos);
    EXPECT_NE(
        meshHostBlockMessage(MeshHostBlock::modeChangeHasNSlice).find("Remove the N-Slice first."),
        std::string::npos);
}

// ---- stage prompts ----

TEST_F(OpenFileFixture, ANewPromptCancelsTheOneItReplaces) {
    auto& f = openLogged();
    int cancels = 0;
    auto first = StagePrompt::clip(f, [&] { ++cancels; });
    EXPECT_EQ(f.stagePrompt(), first.get());
    auto second = StagePrompt::mask(f, nullptr);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(f.stagePrompt(), second.get());
    f.setStagePrompt(second);
    f.setStagePrompt(nullptr);
    EXPECT_EQ(cancels, 1) << "setting the same prompt or none cancels nothing";
    second->display();
    first->dismiss();
    EXPECT_EQ(f.stagePrompt(), second.get()) << "a prompt out of its slot leaves the slot alone";
    EXPECT_EQ(first->title(), "Pick a shape to use as a clipping source");
}

TEST_F(OpenFileFixture, PromptConfirmedAndCancelled) {
    auto& f = openLogged();
    Log calls;
    auto bind = StagePrompt::bind(
        f, [&] { calls.push_back("cancel"); }, [&] { calls.push_back("confirm"); });
    EXPECT_TRUE(bind->confirmReady().value());
    EXPECT_TRUE(bind->handleShortcut(ShortcutActions::editMode()));
    EXPECT_EQ(calls, (Log{"confirm"}));
    EXPECT_EQ(f.stagePrompt(), nullptr);
    bind->display();
    EXPECT_TRUE(bind->handleShortcut(ShortcutActions::cancel()));
    EXPECT_EQ(calls, (Log{"confirm", "cancel"}));
    EXPECT_EQ(f.stagePrompt(), nullptr);

    // Shortcuts off: the cancel key leaves the prompt.
    auto clip = StagePrompt::clip(f, [&] { calls.push_back("clip"); });
    EXPECT_FALSE(clip->handleShortcut(ShortcutActions::cancel()));
    EXPECT_EQ(f.stagePrompt(), clip.get());
    clip->close();
    EXPECT_EQ(f.stagePrompt(), nullptr);
    EXPECT_FALSE(clip->confirmReady().value()) << "no confirm button, never ready";

    // The target prompt lets the cancel shortcut bubble after closing.
    auto target = StagePrompt::target(f, nullptr, "set_parent_pick");
    EXPECT_EQ(target->title(), "Select the new parent");
    EXPECT_FALSE(target->handleShortcut(ShortcutActions::cancel()));
    EXPECT_EQ(f.stagePrompt(), nullptr);
    EXPECT_EQ(calls, (Log{"confirm", "cancel", "clip"}));
}

TEST_F(OpenFileFixture, StateMachinePromptHasItsOwnSlot) {
    auto& f = openLogged();
    auto prompt =
        StagePrompt::create(f, "select_constraint_target",
                            StagePromptOptions{.isStagePrompt = false, .displayOnInit = false});
    EXPECT_EQ(f.stateMachinePrompt(), nullptr);
    prompt->display();
    EXPECT_EQ(f.stateMachinePrompt(), prompt.get());
    EXPECT_EQ(f.stagePrompt(), nullptr);
    EXPECT_EQ(f.stagePromptBarCount().value(), 0)
        << "the state-machine prompt has no bar over the stage";
    prompt->confirmClose();
    EXPECT_EQ(f.stateMachinePrompt(), nullptr);
}

TEST_F(OpenFileFixture, PromptBarCountFollowsFreezeAndSelectOnly) {
    auto& f = openLogged();
    auto& count = f.stagePromptBarCount();
    EXPECT_EQ(count.value(), 0);
    f.freezeNotifier.setValue(true);
    EXPECT_EQ(count.value(), 1);
    EXPECT_EQ(f.stagePrompt()->title(), "Freeze active");
    f.selectOnlyNotifier.setValue({static_cast<SelectOnlyKind>(1)});
    EXPECT_EQ(count.value(), 2);
    f.selectOnlyPromptNotifier.value()->confirmClose();
    EXPECT_TRUE(f.selectOnlyNotifier.value().empty()) << "the select-only prompt ends select-only";
    EXPECT_EQ(count.value(), 1);
    f.stagePrompt()->close();
    EXPECT_FALSE(f.freezeNotifier.value());
    EXPECT_EQ(count.value(), 0);
}

}  // namespace
}  // namespace kavo::editor
