// A performance capture kept with the document's assets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/generated/profiler_asset_base.hpp"

namespace kavo::model {

class ProfilerAsset : public ProfilerAssetBase {
public:
    const std::optional<std::vector<uint8_t>>& captureBytes() const { return captureBytes_; }
    bool decode(std::span<const uint8_t> bytes) override;
    void updateState() override;
    void onAdded() override;
    std::unique_ptr<AssetAttributes> attributesFromBytes(std::span<const uint8_t> bytes) override;
    std::string fileExtension() const override { return "blob"; }
    std::string toString() const override;

private:
    std::optional<std::vector<uint8_t>> captureBytes_;
};

}  // namespace kavo::model
