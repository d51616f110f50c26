#pragma once

#include "kavo_core/shapes/paint/stroke_effect.hpp"

namespace kavo::native {
class RenderBindings;
}

namespace kavo::model {

// Dashes and trims through the native library. Paths that are not the
// library's own pass through unchanged.
class NativePathEffectEngine final : public PathEffectEngine {
public:
    explicit NativePathEffectEngine(native::RenderBindings& bindings) : bindings_(bindings) {}
    std::unique_ptr<native::RenderPath> dash(const DashSpec& spec, native::RenderPath& path) override;
    std::unique_ptr<native::RenderPath> trim(const TrimSpec& spec, native::RenderPath& path, bool fill) override;

private:
    native::RenderBindings& bindings_;
};

}  // namespace kavo::model
