#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <Qt>

#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

// Where a popup opens relative to its target.
struct PopupDirection {
    Qt::Alignment targetAlignment = Qt::AlignBottom | Qt::AlignLeft;
    Qt::Alignment followerAlignment = Qt::AlignTop | Qt::AlignLeft;
    QPointF offsetDirection{0, 1};
    bool operator==(const PopupDirection&) const = default;
};

namespace popup_directions {
// Below, left-, right- and centre-aligned; right at the bottom, centre and top;
// above, right-, centre- and left-aligned; left at the bottom, centre and top.
const std::vector<PopupDirection>& all();
PopupDirection belowLeft();
}  // namespace popup_directions

// A hover tip.
struct Tip {
    std::string text;
    bool immediate = false;
    bool operator==(const Tip&) const = default;
    static Tip makeImmediate(std::string text) { return Tip{std::move(text), true}; }
};

// A row of a list popup; draws itself through its own item builder.
class PopupContextItem {
public:
    virtual ~PopupContextItem() = default;
    virtual void buildItem(Build& b, bool highlighted) const = 0;
};
using PopupItems = std::vector<std::shared_ptr<PopupContextItem>>;

// An open list popup.
class ListPopupHandle {
public:
    virtual ~ListPopupHandle() = default;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

struct ListPopupRequest {
    PopupItems items{};
    bool includeCloseGuard = false;
    PopupDirection direction{};
    double directionPadding = 0;
    std::vector<PopupDirection> fallbackDirections{};
    QPointF arrowTweak{};
    double width = 0;
    std::function<void()> onClose{};
};

struct InformableRequest {
    std::string text;
    PopupDirection direction{};
    std::vector<PopupDirection> fallbackDirections{};
    bool opaque = false;
};

// The editor's popup system (list popups, tips and info tips) as the controls
// of this layer use it. The editor provides one through PopupHostScope; without
// one, tips are not shown and popups do not open.
class PopupHost {
public:
    virtual ~PopupHost() = default;
    // Opens a list popup next to `anchor`.
    virtual std::shared_ptr<ListPopupHandle> showListPopup(View& anchor,
                                                           ListPopupRequest request) = 0;
    // Tips of the tip root nearest to `anchor`.
    virtual void suppressTips(View& anchor) = 0;
    virtual void encourageTips(View& anchor) = 0;
    // Declares a region showing `tip` on hover around `child`.
    virtual void tipRegion(Build& b, const Tip& tip, const ViewBuilder& child) = 0;
    // Declares a control with a discoverable info tip around `child`.
    virtual void informable(Build& b, const InformableRequest& request,
                            const ViewBuilder& child) = 0;
};

struct PopupHostScope {
    PopupHost* host = nullptr;
    bool operator==(const PopupHostScope&) const = default;
    static PopupHost* of(View& from);
};

}  // namespace kavo::ui
