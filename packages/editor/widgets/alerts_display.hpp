#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "editor/widgets/alert_stack.hpp"
#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {
class Ticker;
}

namespace kavo::editor {

struct AlertsDisplaySettings {
    utilities::ValueListenable<AlertStack::Alerts>* alerts = nullptr;
    AlertsDirection direction = AlertsDirection::fromTop;
    bool animated = false;
    // The panel of one alert; `alertPanel` when empty.
    std::function<ui::ViewBuilder(EditorAlert&)> panel{};
};

// A stack of alert panels over the editor's viewports, against the top or the bottom
// edge, newest first. Pointer events pass through wherever no panel is drawn.
class AlertsDisplay : public ui::ConfiguredView<AlertsDisplaySettings> {
public:
    static constexpr int kInset = 10;

    AlertsDisplay();
    ~AlertsDisplay() override;

    const AlertStack* stack() const { return stack_.get(); }
    void layoutChildren() override;

protected:
    void initState() override;
    void didUpdate(const AlertsDisplaySettings& old) override;
    void build(ui::Build& b) override;
    void dispose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void makeStack();
    void followStack();

    std::unique_ptr<AlertStack> stack_;
    utilities::Subscription stackSubscription_;
    std::unique_ptr<ui::Ticker> ticker_;
    std::optional<std::chrono::microseconds> lastTick_;
};

struct AlertPanelBoxSettings {
    ui::ViewBuilder child{};
    // The share of the panel's height shown, 0 to 1.
    double factor = 1;
    // The panel rests on the box's bottom edge (else on its top edge) while it slides.
    bool alignBottom = false;
    std::function<void()> onPress{};
};

// The box of one alert panel: opaque to the pointer, its panel clipped to the box.
class AlertPanelBox : public ui::ConfiguredView<AlertPanelBoxSettings> {
public:
    bool hitTest(ui::HitTestResult& result, QPointF local) override;
    void handlePointerEvent(const ui::PointerEvent& event) override;
    void layoutChildren() override;
    // The panel's own height.
    int panelHeight() const;

protected:
    void didUpdate(const AlertPanelBoxSettings& old) override;
    void build(ui::Build& b) override { b.add(settings().child); }
};

// The editor's panel for an alert, by its kind.
ui::ViewBuilder alertPanel(EditorAlert& alert);

}  // namespace kavo::editor
