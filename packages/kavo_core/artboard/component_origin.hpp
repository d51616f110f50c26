#pragma once

#include "kavo_core/generated/component_origin_base.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {

class LayoutComponent;
class NestedArtboard;

// Gives its parent an origin of its own: a nested artboard pivots its mounted
// source around it, a layout component uses it as its layout origin.
// Fractions of the owner's size.
class ComponentOrigin : public ComponentOriginBase {
public:
    // The override's origin, else the source artboard's, else (0, 0).
    static native::Vec2D originOf(const NestedArtboard& nested);
    // The registered override, else a new one at the current origin.
    static ComponentOrigin& ensureNested(NestedArtboard& nested);
    // None for an artboard; else the layout's origin child, made at (0, 0)
    // when it has none.
    static ComponentOrigin* ensure(LayoutComponent& layout);

    void onAdded() override;
    void onRemoved() override;

protected:
    void originXChanged(double from, double to) override;
    void originYChanged(double from, double to) override;

private:
    void originChanged();
    // The owner it is registered with; kept so removal reaches it after
    // the parent link is gone.
    std::weak_ptr<Component> registeredWith_;
};

}  // namespace kavo::model
