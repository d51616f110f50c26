#pragma once

#include <cstdint>

#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/ruler_guide_base.hpp"

namespace kavo::model {

// x: a vertical line at x = axisPosition; y: a horizontal line at y.
enum class RulerGuideAxis : uint8_t { x = 0, y = 1 };

// A single line dragged out of a ruler, in artboard space. UI thread only.
class RulerGuide : public RulerGuideBase {
public:
    RulerGuideAxis axis() const;
    void setAxis(RulerGuideAxis axis) { setAxisValue(static_cast<int64_t>(axis)); }

    bool validate() override;
    std::string defaultName() const override { return "Guide"; }

    Notifier& redraw() { return redraw_; }

protected:
    void axisPositionChanged(double from, double to) override;

private:
    Notifier redraw_;
};

}  // namespace kavo::model
