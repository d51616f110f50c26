#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kavo_widgets/framework/view.hpp"

namespace kavo::editor {

class ConfirmAlert;

struct TapAreaSettings {
    ui::ViewBuilder child{};
    std::function<void()> onTap{};
};

// Runs its callback when a press is released over it; opaque to the pointer.
class TapArea : public ui::ConfiguredView<TapAreaSettings> {
public:
    bool hitTest(ui::HitTestResult& result, QPointF local) override;
    void handlePointerEvent(const ui::PointerEvent& event) override;

protected:
    void build(ui::Build& b) override { b.add(settings().child); }

private:
    bool pressed_ = false;
};

struct DontShowAgainCheckboxSettings {
    std::function<void(bool)> onChanged{};
};

// "Don't show again": a tap anywhere on the row flips it and reports the new value.
class DontShowAgainCheckbox : public ui::ConfiguredView<DontShowAgainCheckboxSettings> {
public:
    static constexpr int kBoxSize = 14;
    static constexpr int kGap = 10;

    bool checked() const { return checked_; }
    QSize sizeHint() const override;

protected:
    void build(ui::Build& b) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void flip();
    bool checked_ = false;
};

struct AlertButtonSettings {
    std::string label{};
    bool primary = false;
    std::function<void()> onPressed{};
};

// A rounded button of an alert panel.
class AlertButton : public ui::ConfiguredView<AlertButtonSettings> {
public:
    QSize sizeHint() const override;

protected:
    void build(ui::Build& b) override;
    void paintEvent(QPaintEvent* event) override;
};

struct ConfirmAlertPanelSettings {
    std::shared_ptr<ConfirmAlert> alert{};
};

// The confirmation: title, description, then the don't-show-again choice (when the alert
// stores one), cancel and confirm in one row. At most 460 wide.
class ConfirmAlertPanel : public ui::ConfiguredView<ConfirmAlertPanelSettings> {
public:
    static constexpr int kMaxWidth = 460;
    static constexpr int kPadding = 16;
    static constexpr int kButtonHeight = 30;
    static constexpr int kSpacing = 8;

    QSize sizeHint() const override;
    void layoutChildren() override;

protected:
    void build(ui::Build& b) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kavo::editor
