#include "editor/kavo/stage_prompt.hpp"

#include <map>

#include "editor/kavo/open_file_context.hpp"
#include "shortcuts/shortcut_action.hpp"

namespace kavo::editor {

std::string stagePromptText(const std::string& key) {
    static const std::map<std::string, std::string, std::less<>> texts{
        {"select_only_active", "Select only {0}"},
        {"freeze_active", "Freeze active"},
        {"editing_nslice", "Editing N-Slice"},
        {"clip_active", "Pick a shape to use as a clipping source"},
        {"mask_active", "Pick a layer to use as a mask"},
        {"bind_bones", "Select which bones to bind"},
        {"select_constraint_target", "Select a target"},
        {"set_parent_pick", "Select the new parent"},
    };
    auto it = texts.find(key);
    return it == texts.end() ? key : it->second;
}

StagePrompt::StagePrompt(OpenFileContext& file, std::string titleKey, Options options)
    : file_(file),
      fileAlive_(file.lifetime()),
      titleKey_(std::move(titleKey)),
      options_(std::move(options)) {}

std::shared_ptr<StagePrompt> StagePrompt::create(OpenFileContext& file, std::string titleKey,
                                                 Options options) {
    std::shared_ptr<StagePrompt> prompt(
        new StagePrompt(file, std::move(titleKey), std::move(options)));
    if (prompt->options_.displayOnInit) prompt->display();
    if (prompt->options_.displayConfirmButton) prompt->confirmReady_.setValue(true);
    return prompt;
}

OpenFileContext* StagePrompt::file() const {
    auto alive = fileAlive_.lock();
    return alive && *std::static_pointer_cast<bool>(alive) ? &file_ : nullptr;
}

std::shared_ptr<StagePrompt> StagePrompt::display() {
    if (auto* f = file()) {
        if (options_.isStagePrompt) {
            f->setStagePrompt(shared_from_this());
        } else {
            f->setStateMachinePrompt(shared_from_this());
        }
    }
    return shared_from_this();
}

void StagePrompt::cancel() {
    if (options_.onCancel) options_.onCancel();
}

void StagePrompt::close() {
    auto keep = shared_from_this();
    cancel();
    dismiss();
}

void StagePrompt::confirmClose() {
    auto keep = shared_from_this();
    if (options_.onConfirm) options_.onConfirm();
    dismiss();
}

void StagePrompt::dismiss() {
    auto* f = file();
    if (f == nullptr) return;
    if (options_.isStagePrompt) {
        if (f->stagePrompt() == this) f->setStagePrompt(nullptr);
    } else if (f->stateMachinePrompt() == this) {
        f->setStateMachinePrompt(nullptr);
    }
}

std::string StagePrompt::title() const {
    if (options_.titleBuilder) {
        std::string built = options_.titleBuilder();
        if (!built.empty()) return built;
    }
    return stagePromptText(titleKey_);
}

bool StagePrompt::handleShortcut(const shortcuts::ShortcutAction& action) {
    if (!options_.enableShortcuts) return false;
    if (&action == &shortcuts::ShortcutActions::cancel()) {
        close();
        return !options_.bubbleCancelShortcut;
    }
    if (&action == &shortcuts::ShortcutActions::editMode()) {
        if (options_.onConfirm) confirmClose();
        return true;
    }
    return false;
}

std::shared_ptr<StagePrompt> StagePrompt::selectOnly(OpenFileContext& file) {
    auto end = [&file] { file.selectOnlyNotifier.setValue({}); };
    return create(file, "select_only_active",
                  {.titleListenable = &file.selectOnlyNotifier,
                   .onConfirm = end,
                   .onCancel = end,
                   .displayCancelButton = false,
                   .displayOnInit = false});
}

std::shared_ptr<StagePrompt> StagePrompt::freeze(OpenFileContext& file) {
    auto end = [&file] { file.freezeNotifier.setValue(false); };
    return create(
        file, "freeze_active",
        {.onConfirm = end, .onCancel = end, .displayCancelButton = false, .displayOnInit = false});
}

std::shared_ptr<StagePrompt> StagePrompt::editNSlice(OpenFileContext& file,
                                                     std::function<void()> onConfirm) {
    return create(file, "editing_nslice",
                  {.onConfirm = std::move(onConfirm),
                   .displayCancelButton = false,
                   .enableShortcuts = false});
}

std::shared_ptr<StagePrompt> StagePrompt::clip(OpenFileContext& file,
                                               std::function<void()> onCancel) {
    return create(
        file, "clip_active",
        {.onCancel = std::move(onCancel), .displayConfirmButton = false, .enableShortcuts = false});
}

std::shared_ptr<StagePrompt> StagePrompt::mask(OpenFileContext& file,
                                               std::function<void()> onCancel) {
    return create(
        file, "mask_active",
        {.onCancel = std::move(onCancel), .displayConfirmButton = false, .enableShortcuts = false});
}

std::shared_ptr<StagePrompt> StagePrompt::bind(OpenFileContext& file,
                                               std::function<void()> onCancel,
                                               std::function<void()> onConfirm) {
    return create(file, "bind_bones",
                  {.onConfirm = std::move(onConfirm), .onCancel = std::move(onCancel)});
}

std::shared_ptr<StagePrompt> StagePrompt::target(OpenFileContext& file,
                                                 std::function<void()> onCancel,
                                                 std::string titleKey, bool bubbleCancelShortcut) {
    return create(file, std::move(titleKey),
                  {.onCancel = std::move(onCancel),
                   .displayConfirmButton = false,
                   .bubbleCancelShortcut = bubbleCancelShortcut});
}

}  // namespace kavo::editor
