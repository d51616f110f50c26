#include "kavo_core/assets/profiler_asset.hpp"

#include <sstream>

#include <nlohmann/json.hpp>

namespace kavo::model {

bool ProfilerAsset::decode(std::span<const uint8_t> bytes) {
    captureBytes_.emplace(bytes.begin(), bytes.end());
    updateState();
    return true;
}

void ProfilerAsset::updateState() {
    setState(captureBytes_.has_value() ? AssetState::ready : AssetState::pending);
}

void ProfilerAsset::onAdded() {
    updateState();
    ProfilerAssetBase::onAdded();
}

std::unique_ptr<AssetAttributes> ProfilerAsset::attributesFromBytes(std::span<const uint8_t> bytes) {
    return std::make_unique<AssetAttributes>(AssetAttributes{{"size", bytes.size()}});
}

std::string ProfilerAsset::toString() const {
    std::ostringstream out;
    out << "Profiler " << name() << " [" << assetStateName(state()) << "] - (asset " << assetId()
        << " - id " << id().toString() << " - parent " << parentId().toString() << ")";
    return out.str();
}

}  // namespace kavo::model
