#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QColor>
#include <QMargins>

#include "kavo_widgets/controls/active_file.hpp"
#include "kavo_widgets/controls/popup_button.hpp"
#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

struct KavoBuilderSettings {
    std::function<void(Build&, editor::OpenFileContext* file)> builder{};
    std::optional<std::string> info{};
    PopupDirection infoDirection{};
};

// Hands its builder the active open file (null when none is active) and, with
// `info`, wraps the result in an info tip.
class KavoBuilder : public ConfiguredView<KavoBuilderSettings> {
protected:
    void build(Build& b) override;
};

struct KavoPopupButtonSettings {
    std::function<PopupItems(View& context)> itemsBuilder{};
    // The face: (file, hovered).
    std::function<void(Build&, editor::OpenFileContext* file, bool hovered)> builder{};
    bool showChevron = false;
    std::function<std::optional<bool>()> shouldOpen{};
    std::function<void(ListPopupHandle&)> onOpen{};
    std::function<void()> onClose{};
    double width = 200;
    std::optional<Tip> tip{};
    bool suppressTips = false;
    // Default (-5, 0) with the chevron, (0, 0) without.
    std::optional<QPointF> arrowTweak{};
    PopupDirection direction{};
    std::vector<PopupDirection> fallbackDirections{};
    double directionPadding = 0;
    bool includeCloseGuard = false;
    // Default: the theme colour "border", else 0xFF444444.
    std::optional<QColor> hoverColor{};
    // Default: transparent.
    std::optional<QColor> background{};
    // Default: 10 left and right (5 on the right with the chevron).
    std::optional<QMargins> padding{};
    bool disabled = false;
    std::optional<std::string> disabledTip{};
    std::function<void(bool)> onHover{};
    std::optional<std::string> info{};
    PopupDirection infoDirection{};
};

// The toolbar and panel button that opens a menu: hoverable, optionally
// disabled, with an optional drop-down chevron.
class KavoPopupButton : public ConfiguredView<KavoPopupButtonSettings> {
public:
    bool hovered() const { return hovered_; }

protected:
    void build(Build& b) override;

private:
    void buildFace(Build& b, editor::OpenFileContext* file);
    void setHovered(bool value);

    bool hovered_ = false;
};

struct PopupButtonFaceSettings {
    QColor background{Qt::transparent};
    QMargins padding{};
    bool showChevron = false;
    QColor chevronColor{Qt::white};
    ViewBuilder content{};
};

// Background, padding, content and chevron of a popup button; the chevron and
// background are painted here rather than being views.
class PopupButtonFace : public ConfiguredView<PopupButtonFaceSettings> {
public:
    static constexpr int kChevronWidth = 12;
    QSize sizeHint() const override;
    void layoutChildren() override;

protected:
    void didUpdate(const PopupButtonFaceSettings& old) override;
    void build(Build& b) override { b.add(settings().content); }
    bool hitTestSelf(QPointF) const override { return true; }
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kavo::ui
