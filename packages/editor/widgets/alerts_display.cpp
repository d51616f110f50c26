#include "editor/widgets/alerts_display.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "editor/kavo/alerts/confirm_alert.hpp"
#include "editor/kavo/alerts/simple_alert.hpp"
#include "editor/widgets/confirm_alert_panel.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/pointer_event.hpp"
#include "kavo_widgets/framework/ticker.hpp"

namespace kavo::editor {

namespace {

// Keyed by the alert, so each keeps its own box across rebuilds.
ui::ViewKey alertBoxKey(const EditorAlert& alert) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&alert));
}

}  // namespace

AlertsDisplay::AlertsDisplay() = default;
AlertsDisplay::~AlertsDisplay() = default;

void AlertsDisplay::initState() {
    makeStack();
}

void AlertsDisplay::didUpdate(const AlertsDisplaySettings& old) {
    const auto& now = settings();
    if (old.alerts != now.alerts || old.direction != now.direction || old.animated != now.animated)
        makeStack();
}

void AlertsDisplay::makeStack() {
    stackSubscription_.cancel();
    stack_.reset();
    if (!settings().alerts) return;
    stack_ =
        std::make_unique<AlertStack>(*settings().alerts, settings().direction, settings().animated);
    stackSubscription_ = stack_->changes().listen([this] { followStack(); });
    followStack();
}

void AlertsDisplay::followStack() {
    markNeedsBuild();
    markNeedsLayout();
    update();
    if (!stack_ || !stack_->animating()) {
        if (ticker_) ticker_->stop();
        lastTick_.reset();
        return;
    }
    if (ticker_ && ticker_->isActive()) return;
    if (!scheduler()) return;
    if (!ticker_) {
        ticker_ = std::make_unique<ui::Ticker>(*scheduler(), [this](ui::Duration elapsed) {
            const auto step = elapsed - lastTick_.value_or(elapsed);
            lastTick_ = elapsed;
            if (stack_) stack_->advance(step);
        });
    }
    lastTick_.reset();
    ticker_->start();
}

void AlertsDisplay::dispose() {
    stackSubscription_.cancel();
    ticker_.reset();
    if (stack_) stack_->dispose();
}

void AlertsDisplay::build(ui::Build& b) {
    if (!stack_) return;
    const bool alignBottom = settings().direction == AlertsDirection::fromTop;
    for (const auto& entry : stack_->entries()) {
        std::weak_ptr<EditorAlert> weak = entry.alert;
        EditorAlert& alert = *entry.alert;
        ui::ViewBuilder panel = settings().panel ? settings().panel(alert) : alertPanel(alert);
        b.add<AlertPanelBox>({std::move(panel), entry.factor, alignBottom,
                              [this, weak] {
                                  auto alive = weak.lock();
                                  if (alive && stack_) stack_->press(*alive);
                              }},
                             alertBoxKey(alert));
    }
}

void AlertsDisplay::layoutChildren() {
    if (!stack_) return;
    // In the stack's order (newest first, from the top down), which a reused box keeps
    // whatever its place among the widgets.
    std::vector<std::pair<AlertPanelBox*, int>> column;
    int total = 0;
    for (const auto& entry : stack_->entries()) {
        const ui::ViewKey key = alertBoxKey(*entry.alert);
        for (View* view : childViews()) {
            auto* box = dynamic_cast<AlertPanelBox*>(view);
            if (!box || box->key() != key) continue;
            const int h =
                static_cast<int>(std::lround(box->panelHeight() * box->settings().factor));
            column.emplace_back(box, h);
            total += h;
            break;
        }
    }
    const int width = std::max(0, this->width() - 2 * kInset);
    int y = settings().direction == AlertsDirection::fromTop ? kInset : height() - kInset - total;
    for (auto [box, h] : column) {
        box->setGeometry(kInset, y, width, h);
        y += h;
    }
}

void AlertsDisplay::paintEvent(QPaintEvent* event) {
    (void)event;
    if (!stack_ || !stack_->castsShadow()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (View* view : childViews()) {
        const QRect box = view->geometry();
        if (box.height() <= 0) continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawRoundedRect(QRectF(box).translated(0, 3).adjusted(-2, -1, 2, 3), 12, 12);
    }
}

bool AlertPanelBox::hitTest(ui::HitTestResult& result, QPointF local) {
    return hitTestWithBehavior(ui::HitTestBehavior::opaque, result, local);
}

void AlertPanelBox::handlePointerEvent(const ui::PointerEvent& event) {
    if (event.kind == ui::PointerEventKind::down && settings().onPress) settings().onPress();
}

int AlertPanelBox::panelHeight() const {
    int h = 0;
    for (View* child : childViews()) h = std::max(h, child->sizeHint().height());
    return h;
}

void AlertPanelBox::didUpdate(const AlertPanelBoxSettings& old) {
    if (old.factor != settings().factor || old.alignBottom != settings().alignBottom)
        markNeedsLayout();
}

void AlertPanelBox::layoutChildren() {
    const int full = panelHeight();
    const int y = settings().alignBottom ? height() - full : 0;
    for (View* child : childViews()) child->setGeometry(0, y, width(), full);
}

namespace {

std::string alertPanelText(EditorAlert& alert) {
    if (auto* simple = dynamic_cast<SimpleAlert*>(&alert)) return simple->text();
    if (auto* click = dynamic_cast<ClickAlert*>(&alert)) return click->message();
    if (auto* action = dynamic_cast<ActionAlert*>(&alert)) return action->text();
    return {};
}

}  // namespace

ui::ViewBuilder alertPanel(EditorAlert& alert) {
    if (auto* confirm = dynamic_cast<ConfirmAlert*>(&alert)) {
        auto shared = std::static_pointer_cast<ConfirmAlert>(confirm->shared_from_this());
        return [shared](ui::Build& b) { b.add<ConfirmAlertPanel>({shared}); };
    }
    std::string text = alertPanelText(alert);
    return [text = std::move(text)](ui::Build& b) {
        b.add<ui::Padding>(
            {QMargins(12, 12, 12, 12), [text](ui::Build& inner) { inner.add<ui::Label>({text}); }});
    };
}

}  // namespace kavo::editor
