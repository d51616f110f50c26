#include "editor/widgets/stage_prompt_bar.hpp"

#include <QPainter>

#include "editor/kavo/stage_prompt.hpp"
#include "editor/widgets/confirm_alert_panel.hpp"
#include "kavo_widgets/framework/basic_views.hpp"

namespace kavo::editor {

namespace {

enum PromptBarPart : std::int64_t { promptTitlePart, promptCancelPart, promptDonePart };

}  // namespace

void StagePromptBar::didUpdate(const StagePromptBarSettings& old) {
    if (old.prompt != settings().prompt) follow();
}

void StagePromptBar::follow() {
    readySubscription_.cancel();
    titleSubscription_.cancel();
    const auto& prompt = settings().prompt;
    if (!prompt) return;
    readySubscription_ = prompt->confirmReady().listen([this] { markNeedsBuild(); });
    if (prompt->options().titleListenable)
        titleSubscription_ =
            prompt->options().titleListenable->listen([this] { markNeedsBuild(); });
}

void StagePromptBar::dispose() {
    readySubscription_.cancel();
    titleSubscription_.cancel();
}

void StagePromptBar::build(ui::Build& b) {
    const auto& prompt = settings().prompt;
    if (!prompt) return;
    // The buttons reach the prompt weakly: the bar may be torn down after it.
    std::weak_ptr<StagePrompt> weak = prompt;
    b.add<ui::Label>(
        {prompt->title(), QColor(0xFF, 0xFF, 0xFF), 13, 500, Qt::AlignLeft | Qt::AlignVCenter},
        promptTitlePart);
    if (prompt->options().displayCancelButton) {
        b.add<AlertButton>({"Cancel", false,
                            [weak] {
                                if (auto p = weak.lock()) p->close();
                            }},
                           promptCancelPart);
    }
    if (prompt->options().displayConfirmButton) {
        if (prompt->confirmReady().value()) {
            b.add<AlertButton>({"Done", true,
                                [weak] {
                                    if (auto p = weak.lock()) p->confirmClose();
                                }},
                               promptDonePart);
        } else {
            b.add<ui::Label>({"Loading...", QColor(0xAA, 0xAA, 0xAA), 12}, promptDonePart);
        }
    }
}

QSize StagePromptBar::sizeHint() const {
    int w = 2 * kPadding;
    for (View* child : childViews()) w += child->sizeHint().width() + kSpacing;
    return {w, kHeight};
}

void StagePromptBar::layoutChildren() {
    int right = width() - kPadding;
    const int buttonHeight = ConfirmAlertPanel::kButtonHeight;
    // Done is the rightmost, Cancel before it; the title takes what is left.
    for (auto part : {promptDonePart, promptCancelPart}) {
        for (View* child : childViews()) {
            const auto* key = std::get_if<std::int64_t>(&child->key());
            if (!key || *key != part) continue;
            const int w = child->sizeHint().width();
            child->setGeometry(right - w, (height() - buttonHeight) / 2, w, buttonHeight);
            right -= w + kSpacing;
        }
    }
    for (View* child : childViews()) {
        const auto* key = std::get_if<std::int64_t>(&child->key());
        if (key && *key == promptTitlePart)
            child->setGeometry(kPadding, 0, std::max(0, right - kPadding), height());
    }
}

void StagePromptBar::paintEvent(QPaintEvent* event) {
    (void)event;
    if (!settings().prompt) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2B, 0x2B, 0x2B));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace kavo::editor
