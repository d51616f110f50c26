#pragma once

#include "kavo_core/generated/fill_base.hpp"
#include "kavo_core/generated/stroke_base.hpp"
#include "kavo_core/shapes/shape.hpp"

namespace kavo::native {
class RenderPaint;
enum class PathFillType : uint8_t;
enum class StrokePosition : uint8_t;
}  // namespace kavo::native

namespace kavo::model {

// Paints the inside of its container's path under a fill rule.
class Fill : public FillBase {
public:
    native::PathFillType fillType() const;
    ComposedPathKind wantedPath() const override;
    void onAdded() override;
    std::string defaultName() const override { return "Fill"; }

protected:
    void fillRuleChanged(int64_t from, int64_t to) override;
};

// Paints along its container's path.
class Stroke : public StrokeBase {
public:
    Stroke();
    // Thickness, cap, join and position, into this or another render paint.
    void writeStrokeSettings(native::RenderPaint* paint) const;
    static native::StrokePosition strokePositionFromCore(int64_t number);
    bool doesRender() const override;
    ComposedPathKind wantedPath() const override;
    void onAdded() override;
    std::string defaultName() const override { return "Stroke"; }

protected:
    void thicknessChanged(double from, double to) override;
    void capChanged(int64_t from, int64_t to) override;
    void joinChanged(int64_t from, int64_t to) override;
    void positionChanged(int64_t from, int64_t to) override;
    void transformAffectsStrokeChanged(bool from, bool to) override;
};

}  // namespace kavo::model
