#include "kavo_widgets/controls/popup_button.hpp"

#include <QPointer>

#include "kavo_widgets/controls/click_listener.hpp"
#include "kavo_widgets/framework/scope.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::ui {

PopupHost* PopupHostScope::of(View& from) {
    const auto* found = Scope<PopupHostScope>::of(from);
    return found ? found->host : nullptr;
}

namespace popup_directions {
namespace {
PopupDirection make(Qt::Alignment target, Qt::Alignment follower, QPointF offset) {
    return PopupDirection{target, follower, offset};
}
}  // namespace

const std::vector<PopupDirection>& all() {
    static const std::vector<PopupDirection> directions = {
        make(Qt::AlignBottom | Qt::AlignLeft, Qt::AlignTop | Qt::AlignLeft, {0, 1}),
        make(Qt::AlignBottom | Qt::AlignRight, Qt::AlignTop | Qt::AlignRight, {0, 1}),
        make(Qt::AlignBottom | Qt::AlignHCenter, Qt::AlignTop | Qt::AlignHCenter, {0, 1}),
        make(Qt::AlignRight | Qt::AlignBottom, Qt::AlignLeft | Qt::AlignBottom, {1, 0}),
        make(Qt::AlignRight | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter, {1, 0}),
        make(Qt::AlignRight | Qt::AlignTop, Qt::AlignLeft | Qt::AlignTop, {1, 0}),
        make(Qt::AlignTop | Qt::AlignRight, Qt::AlignBottom | Qt::AlignRight, {0, -1}),
        make(Qt::AlignTop | Qt::AlignHCenter, Qt::AlignBottom | Qt::AlignHCenter, {0, -1}),
        make(Qt::AlignTop | Qt::AlignLeft, Qt::AlignBottom | Qt::AlignLeft, {0, -1}),
        make(Qt::AlignLeft | Qt::AlignBottom, Qt::AlignRight | Qt::AlignBottom, {-1, 0}),
        make(Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, {-1, 0}),
        make(Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignTop, {-1, 0}),
    };
    return directions;
}

PopupDirection belowLeft() {
    return all().front();
}
}  // namespace popup_directions

void PopupButton::build(Build& b) {
    const auto& s = settings();
    const bool open = isOpen();
    auto face = [faceBuilder = s.faceBuilder, open](Build& b) {
        if (faceBuilder) faceBuilder(b, open);
    };
    ViewBuilder content = face;
    if (s.tip && !open) {
        if (PopupHost* host = PopupHostScope::of(*this)) {
            content = [host, tip = *s.tip, face](Build& b) { host->tipRegion(b, tip, face); };
        }
    }
    b.add<ClickListener>({.child = content,
                          .onPointerDown =
                              [this](PropagatingEvent& e) {
                                  if (e.pointerEvent.buttons == kPrimaryButton) press();
                              },
                          .behavior = HitTestBehavior::opaque});
}

void PopupButton::press() {
    if (!mounted()) return;
    const auto& s = settings();
    if (s.shouldOpen) {
        const auto answer = s.shouldOpen();
        if (answer.has_value() && !*answer) return;
    }
    if (isOpen()) {
        auto popup = popup_;
        popup->close();
        closed();
        return;
    }
    PopupHost* host = PopupHostScope::of(*this);
    if (host == nullptr) {
        static auto& log = utilities::Logger::get("PopupButton");
        log.warning("No popup host above the button; the popup cannot open.");
        return;
    }
    ListPopupRequest request;
    request.items = s.itemsBuilder ? s.itemsBuilder(*this) : PopupItems{};
    request.includeCloseGuard = s.includeCloseGuard;
    request.direction = s.direction;
    request.directionPadding = s.directionPadding;
    request.fallbackDirections = s.fallbackDirections;
    request.arrowTweak = s.arrowTweak;
    request.width = s.width;
    QPointer<PopupButton> self(this);
    request.onClose = [self] {
        if (self) self->closed();
    };
    popup_ = host->showListPopup(*this, std::move(request));
    if (!popup_) return;
    if (s.suppressTips) {
        host->suppressTips(*this);
        suppressedOn_ = host;
    }
    markNeedsBuild();
    if (s.onOpen) s.onOpen(*popup_);
}

void PopupButton::closed() {
    if (!popup_) return;
    popup_.reset();
    if (suppressedOn_ != nullptr) {
        std::exchange(suppressedOn_, nullptr)->encourageTips(*this);
    }
    if (!mounted()) return;
    markNeedsBuild();
    if (auto cb = settings().onClose) cb();
}

void PopupButton::dispose() {
    if (auto popup = std::exchange(popup_, nullptr)) popup->close();
    if (suppressedOn_ != nullptr) std::exchange(suppressedOn_, nullptr)->encourageTips(*this);
}

}  // namespace kavo::ui
