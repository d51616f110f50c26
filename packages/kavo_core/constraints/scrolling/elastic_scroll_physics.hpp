#pragma once

#include <optional>

#include "kavo_core/generated/elastic_scroll_physics_base.hpp"

namespace kavo::model {

// Coasts with friction, overshoots with elastic resistance, springs back and
// can land on a snap point; one axis simulation per axis acted on.
class ElasticScrollPhysics : public ElasticScrollPhysicsBase {
public:
    const std::optional<ElasticAxisSimulation>& simulationX() const { return simulationX_; }
    const std::optional<ElasticAxisSimulation>& simulationY() const { return simulationY_; }
    std::optional<ElasticAxisSimulation>& simulationX() { return simulationX_; }
    std::optional<ElasticAxisSimulation>& simulationY() { return simulationY_; }

    void reset() override;
    void prepare(DraggableConstraintDirection direction) override;
    void run(const native::Vec2D& lower, const native::Vec2D& upper,
             const native::Vec2D& current,
             const std::optional<std::vector<native::Vec2D>>& snapPoints,
             const native::Vec2D& contentSize, const native::Vec2D& viewportSize) override;
    native::Vec2D advance(double seconds) override;
    native::Vec2D clamp(const native::Vec2D& lower, const native::Vec2D& upper,
                        const native::Vec2D& value) const override;
    void scrollToPosition(const native::Vec2D& current, bool horizontal,
                          const native::Vec2D& upper, const native::Vec2D& lower,
                          const native::Vec2D& target, bool vertical) override;
    bool equalParameters(const ScrollPhysics& other) const override;
    bool isActive() const override { return simulationX_ || simulationY_; }
    bool isMoving() const override;

private:
    ElasticAxisSimulation makeSimulation() const;

    std::optional<ElasticAxisSimulation> simulationX_;
    std::optional<ElasticAxisSimulation> simulationY_;
};

}  // namespace kavo::model
