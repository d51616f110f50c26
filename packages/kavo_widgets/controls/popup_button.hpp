#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kavo_widgets/controls/popup_host.hpp"
#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

struct PopupButtonSettings {
    // The face, told whether the popup is open.
    std::function<void(Build&, bool open)> faceBuilder{};
    // Built when the popup opens.
    std::function<PopupItems(View& context)> itemsBuilder{};
    // Asked at each press; any answer other than none or true blocks the press.
    std::function<std::optional<bool>()> shouldOpen{};
    std::function<void(ListPopupHandle&)> onOpen{};
    std::function<void()> onClose{};
    double width = 0;
    QPointF arrowTweak{};
    bool includeCloseGuard = false;
    PopupDirection direction{};
    double directionPadding = 0;
    std::vector<PopupDirection> fallbackDirections{};
    // Shown on hover while the popup is closed.
    std::optional<Tip> tip{};
    // While open, the tips of the nearest tip root are suppressed.
    bool suppressTips = false;
};

// A button that opens a list popup on press and closes it on the next press.
class PopupButton : public ConfiguredView<PopupButtonSettings> {
public:
    bool isOpen() const { return popup_ && popup_->isOpen(); }
    // What a press does.
    void press();

protected:
    void build(Build& b) override;
    void dispose() override;

private:
    void closed();

    std::shared_ptr<ListPopupHandle> popup_;
    PopupHost* suppressedOn_ = nullptr;
};

}  // namespace kavo::ui
