#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal/restore_callback.hpp"
#include "editor/kavo/editor_alert.hpp"
#include "editor/kavo/selection_context.hpp"
#include "utilities/observable/value_notifier.hpp"

class QKeyEvent;

namespace kavo::shortcuts {
class ShortcutAction;
}

namespace kavo::ui {
class FrameScheduler;
}

namespace kavo::editor {

class HierarchyTreeController;
class HighlightContext;
class Kavo;
enum class KavoEnvironment;
class OpenFileContext;
class StagePrompt;

// Change sets received so far of the total the server announced while a file loads.
struct SyncProgress {
    int64_t received = 0;
    int64_t total = 0;
    // received / total, 0 when the total is below 1.
    double fraction() const {
        return total < 1 ? 0.0 : static_cast<double>(received) / static_cast<double>(total);
    }
    // The fraction as a whole percentage, to the nearest.
    int percent() const;
    friend bool operator==(const SyncProgress&, const SyncProgress&) = default;
};

// The cloud record of a file.
struct File {
    std::optional<std::string> name{};
    int64_t fileId = 0;
    std::optional<int64_t> projectId{};
    std::optional<int64_t> libraryId{};
    std::string permissions{};
    bool isFileGrant = false;
    bool canWrite() const { return permissions.find('w') != std::string::npos; }
    friend bool operator==(const File&, const File&) = default;
};

struct FileRequestParams {
    std::optional<int64_t> projectId{};
    int64_t fileId = 0;
    std::optional<std::string> linkId{};
    friend bool operator==(const FileRequestParams&, const FileRequestParams&) = default;
};

enum class OpenFileState { loading, error, open, sleeping, timeout };
enum class EditorMode { design, animate };
enum class TreeMode { hierarchy, assets, data, agent };
// Which kinds of objects clicks may select while select-only is on; its values come with
// the editor modes.
enum class SelectOnlyKind : int {};

// A per-file manager or editing model as this file drives it: made with the file, told to
// start once the file's model is there and disposed in the file's order. Every subsystem's
// manager fills this in; the least one does nothing.
class FileManager {
public:
    virtual ~FileManager() = default;
    virtual void init() {}
    virtual void dispose() {}
};

// The managers the file makes in its constructor, in their order of creation.
enum class FileManagerSlot {
    renderDownload,
    renderQueue,
    embedUrl,
    shareFile,
    fileFonts,
    fileAudio,
    dataBind,
    targetFor,
    viewModel,
    pickwhip,
    announcement,
    agentConversation,
    agentStageIndicator,
    scriptingWorkspace,
    problem,
    performanceProfiles,
    viewport,
    count
};

// The editing models of one connection, rebuilt on each completed connection.
enum class EditingModelSlot {
    vertexEditor,
    nSlicerEditor,
    assetManager,
    assetTreeController,
    previewManager,
    dataTreeController,
    spaceTreeController,
    animationControllerCombined,
    animationsManager,
    animationTreeController,
    keyFrameManager,
    animationManager,
    revisionManager,
    pinnedFlyoutManager,
    count
};

struct FileManagerEntry {
    FileManagerSlot slot;
    std::string_view name;
    // Replaced by a new instance on each completed connection.
    bool renewedOnReset;
};
// The construction table: creation order, names and which are renewed.
const std::array<FileManagerEntry, static_cast<std::size_t>(FileManagerSlot::count)>&
fileManagerTable();
std::string_view editingModelName(EditingModelSlot slot);

// The model file of the editor as the open file drives it.
class EditorKavoFile {
public:
    virtual ~EditorKavoFile() = default;
    virtual void dispose() {}
    // Leaves the collaboration server.
    virtual void disconnect() {}
    // Takes the pending changes without an undo entry.
    virtual void captureWithoutJournal() {}
    // Writes what the local persistence has not yet written; `done` gets true once it is on
    // disk. Called at most once per shutdown; may answer at once.
    virtual void flush(std::function<void(bool written)> done) { done(true); }
};

// The canvas as the open file owns it.
class FileStage {
public:
    virtual ~FileStage() = default;
    virtual void dispose() {}
};

// How the file makes what it owns; the real subsystems replace the least forms here.
struct OpenFileFactories {
    std::function<std::unique_ptr<FileManager>(OpenFileContext&, FileManagerSlot)> manager{};
    std::function<std::unique_ptr<FileManager>(OpenFileContext&, EditingModelSlot)> editingModel{};
    std::function<std::unique_ptr<HierarchyTreeController>(OpenFileContext&)>
        hierarchyTreeController{};
};

struct OpenFileOptions {
    std::optional<std::string> linkId{};
    OpenFileFactories factories{};
    // Asks the app's libraries manager for a project's library.
    std::function<void(int64_t projectId, int64_t libraryId)> requestProjectLibrary{};
    // The view tree's scheduler; selection notifications wait for the end of a frame built.
    ui::FrameScheduler* scheduler = nullptr;
    // Whether a feature flag of that name is on; all are off without it.
    std::function<bool(std::string_view)> featureFlag{};
    // The platform runs under its test harness: plain alerts are listed, not toasted.
    bool underTestHarness = false;
};

// A developer command offered by the command search.
struct Command {
    std::string label{};
    std::function<void()> callback{};
};

// Walks handlers most recent first. Adding or removing while a walk is on copies the list,
// so the walked one never changes.
class ActionHandlerList {
public:
    using Handler = std::function<bool(const shortcuts::ShortcutAction&)>;

    // Keyed by the registrant: one handler per key.
    bool add(const void* key, Handler handler);
    bool remove(const void* key);
    bool contains(const void* key) const;
    // True when a handler consumed the action.
    bool dispatch(const shortcuts::ShortcutAction& action);
    int processing() const { return processing_; }
    std::size_t size() const { return current_->size(); }
    // True when the list walked is the current one.
    bool settled() const { return current_ == dispatched_; }

private:
    using Entries = std::vector<std::pair<const void*, Handler>>;
    void completeProcessing();

    std::shared_ptr<Entries> current_ = std::make_shared<Entries>();
    std::shared_ptr<Entries> dispatched_ = current_;
    int processing_ = 0;
};

// One file open in one tab: its record, its model and canvas once connected, its selection,
// modes, alerts, prompts and per-file managers.
class OpenFileContext {
public:
    using KeyHandler = std::function<bool(const QKeyEvent&)>;

    explicit OpenFileContext(File file = {}, Kavo* app = nullptr, OpenFileOptions options = {});
    virtual ~OpenFileContext();
    OpenFileContext(const OpenFileContext&) = delete;
    OpenFileContext& operator=(const OpenFileContext&) = delete;

    // Advances the file's animations; true while something still moves.
    virtual bool advance(double /*elapsedSeconds*/) { return false; }
    virtual bool isEditable() const { return file_.canWrite(); }
    // Absent until the server announced what the file's sync brings.
    virtual std::optional<SyncProgress> syncProgress() const { return std::nullopt; }
    // Fires on every change of the file's state and of its sync progress.
    utilities::ChangeNotifier& changes() { return stateChanged; }

    // Connecting; filled in by the connection work.
    virtual void connect() {}
    // A key went down or up while the file is active: the file stays awake a while longer.
    virtual void delaySleep() {}
    // A completed connection: takes the model file (when given) and the new stage, then
    // rebuilds the editing models.
    void completeConnection(std::unique_ptr<EditorKavoFile> core,
                            std::unique_ptr<FileStage> stage);
    void resetManagers();
    // Writes the model file's unsaved local changes; `done` gets true when nothing is left
    // unwritten (also without a model file).
    void flush(std::function<void(bool written)> done);
    void dispose();
    bool isDisposed() const { return disposed_; }

    // Readers.
    const File& file() const { return file_; }
    Kavo* app() const { return app_; }
    const std::optional<std::string>& linkId() const { return options_.linkId; }
    const std::string& tabName() const { return name.value(); }
    std::string updateName(std::string text);
    bool isLibrary() const { return file_.libraryId.has_value(); }
    FileRequestParams requestParams() const {
        return {file_.projectId, file_.fileId, options_.linkId};
    }
    bool isActive() const { return isActiveNotifier.value(); }
    void setActive(bool active);
    EditorKavoFile* core() const { return core_.get(); }
    FileStage* stage() const { return stageNotifier.value(); }
    void updateLibrary();
    // The file manager's cached record for this file, when it has one.
    void onFileDetails(const std::optional<File>& cached);

    FileManager& manager(FileManagerSlot slot) const;
    FileManager* editingModel(EditingModelSlot slot) const;
    utilities::ValueNotifier<FileManager*>& editingModelNotifier(EditingModelSlot slot);
    HighlightContext& highlightContext();

    // Actions.
    bool triggerAction(const shortcuts::ShortcutAction& action);
    bool releaseAction(const shortcuts::ShortcutAction& action);
    bool addActionHandler(const void* key, ActionHandlerList::Handler handler) {
        return actionHandlers_.add(key, std::move(handler));
    }
    bool removeActionHandler(const void* key) { return actionHandlers_.remove(key); }
    bool addReleaseActionHandler(const void* key, ActionHandlerList::Handler handler) {
        return releaseActionHandlers_.add(key, std::move(handler));
    }
    bool removeReleaseActionHandler(const void* key) { return releaseActionHandlers_.remove(key); }
    const ActionHandlerList& actionHandlers() const { return actionHandlers_; }
    const ActionHandlerList& releaseActionHandlers() const { return releaseActionHandlers_; }
    // The file's own actions, run when no handler consumed one; none is built in yet.
    void setBuiltInAction(const shortcuts::ShortcutAction& action, std::function<bool()> run);

    // Text-key focus: the callback clears the focus only while it still holds `handler`.
    core::RestoreCallback grabTextKeyFocus(std::shared_ptr<KeyHandler> handler);
    void releaseTextKeyFocus();
    // Whether something keeps the text-key focus from being released (a playing state
    // machine's keyboard capture, a blocking overlay).
    std::function<bool()> textKeyFocusPinned;

    // Key-drag toggling over keyframe buttons.
    void enableKeyDragToggling(bool value);
    void disableKeyDragToggling();
    bool consumeKeyDragAt(double x, double y);
    bool keyDragToggling() const { return keyDragToggling_; }
    bool keyDragValue() const { return keyDragValue_; }

    void startDragOperation();
    bool endDragOperation();
    // The app's environment decides; empty without an app.
    std::vector<Command> commands();
    // Empty outside the development and uat environments.
    std::vector<Command> commandsFor(KavoEnvironment environment);

    // Alerts and toast.
    bool addAlert(std::shared_ptr<EditorAlert> alert, bool isPriority = false);
    bool removeAlert(EditorAlert& alert);
    const std::optional<Toast>& toast() const { return toastNotifier.value(); }
    const Toast& setToast(Toast toast);
    void clearToast();

    // Prompts: setting a slot to a new prompt cancels the one it replaces.
    StagePrompt* stagePrompt() const { return stagePromptNotifier.value().get(); }
    void setStagePrompt(std::shared_ptr<StagePrompt> prompt);
    StagePrompt* stateMachinePrompt() const { return stateMachinePromptNotifier.value().get(); }
    void setStateMachinePrompt(std::shared_ptr<StagePrompt> prompt);
    utilities::ValueNotifier<int>& stagePromptBarCount();
    // Lets a prompt tell whether the file is still there.
    std::weak_ptr<void> lifetime() const { return alive_; }

    // Observables the views follow.
    utilities::ValueNotifier<std::string> name;
    utilities::ValueNotifier<bool> isLibraryNotifier{false};
    utilities::ChangeNotifier stateChanged;
    OpenFileState state = OpenFileState::loading;
    std::string errorMessage;
    bool hasConnected = false;
    utilities::ValueNotifier<bool> isActiveNotifier{false};
    utilities::ValueNotifier<FileStage*> stageNotifier{nullptr};
    utilities::ChangeNotifier coreAttached;
    SelectionContext<SelectableItem> selection;
    utilities::ValueNotifier<EditorMode> editorModeNotifier{EditorMode::design};
    utilities::ValueNotifier<TreeMode> treeModeNotifier{TreeMode::hierarchy};
    utilities::ValueNotifier<bool> dataBindActiveNotifier{false};
    utilities::ValueNotifier<bool> freezeNotifier{false};
    utilities::ValueNotifier<std::set<SelectOnlyKind>> selectOnlyNotifier;
    utilities::ValueNotifier<std::vector<std::shared_ptr<EditorAlert>>> alertsNotifier;
    utilities::ValueNotifier<std::vector<std::shared_ptr<EditorAlert>>> priorityAlertsNotifier;
    utilities::ValueNotifier<std::optional<Toast>> toastNotifier;
    utilities::ValueNotifier<std::shared_ptr<StagePrompt>> stagePromptNotifier;
    utilities::ValueNotifier<std::shared_ptr<StagePrompt>> selectOnlyPromptNotifier;
    utilities::ValueNotifier<std::shared_ptr<StagePrompt>> stateMachinePromptNotifier;
    utilities::ValueNotifier<int> agentDrawingCount{0};
    utilities::ValueNotifier<std::shared_ptr<KeyHandler>> textKeyFocusHandler;
    utilities::ChangeNotifier selectionDeleted;
    utilities::ChangeNotifier dirtCleaned;
    utilities::ValueNotifier<HierarchyTreeController*> hierarchyTreeControllerNotifier{nullptr};
    utilities::ValueNotifier<bool> showsSpaceTree{false};
    utilities::ValueNotifier<bool> suspectLayoutOffsetsNotifier{false};
    utilities::ValueNotifier<bool> showsDebugPanel{false};
    utilities::ValueNotifier<bool> showsChatStylePreview{false};

private:
    std::unique_ptr<FileManager> makeManager(FileManagerSlot slot);
    void disposeManagers();
    void attachBackboard();
    void disposeEditingModel(EditingModelSlot slot);
    void createEditingModel(EditingModelSlot slot);
    void flushRetiringHierarchyTreeController();
    void replacePrompt(utilities::ValueNotifier<std::shared_ptr<StagePrompt>>& slot,
                       std::shared_ptr<StagePrompt> prompt);
    void onFreezeChanged();
    void onSelectOnlyChanged();

    File file_;
    Kavo* app_;
    OpenFileOptions options_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool disposed_ = false;
    std::unique_ptr<EditorKavoFile> core_;
    std::unique_ptr<FileStage> stage_;
    std::array<std::unique_ptr<FileManager>, static_cast<std::size_t>(FileManagerSlot::count)>
        managers_;
    std::array<std::unique_ptr<FileManager>, static_cast<std::size_t>(EditingModelSlot::count)>
        editingModels_;
    std::array<utilities::ValueNotifier<FileManager*>,
               static_cast<std::size_t>(EditingModelSlot::count)>
        editingModelNotifiers_;
    std::unique_ptr<HierarchyTreeController> hierarchyTreeController_;
    // A replaced controller waits a second before it goes: its rows may still be animating.
    std::unique_ptr<HierarchyTreeController> retiringHierarchyTreeController_;
    utilities::TimerHandle retiringTimer_ = 0;
    utilities::TimerSource* retiringTimerSource_ = nullptr;
    std::unique_ptr<HighlightContext> highlightContext_;
    std::unique_ptr<utilities::ValueNotifier<int>> stagePromptBarCount_;
    std::vector<utilities::Subscription> promptBarSubscriptions_;
    ActionHandlerList actionHandlers_;
    ActionHandlerList releaseActionHandlers_;
    std::vector<std::pair<const shortcuts::ShortcutAction*, std::function<bool()>>> builtInActions_;
    bool keyDragToggling_ = false;
    bool keyDragValue_ = true;
    std::optional<std::pair<double, double>> lastKeyDragPosition_;
    utilities::Subscription freezeSubscription_;
    utilities::Subscription selectOnlySubscription_;
    utilities::Subscription librarySubscription_;
    std::vector<std::pair<EditorAlert*, utilities::Subscription>> alertSubscriptions_;
};

}  // namespace kavo::editor
