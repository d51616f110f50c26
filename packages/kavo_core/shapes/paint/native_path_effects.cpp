#include "kavo_core/shapes/paint/native_path_effects.hpp"

#include "kavo_native/render/ffi_path_effects.hpp"
#include "kavo_native/render/ffi_render_path.hpp"

namespace kavo::model {

std::unique_ptr<native::RenderPath> NativePathEffectEngine::dash(const DashSpec& spec, native::RenderPath& path) {
    auto* own = dynamic_cast<native::FFIRenderPath*>(&path);
    if (own == nullptr) return nullptr;
    native::FFIDashPath effect(bindings_);
    effect.setOffset(spec.offset);
    effect.setOffsetIsPercentage(spec.offsetIsPercentage);
    for (const DashSpec::Dash& dash : spec.dashes) effect.addDash(dash.length, dash.percentage);
    std::unique_ptr<native::RenderPath> out = effect.effectPath(*own);
    effect.dispose();
    return out;
}

std::unique_ptr<native::RenderPath> NativePathEffectEngine::trim(const TrimSpec& spec, native::RenderPath& path,
                                                                 bool fill) {
    auto* own = dynamic_cast<native::FFIRenderPath*>(&path);
    if (own == nullptr) return nullptr;
    native::FFITrimPath effect(bindings_);
    effect.setStart(spec.start);
    effect.setEnd(spec.end);
    effect.setOffset(spec.offset);
    // Numbers past the table trim nothing away.
    effect.setMode(spec.mode == 1 || spec.mode == 2 ? static_cast<native::TrimPathMode>(spec.mode)
                                                    : native::TrimPathMode::none);
    return effect.effectPath(*own, fill ? native::ShapePaintType::fill : native::ShapePaintType::stroke);
}

}  // namespace kavo::model
