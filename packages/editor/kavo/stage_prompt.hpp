#pragma once

#include <functional>
#include <memory>
#include <string>

#include "utilities/observable/value_notifier.hpp"

namespace kavo::shortcuts {
class ShortcutAction;
}

namespace kavo::editor {

class OpenFileContext;

struct StagePromptOptions {
    std::function<std::string()> titleBuilder{};
    utilities::Listenable* titleListenable = nullptr;
    std::function<void()> onConfirm{};
    std::function<void()> onCancel{};
    bool displayConfirmButton = true;
    bool displayCancelButton = true;
    bool enableShortcuts = true;
    bool bubbleCancelShortcut = false;
    bool isStagePrompt = true;
    bool displayOnInit = true;
};

// The bar over the stage saying the editor waits for something there, with "Done" and
// "Cancel". A prompt lives in one of the file's slots while shown.
class StagePrompt : public std::enable_shared_from_this<StagePrompt> {
public:
    using Options = StagePromptOptions;

    // Shared because the slots hold it; displayed at once unless displayOnInit is false.
    static std::shared_ptr<StagePrompt> create(OpenFileContext& file, std::string titleKey,
                                               Options options);

    static std::shared_ptr<StagePrompt> selectOnly(OpenFileContext& file);
    static std::shared_ptr<StagePrompt> freeze(OpenFileContext& file);
    static std::shared_ptr<StagePrompt> editNSlice(OpenFileContext& file,
                                                   std::function<void()> onConfirm);
    static std::shared_ptr<StagePrompt> clip(OpenFileContext& file, std::function<void()> onCancel);
    static std::shared_ptr<StagePrompt> mask(OpenFileContext& file, std::function<void()> onCancel);
    static std::shared_ptr<StagePrompt> bind(OpenFileContext& file, std::function<void()> onCancel,
                                             std::function<void()> onConfirm);
    static std::shared_ptr<StagePrompt> target(OpenFileContext& file,
                                               std::function<void()> onCancel,
                                               std::string titleKey = "select_constraint_target",
                                               bool bubbleCancelShortcut = true);

    // Puts the prompt in its slot and returns it.
    std::shared_ptr<StagePrompt> display();
    // Runs onCancel; the prompt stays.
    void cancel();
    // onCancel, then dismiss.
    void close();
    // onConfirm, then dismiss.
    void confirmClose();
    // Empties its slot when it still holds this prompt.
    void dismiss();
    // The builder's text, else the English text of the title key.
    std::string title() const;
    const std::string& titleKey() const { return titleKey_; }
    const Options& options() const { return options_; }
    utilities::ValueNotifier<bool>& confirmReady() { return confirmReady_; }
    void setDisplayConfirmReady(bool ready) { confirmReady_.setValue(ready); }
    // The bar's shortcuts: true when the action was consumed.
    bool handleShortcut(const shortcuts::ShortcutAction& action);

private:
    StagePrompt(OpenFileContext& file, std::string titleKey, Options options);

    // The file, reached only while it lives: a prompt may outlive it.
    OpenFileContext* file() const;

    OpenFileContext& file_;
    std::weak_ptr<void> fileAlive_;
    std::string titleKey_;
    Options options_;
    utilities::ValueNotifier<bool> confirmReady_{false};
};

// The English texts of the prompt titles by UI-string key; the key itself when unknown.
std::string stagePromptText(const std::string& key);

}  // namespace kavo::editor
