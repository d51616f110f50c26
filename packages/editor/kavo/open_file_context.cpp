#include "editor/kavo/open_file_context.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "editor/kavo/alerts/simple_alert.hpp"
#include "editor/kavo/highlight_context.hpp"
#include "editor/kavo/kavo.hpp"
#include "editor/kavo/stage_prompt.hpp"
#include "shortcuts/shortcut_action.hpp"
#include "utilities/logging/error_reporting_client.hpp"

namespace kavo::editor {

namespace {

using ManagerTable = std::array<FileManagerEntry, static_cast<std::size_t>(FileManagerSlot::count)>;

constexpr ManagerTable kFileManagerTable{{
    {FileManagerSlot::renderDownload, "RenderDownloadManager", false},
    {FileManagerSlot::renderQueue, "RenderQueueManager", true},
    {FileManagerSlot::embedUrl, "EmbedUrlManager", false},
    {FileManagerSlot::shareFile, "ShareFileManager", false},
    {FileManagerSlot::fileFonts, "FileFontsManager", false},
    {FileManagerSlot::fileAudio, "FileAudioManager", false},
    {FileManagerSlot::dataBind, "DataBindManager", false},
    {FileManagerSlot::targetFor, "TargetForManager", false},
    {FileManagerSlot::viewModel, "ViewModelManager", false},
    {FileManagerSlot::pickwhip, "PickwhipManager", true},
    {FileManagerSlot::announcement, "AnnouncementManager", true},
    {FileManagerSlot::agentConversation, "AgentConversationManager", false},
    {FileManagerSlot::agentStageIndicator, "AgentStageIndicator", false},
    {FileManagerSlot::scriptingWorkspace, "ScriptingWorkspaceManager", false},
    {FileManagerSlot::problem, "ProblemManager", false},
    {FileManagerSlot::performanceProfiles, "PerformanceProfilesManager", false},
    {FileManagerSlot::viewport, "ViewportManager", false},
}};

constexpr std::array<std::string_view, static_cast<std::size_t>(EditingModelSlot::count)>
    kEditingModelNames{
        "VertexEditor",        "NSlicerEditor",
        "AssetManager",        "AssetTreeController",
        "PreviewManager",      "DataTreeController",
        "SpaceTreeController", "AnimationControllerCombined",
        "AnimationsManager",   "AnimationTreeController",
        "KeyFrameManager",     "AnimationManager",
        "ArtRevisionManager",  "PinnedFlyoutManager",
    };

constexpr std::size_t openFileSlotIndex(auto slot) {
    return static_cast<std::size_t>(slot);
}

// The hierarchy panel's controller until the panels come: nothing is expanded.
class CollapsedHierarchyTreeController : public HierarchyTreeController {
public:
    bool isExpanded(const HighlightComponent&) const override { return false; }
};

void openFileBreadcrumb(const char* message, const shortcuts::ShortcutAction& action) {
    utilities::Breadcrumb crumb;
    crumb.category = "action";
    crumb.message = message;
    crumb.level = utilities::ErrorReportLevel::info;
    crumb.data = {{"name", action.name()}};
    utilities::ErrorReportingClient::instance().addBreadcrumb(std::move(crumb));
}

}  // namespace

const ManagerTable& fileManagerTable() {
    return kFileManagerTable;
}

std::string_view editingModelName(EditingModelSlot slot) {
    return kEditingModelNames.at(openFileSlotIndex(slot));
}

int SyncProgress::percent() const {
    return static_cast<int>(std::lround(fraction() * 100.0));
}

// ---- action handler lists ----

bool ActionHandlerList::contains(const void* key) const {
    return std::any_of(current_->begin(), current_->end(),
                       [key](auto& e) { return e.first == key; });
}

void ActionHandlerList::completeProcessing() {
    if (current_ == dispatched_) return;
    // Only reached between dispatches, so no walk sees its list change.
    if (processing_ != 0) throw std::logic_error("handler list completed while it is walked");
    *dispatched_ = *current_;
    current_ = dispatched_;
}

bool ActionHandlerList::add(const void* key, Handler handler) {
    if (processing_ == 0) completeProcessing();
    if (contains(key)) return false;
    if (processing_ > 0) {
        auto copy = std::make_shared<Entries>(*current_);
        copy->emplace_back(key, std::move(handler));
        current_ = std::move(copy);
    } else {
        current_->emplace_back(key, std::move(handler));
    }
    return true;
}

bool ActionHandlerList::remove(const void* key) {
    if (processing_ == 0) completeProcessing();
    if (!contains(key)) return false;
    auto same = [key](auto& e) { return e.first == key; };
    if (processing_ > 0) {
        auto copy = std::make_shared<Entries>(*current_);
        copy->erase(std::find_if(copy->begin(), copy->end(), same));
        current_ = std::move(copy);
    } else {
        current_->erase(std::find_if(current_->begin(), current_->end(), same));
    }
    return true;
}

bool ActionHandlerList::dispatch(const shortcuts::ShortcutAction& action) {
    if (processing_ == 0) completeProcessing();
    // The counters come back down however the walk ends, a throwing handler included.
    struct Walk {
        ActionHandlerList& list;
        explicit Walk(ActionHandlerList& l) : list(l) { ++list.processing_; }
        ~Walk() { --list.processing_; }
    } walk(*this);
    std::shared_ptr<const Entries> walked = dispatched_;
    for (auto it = walked->rbegin(); it != walked->rend(); ++it) {
        if (it->second(action)) return true;
    }
    return false;
}

// ---- construction and disposal ----

OpenFileContext::OpenFileContext(File file, Kavo* app, OpenFileOptions options)
    : selection(options.scheduler),
      file_(std::move(file)),
      app_(app),
      options_(std::move(options)) {
    name.setValue(file_.name.value_or(""));
    isLibraryNotifier.setValue(file_.libraryId.has_value());
    for (const auto& entry : kFileManagerTable)
        managers_[openFileSlotIndex(entry.slot)] = makeManager(entry.slot);
    freezeSubscription_ = freezeNotifier.listen([this] { onFreezeChanged(); });
    selectOnlySubscription_ = selectOnlyNotifier.listen([this] { onSelectOnlyChanged(); });
    librarySubscription_ = isLibraryNotifier.listen([this] { updateLibrary(); });
    updateLibrary();
}

OpenFileContext::~OpenFileContext() {
    dispose();
    *alive_ = false;
}

std::unique_ptr<FileManager> OpenFileContext::makeManager(FileManagerSlot slot) {
    if (options_.factories.manager) {
        if (auto made = options_.factories.manager(*this, slot)) return made;
    }
    return std::make_unique<FileManager>();
}

FileManager& OpenFileContext::manager(FileManagerSlot slot) const {
    auto& made = managers_.at(openFileSlotIndex(slot));
    if (!made) throw std::logic_error("file manager read before it was made");
    return *made;
}

FileManager* OpenFileContext::editingModel(EditingModelSlot slot) const {
    return editingModels_.at(openFileSlotIndex(slot)).get();
}

utilities::ValueNotifier<FileManager*>& OpenFileContext::editingModelNotifier(
    EditingModelSlot slot) {
    return editingModelNotifiers_.at(openFileSlotIndex(slot));
}

void OpenFileContext::createEditingModel(EditingModelSlot slot) {
    std::unique_ptr<FileManager> made;
    if (options_.factories.editingModel) made = options_.factories.editingModel(*this, slot);
    if (!made) made = std::make_unique<FileManager>();
    editingModels_[openFileSlotIndex(slot)] = std::move(made);
    editingModelNotifier(slot).setValue(editingModel(slot));
}

void OpenFileContext::disposeEditingModel(EditingModelSlot slot) {
    // The notifier is cleared first so no view reads a disposed model.
    editingModelNotifier(slot).setValue(nullptr);
    if (auto model = std::move(editingModels_[openFileSlotIndex(slot)])) model->dispose();
}

void OpenFileContext::flushRetiringHierarchyTreeController() {
    if (retiringTimer_ != 0) retiringTimerSource_->cancel(std::exchange(retiringTimer_, 0));
    if (auto retiring = std::move(retiringHierarchyTreeController_)) retiring->dispose();
}

void OpenFileContext::attachBackboard() {
    std::unique_ptr<HierarchyTreeController> controller;
    if (options_.factories.hierarchyTreeController)
        controller = options_.factories.hierarchyTreeController(*this);
    if (!controller) controller = std::make_unique<CollapsedHierarchyTreeController>();
    hierarchyTreeController_ = std::move(controller);
    hierarchyTreeControllerNotifier.setValue(hierarchyTreeController_.get());
    coreAttached.notifyListeners();
}

void OpenFileContext::completeConnection(std::unique_ptr<EditorKavoFile> core,
                                         std::unique_ptr<FileStage> stage) {
    if (disposed_) throw std::logic_error("connection completed on a disposed file");
    if (core) {
        if (core_) core_->dispose();
        core_ = std::move(core);
    }
    if (stage) {
        stageNotifier.setValue(nullptr);
        if (auto old = std::move(stage_)) old->dispose();
        stage_ = std::move(stage);
        stageNotifier.setValue(stage_.get());
    }
    hasConnected = true;
    resetManagers();
}

void OpenFileContext::disposeManagers() {
    using S = EditingModelSlot;
    disposeEditingModel(S::vertexEditor);
    disposeEditingModel(S::nSlicerEditor);
    disposeEditingModel(S::dataTreeController);
    disposeEditingModel(S::assetTreeController);
    // No animation is edited any more.
    disposeEditingModel(S::animationManager);
    disposeEditingModel(S::keyFrameManager);
    disposeEditingModel(S::animationsManager);
    disposeEditingModel(S::assetManager);
    disposeEditingModel(S::previewManager);
    manager(FileManagerSlot::renderQueue).dispose();
    manager(FileManagerSlot::targetFor).dispose();
    manager(FileManagerSlot::viewModel).dispose();
    manager(FileManagerSlot::pickwhip).dispose();
    if (hierarchyTreeController_) {
        hierarchyTreeControllerNotifier.setValue(nullptr);
        flushRetiringHierarchyTreeController();
        retiringHierarchyTreeController_ = std::move(hierarchyTreeController_);
        retiringTimerSource_ = &utilities::timerSource();
        retiringTimer_ = retiringTimerSource_->start(std::chrono::seconds(1), [this] {
            retiringTimer_ = 0;
            flushRetiringHierarchyTreeController();
        });
    }
}

void OpenFileContext::resetManagers() {
    using S = EditingModelSlot;
    using M = FileManagerSlot;
    disposeManagers();
    createEditingModel(S::vertexEditor);
    createEditingModel(S::nSlicerEditor);
    attachBackboard();
    createEditingModel(S::assetManager);
    createEditingModel(S::assetTreeController);
    for (M slot : {M::embedUrl, M::fileFonts, M::dataBind, M::targetFor, M::viewModel,
                   M::scriptingWorkspace, M::problem}) {
        manager(slot).init();
    }
    createEditingModel(S::previewManager);
    createEditingModel(S::dataTreeController);
    for (S slot : {S::spaceTreeController, S::animationControllerCombined}) {
        disposeEditingModel(slot);
        createEditingModel(slot);
    }
    for (const auto& entry : kFileManagerTable) {
        if (!entry.renewedOnReset) continue;
        // The announcement manager is not disposed with the connection; its old instance is here.
        auto& held = managers_[openFileSlotIndex(entry.slot)];
        if (entry.slot == M::announcement) held->dispose();
        held = makeManager(entry.slot);
    }
    // What the set-up changed is in no undo entry.
    if (core_) core_->captureWithoutJournal();
}

void OpenFileContext::flush(std::function<void(bool written)> done) {
    if (core_ && !disposed_) {
        core_->flush(std::move(done));
    } else {
        done(true);
    }
}

void OpenFileContext::dispose() {
    using S = EditingModelSlot;
    using M = FileManagerSlot;
    if (disposed_) return;
    disposed_ = true;
    selection.clear(false, false);
    if (core_) core_->dispose();
    freezeSubscription_.cancel();
    selectOnlySubscription_.cancel();
    manager(M::agentStageIndicator).dispose();
    manager(M::agentConversation).dispose();
    manager(M::renderDownload).dispose();
    disposeManagers();
    if (core_) core_->disconnect();
    if (stage_) stage_->dispose();
    manager(M::fileFonts).dispose();
    for (M slot : {M::problem, M::scriptingWorkspace, M::performanceProfiles, M::viewport})
        manager(slot).dispose();
    stageNotifier.setValue(nullptr);
    alertsNotifier.setValue({});
    clearToast();
    // A pending confirmation runs its cancel callback; the file no longer listens.
    for (auto& alert : std::vector<std::shared_ptr<EditorAlert>>(priorityAlertsNotifier.value())) {
        std::erase_if(alertSubscriptions_, [&](auto& entry) { return entry.first == alert.get(); });
        alert->dismiss();
    }
    priorityAlertsNotifier.setValue({});
    alertSubscriptions_.clear();
    stagePromptNotifier.setValue(nullptr);
    selectOnlyPromptNotifier.setValue(nullptr);
    hierarchyTreeControllerNotifier.setValue(nullptr);
    textKeyFocusHandler.setValue(nullptr);
    for (S slot : {S::animationsManager, S::keyFrameManager, S::animationManager, S::assetManager,
                   S::assetTreeController, S::dataTreeController, S::spaceTreeController,
                   S::animationTreeController, S::animationControllerCombined, S::previewManager,
                   S::revisionManager, S::pinnedFlyoutManager, S::vertexEditor, S::nSlicerEditor}) {
        disposeEditingModel(slot);
    }
    librarySubscription_.cancel();
    // Made in the constructor and not released by the steps above.
    for (M slot : {M::embedUrl, M::shareFile, M::fileAudio, M::dataBind, M::announcement})
        manager(slot).dispose();
    flushRetiringHierarchyTreeController();
    if (auto controller = std::move(hierarchyTreeController_)) controller->dispose();
    promptBarSubscriptions_.clear();
    selection.dispose();
}

// ---- record and library ----

std::string OpenFileContext::updateName(std::string text) {
    name.setValue(text);
    return text;
}

void OpenFileContext::setActive(bool active) {
    // Sleep follows the active tab once the sleep work is in.
    isActiveNotifier.setValue(active);
}

void OpenFileContext::updateLibrary() {
    if (!file_.libraryId || !file_.projectId || !options_.requestProjectLibrary) return;
    options_.requestProjectLibrary(*file_.projectId, *file_.libraryId);
}

void OpenFileContext::onFileDetails(const std::optional<File>& cached) {
    if (!cached) return;
    file_ = *cached;
    isLibraryNotifier.setValue(file_.libraryId.has_value());
    if (file_.name) name.setValue(*file_.name);
}

HighlightContext& OpenFileContext::highlightContext() {
    if (!highlightContext_)
        highlightContext_ = std::make_unique<HighlightContext>(hierarchyTreeControllerNotifier);
    return *highlightContext_;
}

// ---- actions ----

void OpenFileContext::setBuiltInAction(const shortcuts::ShortcutAction& action,
                                       std::function<bool()> run) {
    std::erase_if(builtInActions_, [&](auto& e) { return e.first == &action; });
    builtInActions_.emplace_back(&action, std::move(run));
}

bool OpenFileContext::triggerAction(const shortcuts::ShortcutAction& action) {
    openFileBreadcrumb("trigger", action);
    auto& showActions = shortcuts::ShortcutActions::showActions();
    if (&action == &showActions) {
        // The app flips the toggle after us: the text names the state after the flip.
        addAlert(std::make_shared<ActionAlert>(showActions.value() ? "Show Actions: OFF"
                                                                   : "Show Actions: ON"));
        return false;
    }
    bool handled = actionHandlers_.dispatch(action);
    if (!handled) {
        for (auto& [builtIn, run] : builtInActions_) {
            if (builtIn == &action) {
                handled = run();
                break;
            }
        }
    }
    if (handled && showActions.value())
        addAlert(std::make_shared<ActionAlert>("ACTION " + action.name()));
    return handled;
}

bool OpenFileContext::releaseAction(const shortcuts::ShortcutAction& action) {
    openFileBreadcrumb("release", action);
    return releaseActionHandlers_.dispatch(action);
}

core::RestoreCallback OpenFileContext::grabTextKeyFocus(std::shared_ptr<KeyHandler> handler) {
    textKeyFocusHandler.setValue(handler);
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<KeyHandler> held = handler;
    return core::RestoreCallback([this, alive, held] {
        auto living = alive.lock();
        if (!living || !*living) return false;
        auto mine = held.lock();
        if (!mine || textKeyFocusHandler.value() != mine) return false;
        textKeyFocusHandler.setValue(nullptr);
        return true;
    });
}

void OpenFileContext::releaseTextKeyFocus() {
    if (textKeyFocusPinned && textKeyFocusPinned()) return;
    textKeyFocusHandler.setValue(nullptr);
}

void OpenFileContext::enableKeyDragToggling(bool value) {
    keyDragToggling_ = true;
    keyDragValue_ = value;
}

void OpenFileContext::disableKeyDragToggling() {
    keyDragToggling_ = false;
    lastKeyDragPosition_.reset();
}

bool OpenFileContext::consumeKeyDragAt(double x, double y) {
    if (!keyDragToggling_) return false;
    if (lastKeyDragPosition_) {
        double dx = x - lastKeyDragPosition_->first;
        double dy = y - lastKeyDragPosition_->second;
        if (dx * dx + dy * dy < 16) return false;
    }
    lastKeyDragPosition_ = std::make_pair(x, y);
    return true;
}

void OpenFileContext::startDragOperation() {
    if (app_ != nullptr) app_->startDragOperation();
}

bool OpenFileContext::endDragOperation() {
    if (app_ != nullptr) app_->endDragOperation();
    return false;
}

std::vector<Command> OpenFileContext::commands() {
    if (app_ == nullptr) return {};
    return commandsFor(app_->environment());
}

std::vector<Command> OpenFileContext::commandsFor(KavoEnvironment environment) {
    if (environment != KavoEnvironment::uat && environment != KavoEnvironment::development)
        return {};
    auto flag = [this](std::string_view name) {
        return options_.featureFlag && options_.featureFlag(name);
    };
    std::vector<Command> list{
        {"Toggle Debug Panel", [this] { showsDebugPanel.setValue(!showsDebugPanel.value()); }}};
    if (flag("enableChatStylePreview")) {
        list.push_back({"Toggle Chat Style Preview", [this] {
                            showsChatStylePreview.setValue(!showsChatStylePreview.value());
                        }});
    }
    return list;
}

// ---- alerts and toast ----

bool OpenFileContext::addAlert(std::shared_ptr<EditorAlert> alert, bool isPriority) {
    if (!alert || disposed_) return false;
    if (!options_.underTestHarness && !isPriority) {
        if (auto* simple = dynamic_cast<SimpleAlert*>(alert.get())) {
            setToast(Toast::fromSimpleAlert(*simple));
            return true;
        }
    }
    alert->setPriority(isPriority);
    auto& list = isPriority ? priorityAlertsNotifier : alertsNotifier;
    auto next = list.value();
    const std::string& key = alert->key();
    if (!key.empty() &&
        std::any_of(next.begin(), next.end(), [&](auto& a) { return a->key() == key; }))
        return false;
    if (std::find(next.begin(), next.end(), alert) != next.end()) return false;
    next.push_back(alert);
    alertSubscriptions_.emplace_back(alert.get(),
                                     alert->onDismiss([this](EditorAlert& a) { removeAlert(a); }));
    list.setValue(std::move(next));
    return true;
}

bool OpenFileContext::removeAlert(EditorAlert& alert) {
    std::erase_if(alertSubscriptions_, [&](auto& entry) { return entry.first == &alert; });
    auto listed = [&](auto& list) {
        return std::any_of(list.value().begin(), list.value().end(),
                           [&](auto& a) { return a.get() == &alert; });
    };
    auto& list = listed(priorityAlertsNotifier) ? priorityAlertsNotifier : alertsNotifier;
    auto next = list.value();
    if (std::erase_if(next, [&](auto& a) { return a.get() == &alert; }) == 0) return false;
    list.setValue(std::move(next));
    return true;
}

const Toast& OpenFileContext::setToast(Toast toast) {
    toastNotifier.setValue(std::move(toast));
    return *toastNotifier.value();
}

void OpenFileContext::clearToast() {
    toastNotifier.setValue(std::nullopt);
}

// ---- prompts ----

void OpenFileContext::replacePrompt(utilities::ValueNotifier<std::shared_ptr<StagePrompt>>& slot,
                                    std::shared_ptr<StagePrompt> prompt) {
    if (slot.value() == prompt) return;
    if (prompt && slot.value()) {
        // Kept alive through its cancel callback, which may set the slot again.
        auto old = slot.value();
        old->cancel();
    }
    slot.setValue(std::move(prompt));
}

void OpenFileContext::setStagePrompt(std::shared_ptr<StagePrompt> prompt) {
    replacePrompt(stagePromptNotifier, std::move(prompt));
}

void OpenFileContext::setStateMachinePrompt(std::shared_ptr<StagePrompt> prompt) {
    replacePrompt(stateMachinePromptNotifier, std::move(prompt));
}

utilities::ValueNotifier<int>& OpenFileContext::stagePromptBarCount() {
    if (!stagePromptBarCount_) {
        stagePromptBarCount_ = std::make_unique<utilities::ValueNotifier<int>>(0);
        auto recount = [this] {
            stagePromptBarCount_->setValue((stagePromptNotifier.value() ? 1 : 0) +
                                           (selectOnlyPromptNotifier.value() ? 1 : 0));
        };
        recount();
        promptBarSubscriptions_.push_back(stagePromptNotifier.listen(recount));
        promptBarSubscriptions_.push_back(selectOnlyPromptNotifier.listen(recount));
    }
    return *stagePromptBarCount_;
}

void OpenFileContext::onFreezeChanged() {
    if (freezeNotifier.value()) {
        setStagePrompt(StagePrompt::freeze(*this));
    } else if (stagePrompt() != nullptr && stagePrompt()->titleKey() == "freeze_active") {
        setStagePrompt(nullptr);
    }
}

void OpenFileContext::onSelectOnlyChanged() {
    if (selectOnlyNotifier.value().empty()) {
        selectOnlyPromptNotifier.setValue(nullptr);
    } else if (!selectOnlyPromptNotifier.value()) {
        selectOnlyPromptNotifier.setValue(StagePrompt::selectOnly(*this));
    }
}

}  // namespace kavo::editor
