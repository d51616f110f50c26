#include "kavo_core/animation/audio_event.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/assets/export_audio.hpp"

namespace kavo::model {

void AudioEvent::resolveAsset() {
    auto* context = nullableContext();
    auto found = context == nullptr ? nullptr : context->resolve<ExportAudio>(assetId());
    setAsset(found.get(), false);
}

ExportAudio* AudioEvent::asset() const {
    auto* asset = dynamic_cast<ExportAudio*>(heldAsset());
    return asset != nullptr && asset->isHeld() ? asset : nullptr;
}

void AudioEvent::onAdded() {
    AudioEventBase::onAdded();
    resolveAsset();
}

void AudioEvent::onRemoved() {
    AudioEventBase::onRemoved();
    releaseAsset();
}

void AudioEvent::assetIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) {
    resolveAsset();
}

void AudioEvent::widthChanged(double /*from*/, double /*to*/) { boundsChanged(); }

}  // namespace kavo::model
