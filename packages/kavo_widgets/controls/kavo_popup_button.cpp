#include "kavo_widgets/controls/kavo_popup_button.hpp"

#include <QPainter>
#include <QPainterPath>

#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/scope.hpp"

namespace kavo::ui {

const ActiveFile* ActiveFile::of(View& from) {
    return Scope<ActiveFile>::of(from);
}

const ThemeColors* ThemeScope::of(View& from) {
    const auto* found = Scope<ThemeScope>::of(from);
    return found ? found->colors : nullptr;
}

void KavoBuilder::build(Build& b) {
    const auto& s = settings();
    const ActiveFile* active = ActiveFile::of(*this);
    editor::OpenFileContext* file = active ? active->file : nullptr;
    ViewBuilder content = [builder = s.builder, file](Build& b) {
        if (builder) builder(b, file);
    };
    PopupHost* host = s.info ? PopupHostScope::of(*this) : nullptr;
    if (host == nullptr) {
        b.add(content);
        return;
    }
    InformableRequest request;
    request.text = *s.info;
    request.direction = s.infoDirection;
    request.fallbackDirections = popup_directions::all();
    request.opaque = true;
    host->informable(b, request, content);
}

void KavoPopupButton::setHovered(bool value) {
    if (hovered_ == value) return;
    setState([&] { hovered_ = value; });
    if (auto cb = settings().onHover) cb(value);
}

void KavoPopupButton::build(Build& b) {
    const auto& s = settings();
    KavoBuilderSettings k;
    k.info = s.info;
    k.infoDirection = s.infoDirection;
    k.builder = [this](Build& b, editor::OpenFileContext* file) {
        const auto& s = settings();
        PopupButtonSettings p;
        p.faceBuilder = [this, file](Build& b, bool) { buildFace(b, file); };
        p.itemsBuilder = s.itemsBuilder;
        p.shouldOpen = s.shouldOpen;
        p.onOpen = s.onOpen;
        p.onClose = s.onClose;
        p.width = s.width;
        p.tip = s.tip;
        p.suppressTips = s.suppressTips;
        p.arrowTweak = s.arrowTweak.value_or(s.showChevron ? QPointF(-5, 0) : QPointF(0, 0));
        p.direction = s.direction;
        p.fallbackDirections = s.fallbackDirections;
        p.directionPadding = s.directionPadding;
        p.includeCloseGuard = s.includeCloseGuard;
        ViewBuilder button = [p](Build& b) { b.add<PopupButton>(p); };
        if (!s.disabled) {
            b.add(button);
            return;
        }
        ViewBuilder ignored = [button](Build& b) {
            b.add<IgnorePointer>({.ignoring = true, .child = button});
        };
        PopupHost* host = s.disabledTip ? PopupHostScope::of(*this) : nullptr;
        if (host == nullptr) {
            b.add(ignored);
            return;
        }
        host->tipRegion(b, Tip::makeImmediate(*s.disabledTip), ignored);
    };
    b.add<KavoBuilder>(std::move(k));
}

void KavoPopupButton::buildFace(Build& b, editor::OpenFileContext* file) {
    const auto& s = settings();
    const ThemeColors* theme = ThemeScope::of(*this);
    auto named = [theme](const char* name) { return theme ? theme->named(name) : std::nullopt; };
    PopupButtonFaceSettings face;
    if (hovered_) {
        face.background = s.hoverColor.value_or(named("border").value_or(QColor(0xFF444444)));
    } else {
        face.background = s.background.value_or(QColor(Qt::transparent));
    }
    face.padding = s.padding.value_or(QMargins(10, 0, s.showChevron ? 5 : 10, 0));
    face.showChevron = s.showChevron;
    if (s.disabled) {
        face.chevronColor = theme ? theme->tertiaryText() : QColor(0xFF6E6E6E);
    } else if (hovered_) {
        face.chevronColor = named("white").value_or(QColor(Qt::white));
    } else {
        face.chevronColor = theme ? theme->bodyText() : QColor(0xFFB3B3B3);
    }
    const bool hovered = hovered_;
    auto builder = s.builder;
    face.content = [builder, file, hovered](Build& b) {
        if (builder) builder(b, file, hovered);
    };
    MouseRegionSettings region;
    region.opaque = true;
    region.onEnter = [this](const PointerEvent&) {
        // A drag under way elsewhere in the app does not light the button up.
        const ActiveFile* active = ActiveFile::of(*this);
        if (active && active->file != nullptr && active->dragging != nullptr &&
            active->dragging->value())
            return;
        setHovered(true);
    };
    region.onExit = [this](const PointerEvent&) { setHovered(false); };
    region.child = [face](Build& b) { b.add<PopupButtonFace>(face); };
    b.add<MouseRegion>(std::move(region));
}

QSize PopupButtonFace::sizeHint() const {
    QSize content(0, 0);
    for (View* child : childViews()) content = content.expandedTo(child->sizeHint());
    const auto& p = settings().padding;
    return QSize(
        content.width() + p.left() + p.right() + (settings().showChevron ? kChevronWidth : 0),
        content.height() + p.top() + p.bottom());
}

void PopupButtonFace::layoutChildren() {
    const QRect inner = rect().marginsRemoved(settings().padding);
    for (View* child : childViews()) {
        const QSize hint = child->sizeHint().boundedTo(inner.size());
        if (settings().showChevron) {
            const int w = std::min(hint.width(), std::max(0, inner.width() - kChevronWidth));
            child->setGeometry(QRect(inner.left(), inner.top(), w, inner.height()));
        } else {
            // Centred.
            child->setGeometry(QRect(inner.left() + (inner.width() - hint.width()) / 2, inner.top(),
                                     hint.width(), inner.height()));
        }
    }
}

void PopupButtonFace::didUpdate(const PopupButtonFaceSettings& old) {
    const auto& s = settings();
    if (old.background != s.background || old.chevronColor != s.chevronColor ||
        old.showChevron != s.showChevron) {
        markNeedsPaint();
    }
    if (old.padding != s.padding || old.showChevron != s.showChevron) markNeedsLayout();
}

void PopupButtonFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& s = settings();
    if (s.background.alpha() > 0) p.fillRect(rect(), s.background);
    if (!s.showChevron) return;
    // The chevron sits right after the content.
    int x = rect().marginsRemoved(s.padding).left();
    for (View* child : childViews()) x = std::max(x, child->geometry().right() + 1);
    const QPointF c(x + kChevronWidth / 2.0, height() / 2.0);
    QPainterPath path;
    path.moveTo(c + QPointF(-3, -1.5));
    path.lineTo(c + QPointF(0, 1.5));
    path.lineTo(c + QPointF(3, -1.5));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.chevronColor, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

}  // namespace kavo::ui
