#include "editor/kavo/alerts/confirm_alert.hpp"

#include <QSettings>

#include "shortcuts/shortcut_action.hpp"

namespace kavo::editor {

namespace {
QSettings* installedAutoConfirmStore = nullptr;
}

void setAutoConfirmStore(QSettings* store) {
    installedAutoConfirmStore = store;
}

QSettings& autoConfirmStore() {
    if (installedAutoConfirmStore != nullptr) return *installedAutoConfirmStore;
    static QSettings fallback;
    return fallback;
}

ConfirmAlert::ConfirmAlert(std::function<void()> confirm, std::string confirmIcon,
                           std::string confirmLabel, std::string description, std::string title,
                           Options options)
    : PanelEditorAlert(false, kDefaultTimeout, 16),
      confirm_(std::move(confirm)),
      confirmIcon_(std::move(confirmIcon)),
      confirmLabel_(std::move(confirmLabel)),
      description_(std::move(description)),
      title_(std::move(title)),
      options_(std::move(options)) {}

bool ConfirmAlert::dismiss() {
    auto keep = weak_from_this().lock();
    bool first = EditorAlert::dismiss();
    if (first && !confirmed_ && options_.cancel) options_.cancel();
    return first;
}

void ConfirmAlert::storeChoice() {
    if (options_.autoConfirmSetting.empty()) return;
    autoConfirmStore().setValue(QString::fromStdString(options_.autoConfirmSetting),
                                dontShowAgainChoice_);
}

void ConfirmAlert::confirmNow() {
    if (dismissed()) return;
    auto keep = weak_from_this().lock();
    confirmed_ = true;
    dismiss();
    storeChoice();
    if (confirm_) confirm_();
}

void ConfirmAlert::cancelNow() {
    if (dismissed()) return;
    auto keep = weak_from_this().lock();
    storeChoice();
    dismiss();
}

bool ConfirmAlert::handleShortcut(const shortcuts::ShortcutAction& action) {
    if (&action == &shortcuts::ShortcutActions::editMode()) {
        confirmNow();
        return true;
    }
    if (&action == &shortcuts::ShortcutActions::cancel()) {
        cancelNow();
        return true;
    }
    return false;
}

bool ConfirmAlert::dontShowAgain() const {
    if (options_.autoConfirmSetting.empty()) return false;
    return autoConfirmStore()
        .value(QString::fromStdString(options_.autoConfirmSetting), false)
        .toBool();
}

std::string meshHostBlockMessage(MeshHostBlock block) {
    switch (block) {
        case MeshHostBlock::meshNeedsNodeMode:
            return "Can't add a mesh to this Component. Meshes only work on Components set to "
                   "Mode: Node. Change "
                   "Mode to Node first.";
        case MeshHostBlock::nsliceNeedsNodeMode:
            return "Can't add N-Slice to this Component. N-Slice only works on Components set to "
                   "Mode: Node. Change "
                   "Mode to Node first.";
        case MeshHostBlock::modeChangeHasMesh:
            return "Can't change Mode. This Component has a mesh, which only works in Node mode. "
                   "Remove the mesh "
                   "first.";
        case MeshHostBlock::modeChangeHasNSlice:
            return "Can't change Mode. This Component has an N-Slice, which only works in Node "
                   "mode. Remove the "
                   "N-Slice first.";
    }
    return {};
}

}  // namespace kavo::editor
