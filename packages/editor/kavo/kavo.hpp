#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavo_api/api/user_manager.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::ui {
class FrameScheduler;
}

namespace kavo::shortcuts {
class ShortcutAction;
class ShortcutKeyBinding;
enum class ShortcutKey : int;
}  // namespace kavo::shortcuts

namespace kavo::editor {

class AppStateManager;
struct File;
class KavoSettings;
class OpenFileContext;
class VizirManager;

// One tab of the title row: a file tab holds its open file, the home tab holds none.
struct KavoTabItem {
    std::shared_ptr<OpenFileContext> fileContext{};
};
using KavoTab = std::shared_ptr<KavoTabItem>;

// Declared with the selection; its first value is single.
enum class SelectionMode;

// Something outside the open file that may act on a shortcut (a panel, a dialog's owner).
class ShortcutActionDelegate {
public:
    virtual ~ShortcutActionDelegate() = default;
    // Answers (now or later) with true when it handled the action.
    virtual void onShortcutAction(const shortcuts::ShortcutAction& action,
                                  std::function<void(bool handled)> answer) = 0;
};

// Whether a native dialog (file picker, message box) has the app; keys are left to it.
class DialogState {
public:
    static DialogState& instance();
    bool isOpen() const { return open_ > 0; }
    void opened() { ++open_; }
    void closed() { open_ = open_ > 0 ? open_ - 1 : 0; }

private:
    int open_ = 0;
};

// How the process ends once the open files are written.
enum class ShutdownKind { quit, restart };

enum class KavoEnvironment { development, uat, preprod, prod };

// The value named exactly by `name`; development for any other text.
KavoEnvironment kavoEnvironmentFrom(std::string_view name);
std::string_view kavoEnvironmentName(KavoEnvironment environment);
// "KavoEnvironment." and the name.
std::string kavoEnvironmentText(KavoEnvironment environment);

inline constexpr std::string_view kEditorVersionHeader = "Kavo-Editor-Version";

// What the controller reaches of the rest of the app.
struct KavoServices {
    api::WebServiceClient& api;
    api::UserManager& users;
    AppStateManager& appState;
    VizirManager& navigation;
    KavoSettings& settings;
};

// The app controller: one for the process. Brings the signed-in session up, runs the frame
// callback that advances the active file, and keeps the app-wide flags views observe.
class Kavo {
public:
    using RetryScheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    explicit Kavo(KavoServices services);
    ~Kavo();
    Kavo(const Kavo&) = delete;
    Kavo& operator=(const Kavo&) = delete;

    KavoEnvironment environment() const { return environment_; }

    // The view tree's scheduler, for the frame callback (set once the root view runs). Set
    // it to null before the scheduler goes away.
    void setFrameScheduler(ui::FrameScheduler* scheduler);
    // How a retry waits; a Qt timer by default, tests step it by hand.
    void setRetryScheduler(RetryScheduler scheduler) { retry_ = std::move(scheduler); }
    std::chrono::milliseconds retryInterval() const { return std::chrono::milliseconds(1000); }

    // Brings the session up and installs the frame callback. Errors go to the error policy;
    // an unreachable backend shows the disconnected screen and is asked again until it answers.
    void initialize();
    bool initialized() const { return frameCallbackId_ != 0 || frameCallbackPending_; }
    int initializeAttempts() const { return initializeAttempts_; }

    void drawFrame(std::chrono::microseconds timeStamp);
    double lastElapsedSeconds() const { return lastElapsed_; }
    bool isAnimating() const { return isAnimating_; }

    void onNewMe(const std::optional<api::Me>& me, bool travel = true);
    const std::optional<api::Me>& me() const { return me_; }

    utilities::ValueNotifier<OpenFileContext*>& activeFile() { return activeFile_; }

    void startShowingModal();
    void completeShowingModal();
    int modalCount() const { return modalCount_; }
    bool isShowingModal() const { return modal_.value(); }

    void startDragOperation();
    bool endDragOperation();
    bool isDragging() const { return dragging_.value(); }
    const utilities::ValueListenable<bool>& draggingListenable() const { return dragging_; }

    // File tabs. The home tab is one constant, never part of `tabs()`.
    using FileContextFactory = std::function<std::shared_ptr<OpenFileContext>(
        const File& file, const std::optional<std::string>& linkId)>;
    // How a tab's open file is made; a plain OpenFileContext by default.
    void setFileContextFactory(FileContextFactory factory) { makeFileContext_ = std::move(factory); }
    static const KavoTab& homeTab();
    const std::vector<KavoTab>& tabs() const { return tabs_; }
    const KavoTab& selectedTab() const { return selectedTab_; }
    utilities::ChangeNotifier& tabsChanged() { return tabsChanged_; }
    // Closed files, oldest first, one per file id, at most `kRecentlyClosedLimit`.
    const std::vector<File>& recentlyClosed() const;
    static constexpr std::size_t kRecentlyClosedLimit = 20;

    // The file's tab (made when missing) selected and its file active, after connecting.
    OpenFileContext& openFile(const File& file, std::optional<std::string> linkId = std::nullopt);
    // Navigates to the file's editor view, which opens it.
    void open(const File& file, std::optional<int64_t> objectId = std::nullopt);
    void changeActiveFile(OpenFileContext* fileContext);
    // Makes the home tab current.
    void changeActiveTab();
    // Tabs are taken by value: the caller's may be an element these change.
    void selectTab(KavoTab tab);
    void closeTab(KavoTab tab);
    void closeTabs(std::vector<KavoTab> tabs);
    // Closes the tabs that pass; the files of those that had one.
    std::vector<File> closeTabsWhere(const std::function<bool(const KavoTabItem&)>& test);
    void cycleFileTab(int direction);
    void reopenClosedTab();
    bool isFileOpen(const File& file) const;

    // Orderly end: every tab is closed and its file's local changes written before the
    // process exits or starts again. Later requests while one runs are ignored.
    void shutdown(ShutdownKind kind);
    bool shuttingDown() const { return shutdown_.has_value(); }
    bool shutdownFinished() const { return shutdownFinished_; }
    // What ends the process once the files are written; by default exits the event loop,
    // after starting the program again for a restart.
    void setShutdownHook(std::function<void(ShutdownKind)> hook) { shutdownHook_ = std::move(hook); }

    // Shortcut keys, as the app-wide key listener list hands them over; true when an action
    // was triggered.
    bool _onRawKeyPress(shortcuts::ShortcutKey key, bool isDown, bool isRepeat);
    // App-level dispatch: the open file first, then the app's own effect, then the delegates.
    void triggerAction(const shortcuts::ShortcutAction& action);
    // The app is active again: keys let go of elsewhere are released here.
    void reconcileOnResume(const std::vector<shortcuts::ShortcutKey>& physicallyPressed);
    // A pointer went down: a held "play" must not reach the file when its key comes up.
    void cancelPress();
    const std::vector<shortcuts::ShortcutKey>& pressedKeys() const { return pressedKeys_; }
    const std::vector<const shortcuts::ShortcutAction*>& activeActions() const {
        return activeActions_;
    }
    utilities::ValueNotifier<SelectionMode>& selectionMode() { return selectionMode_; }
    // Delegates are asked in the order added; remove one before it goes.
    void addShortcutDelegate(ShortcutActionDelegate* delegate);
    void removeShortcutDelegate(ShortcutActionDelegate* delegate);
    // Whether the app's own focus node has the keyboard (no text field has it); yes by default.
    void setAppFocusTest(std::function<bool()> test) { appHasFocus_ = std::move(test); }
    // Closes the application window ("close-tab" on the home tab).
    void setCloseWindow(std::function<void()> close) { closeWindow_ = std::move(close); }
    void setKeyBinding(const shortcuts::ShortcutKeyBinding* binding) { keyBinding_ = binding; }
    void setUseNewShortcuts(bool useNew) { useNewShortcuts_ = useNew; }

private:
    void registerKeyListener();
    void unregisterKeyListener();
    bool appUnfocused() const { return appHasFocus_ && !appHasFocus_(); }
    bool applyAppAction(const shortcuts::ShortcutAction& action);
    void askDelegates(const shortcuts::ShortcutAction* action, std::size_t from);
    void addTab(const KavoTab& tab);
    void recordClosed(const File& file);
    void disposeAfterFrame(std::shared_ptr<OpenFileContext> fileContext);
    void afterSelectedClosed();
    void finishShutdown();

    void initializeSession();
    void afterFirstUser();
    void navigateFirst();
    void retryWhenBackendAnswers();
    void installFrameCallback();

    KavoServices services_;
    KavoEnvironment environment_;
    ui::FrameScheduler* scheduler_ = nullptr;
    RetryScheduler retry_;
    int frameCallbackId_ = 0;
    bool frameCallbackPending_ = false;
    bool disconnectedByInitialize_ = false;
    int initializeAttempts_ = 0;
    std::optional<api::Me> me_;
    utilities::Subscription meSubscription_;
    utilities::ValueNotifier<OpenFileContext*> activeFile_{nullptr};
    utilities::ValueNotifier<bool> modal_{false};
    utilities::ValueNotifier<bool> dragging_{false};
    int modalCount_ = 0;
    int64_t lastFrameTime_ = 0;
    bool isAnimating_ = false;
    double lastElapsed_ = 0;
    bool launchReported_ = false;
    FileContextFactory makeFileContext_;
    std::vector<KavoTab> tabs_;
    KavoTab selectedTab_;
    std::vector<File> recentlyClosed_;
    utilities::ChangeNotifier tabsChanged_;
    std::optional<ShutdownKind> shutdown_;
    bool shutdownFinished_ = false;
    std::vector<std::shared_ptr<OpenFileContext>> closingFiles_;
    std::vector<shortcuts::ShortcutKey> pressedKeys_;
    bool commandDown_ = false;
    utilities::ValueNotifier<SelectionMode> selectionMode_{SelectionMode{}};
    std::vector<const shortcuts::ShortcutAction*> activeActions_;
    std::vector<const shortcuts::ShortcutAction*> cancelledPresses_;
    std::vector<ShortcutActionDelegate*> shortcutDelegates_;
    std::function<bool()> appHasFocus_;
    std::function<void()> closeWindow_;
    const shortcuts::ShortcutKeyBinding* keyBinding_ = nullptr;
    bool useNewShortcuts_ = false;
    int keyListenerId_ = 0;
    std::function<void(ShutdownKind)> shutdownHook_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavo::editor
