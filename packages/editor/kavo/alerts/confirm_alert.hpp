#pragma once

#include <functional>
#include <optional>
#include <string>

#include "editor/kavo/editor_alert.hpp"

class QSettings;

namespace kavo::shortcuts {
class ShortcutAction;
}

namespace kavo::editor {

// The store of the don't-show-again choices (not owned; null goes back to the default
// QSettings of the application).
void setAutoConfirmStore(QSettings* store);
QSettings& autoConfirmStore();

// The kind of confirmation a deletion asks for.
enum class DeleteConfirmType { none, animation, folder, viewModel };

struct ConfirmAlertOptions {
    std::string autoConfirmSetting{};
    std::optional<double> buttonWidth{};
    std::function<void()> cancel{};
    std::string cancelIcon{};
    std::optional<std::string> cancelLabel{};
    bool displayCancelButton = true;
    std::string key{};
    std::string readMoreLink{};
};

// A confirmation with a confirm and a cancel button. Dismissed any way but by confirming,
// it runs its cancel callback, once.
class ConfirmAlert : public PanelEditorAlert {
public:
    using Options = ConfirmAlertOptions;

    ConfirmAlert(std::function<void()> confirm, std::string confirmIcon, std::string confirmLabel,
                 std::string description, std::string title, Options options = {});

    bool dismiss() override;
    const std::string& key() const override { return options_.key; }
    double cornerRadius() const override { return 10; }

    // The confirm button (or the edit-mode shortcut while shown).
    void confirmNow();
    // The cancel button (or the cancel shortcut while shown).
    void cancelNow();
    // While shown: edit-mode confirms, cancel cancels, both consumed; others pass on.
    bool handleShortcut(const shortcuts::ShortcutAction& action);
    // The check box.
    void setDontShowAgainChoice(bool choice) { dontShowAgainChoice_ = choice; }
    bool dontShowAgainChoice() const { return dontShowAgainChoice_; }
    // What was stored under the auto-confirm key; false without a key or a stored value.
    bool dontShowAgain() const;
    bool confirmed() const { return confirmed_; }

    const std::string& title() const { return title_; }
    const std::string& description() const { return description_; }
    const std::string& confirmLabel() const { return confirmLabel_; }
    const std::string& confirmIcon() const { return confirmIcon_; }
    const Options& options() const { return options_; }
    std::string cancelLabel() const { return options_.cancelLabel.value_or("Cancel"); }

private:
    void storeChoice();

    std::function<void()> confirm_;
    std::string confirmIcon_;
    std::string confirmLabel_;
    std::string description_;
    std::string title_;
    Options options_;
    bool confirmed_ = false;
    bool dontShowAgainChoice_ = false;
};

// Why a component cannot take a mesh or an n-slice.
enum class MeshHostBlock {
    meshNeedsNodeMode,
    nsliceNeedsNodeMode,
    modeChangeHasMesh,
    modeChangeHasNSlice
};
// The English text of the reason.
std::string meshHostBlockMessage(MeshHostBlock block);

}  // namespace kavo::editor
