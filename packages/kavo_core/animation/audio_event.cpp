#include "kavo_core/animation/audio_event.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/generated/export_audio.hpp"

namespace kavo::model {

void AudioEvent::resolveAsset() {
    auto* context = nullableContext();
    asset_ = context == nullptr ? nullptr : context->resolve<ExportAudio>(assetId());
}

ExportAudio* AudioEvent::asset() const {
    auto asset = asset_.lock();
    return asset != nullptr && asset->isHeld() ? asset.get() : nullptr;
}

void AudioEvent::onAdded() {
    AudioEventBase::onAdded();
    resolveAsset();
}

void AudioEvent::onRemoved() {
    AudioEventBase::onRemoved();
    asset_.reset();
}

void AudioEvent::assetIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) {
    resolveAsset();
}

void AudioEvent::widthChanged(double /*from*/, double /*to*/) { boundsChanged(); }

}  // namespace kavo::model
