#pragma once

#include <memory>

#include "kavo_core/animation/event.hpp"
#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/generated/audio_event_base.hpp"

namespace kavo::model {

class ExportAudio;

// An event that also plays an audio asset (or a clip of one).
class AudioEvent : public AudioEventBase, public FileAssetReferencer {
public:
    // None when the asset id names no audio asset or the asset left the
    // document; held weakly, so an undone removal finds it again.
    ExportAudio* asset() const;
    native::AABB localBounds() const override { return {0, 0, width(), 28}; }

    core::Id referencedAssetId() const override { return assetId(); }
    core::PropertyKey assetIdPropertyKey() const override { return AudioEventBase::assetIdPropertyKey; }
    core::Core& referencerObject() override { return *this; }
    bool outlivesAsset() const override { return true; }

    void onAdded() override;
    void onRemoved() override;

protected:
    void assetIdChanged(const core::Id& from, const core::Id& to) override;
    void widthChanged(double from, double to) override;
    void writeAssetId(const core::Id& id) override { setAssetId(id); }

private:
    void resolveAsset();
};

}  // namespace kavo::model
