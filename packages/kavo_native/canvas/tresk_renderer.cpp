#include "kavo_native/canvas/tresk_renderer.hpp"

#include "kavo_native/canvas/ffi_tresk_factory.hpp"
#include "kavo_native/canvas/tresk_canvas.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::native {

namespace {

NativeHandle makeNativeTreskRenderer(FFITreskFactory& factory) {
    return factory.treskBindings().makeTreskRenderer(factory.handle());
}

}  // namespace

TreskRendererFFI::TreskRendererFFI(std::shared_ptr<FFITreskFactory> factory,
                                   std::shared_ptr<TreskCanvas> canvas)
    : FFIKavoRenderer(factory, makeNativeTreskRenderer(*factory)),
      tresk_(std::move(factory)),
      canvas_(std::move(canvas)),
      native_(nativeRenderer()) {
    tresk_->registerCanvas(native_, canvas_);
}

TreskRendererFFI::~TreskRendererFFI() {
    releaseFromDestructor([this] { dispose(); });
}

void TreskRendererFFI::dispose() {
    if (native_ == nullptr) return;
    NativeHandle native = native_;
    native_ = nullptr;
    forgetNativeRenderer();
    tresk_->treskBindings().deleteTreskRenderer(native);
}

bool TreskRendererFFI::beginMask(MaskMode mode, const AABB& bounds, uint64_t, double) {
    canvas_->saveLayer(QRectF(QPointF(bounds.minX(), bounds.minY()),
                              QPointF(bounds.maxX(), bounds.maxY())),
                       QPainter::CompositionMode_SourceOver, false);
    maskModes_.push_back(mode);
    return true;
}

void TreskRendererFFI::beginMaskSource() {
    if (maskModes_.empty()) return;
    const MaskMode mode = maskModes_.back();
    const bool inverted = mode == MaskMode::invertedAlpha || mode == MaskMode::invertedLuminance;
    const bool luminance = mode == MaskMode::luminance || mode == MaskMode::invertedLuminance;
    canvas_->saveLayer(std::nullopt,
                       inverted ? QPainter::CompositionMode_DestinationOut
                                : QPainter::CompositionMode_DestinationIn,
                       luminance);
}

void TreskRendererFFI::endMask() {
    if (maskModes_.empty()) return;
    maskModes_.pop_back();
    canvas_->restore();
    canvas_->restore();
}

std::unique_ptr<TreskRendererFFI> makeTreskRenderer(std::shared_ptr<TreskCanvas> canvas) {
    return std::make_unique<TreskRendererFFI>(FFITreskFactory::instance(), std::move(canvas));
}

}  // namespace kavo::native
