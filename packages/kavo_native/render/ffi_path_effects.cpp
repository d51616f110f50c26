#include "kavo_native/render/ffi_path_effects.hpp"

#include <cstring>

#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_native/render/ffi_render_path.hpp"

namespace kavo::native {

FFIDashPath::FFIDashPath(RenderBindings& bindings)
    : api_(bindings), effect_(bindings.makeDashPathEffect()) {}

FFIDashPath::~FFIDashPath() {
    if (effect_ != nullptr) releaseFromDestructor([this] { api_.deleteDashPathEffect(effect_); });
}

void FFIDashPath::setOffset(double offset) {
    api_.dashPathEffectSetOffset(effect_, static_cast<float>(offset));
}

void FFIDashPath::setOffsetIsPercentage(bool value) {
    api_.dashPathEffectSetOffsetIsPercentage(effect_, value);
}

void FFIDashPath::clearDashArray() {
    api_.dashPathClearDashes(effect_);
}

void FFIDashPath::addDash(double length, bool lengthIsPercentage) {
    api_.dashPathAddDash(effect_, static_cast<float>(length), lengthIsPercentage);
}

void FFIDashPath::invalidate() {
    api_.dashPathInvalidate(effect_);
}

double FFIDashPath::pathLength() const {
    return api_.dashPathEffectGetPathLength(effect_);
}

std::unique_ptr<FFIRenderPath> FFIDashPath::effectPath(FFIRenderPath& path) {
    path.update();
    NativeHandle out =
        api_.dashPathEffectPath(path.factory()->handle(), effect_, path.nativePath());
    return FFIRenderPath::fromPointer(path.factory(), out);
}

void FFIDashPath::dispose() {
    if (effect_ == nullptr) return;
    NativeHandle e = effect_;
    effect_ = nullptr;
    api_.deleteDashPathEffect(e);
}

FFITrimPath::FFITrimPath(RenderBindings& bindings)
    : api_(bindings), effect_(bindings.makeTrimPathEffect()) {}

FFITrimPath::~FFITrimPath() {
    if (effect_ != nullptr) releaseFromDestructor([this] { api_.deleteTrimPathEffect(effect_); });
}

void FFITrimPath::setStart(double v) {
    api_.trimPathEffectSetStart(effect_, static_cast<float>(v));
}
void FFITrimPath::setEnd(double v) {
    api_.trimPathEffectSetEnd(effect_, static_cast<float>(v));
}
void FFITrimPath::setOffset(double v) {
    api_.trimPathEffectSetOffset(effect_, static_cast<float>(v));
}
void FFITrimPath::setMode(TrimPathMode mode) {
    api_.trimPathEffectSetMode(effect_, static_cast<uint8_t>(mode));
}
void FFITrimPath::invalidate() {
    api_.trimPathEffectInvalidate(effect_);
}

std::unique_ptr<FFIRenderPath> FFITrimPath::effectPath(FFIRenderPath& path,
                                                       ShapePaintType paintKind) {
    path.update();
    NativeHandle out = api_.trimPathEffectPath(path.factory()->handle(), effect_, path.nativePath(),
                                               static_cast<uint8_t>(paintKind));
    return FFIRenderPath::fromPointer(path.factory(), out);
}

std::unique_ptr<PathMeasure> PathMeasure::make(FFIRenderPath& path, double tolerance) {
    return makePathMeasure(path, tolerance);
}

std::unique_ptr<PathMeasure> makePathMeasure(FFIRenderPath& path, double tolerance) {
    return std::make_unique<FFIPathMeasure>(path, tolerance);
}

FFIPathMeasure::FFIPathMeasure(FFIRenderPath& path, double tolerance)
    : api_(path.factory()->bindings()) {
    path.update();
    measure_ = api_.makePathMeasure(path.factory()->handle(), path.nativePath(),
                                    static_cast<float>(tolerance));
}

FFIPathMeasure::~FFIPathMeasure() {
    if (measure_ != nullptr) releaseFromDestructor([this] { api_.deletePathMeasure(measure_); });
}

double FFIPathMeasure::length() const {
    return api_.pathMeasureLength(measure_);
}

PathMeasureQuery FFIPathMeasure::atPercentage(double t) const {
    float* q = floatQueryBuffer();
    api_.pathMeasureAtPercentage(measure_, static_cast<float>(t), q);
    KavoPathMeasureOut v;
    std::memcpy(&v, q, sizeof v);
    return {Vec2D(v.x, v.y), Vec2D(v.tangentX, v.tangentY), v.distance};
}

void FFIPathMeasure::dispose() {
    if (measure_ == nullptr) return;
    NativeHandle m = measure_;
    measure_ = nullptr;
    api_.deletePathMeasure(m);
}

}  // namespace kavo::native
