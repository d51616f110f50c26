// The backend's analysis of an uploaded file (JSON attribute maps) applied
// to every asset kind that reads one, and the same bytes measured as an
// image: only FormatException may come out.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "kavo_core/assets/audio_asset.hpp"
#include "kavo_core/assets/image_asset.hpp"
#include "kavo_core/assets/layered_asset.hpp"
#include "kavo_core/assets/profiler_asset.hpp"
#include "utilities/json/deserialize_helper.hpp"

namespace {

template <class T>
void applyAssetAttributes(const nlohmann::json& attributes) {
    auto asset = std::make_shared<T>();
    try {
        asset->updateParsedAttributes(attributes);
    } catch (const kavo::utilities::FormatException&) {
    }
    (void)asset->fileExtension();
    (void)asset->uniqueFilename();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::string error;
    (void)kavo::model::decodeToolkitImage(bytes, error);
    const auto attributes = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (attributes.is_discarded() || !attributes.is_object()) return 0;
    applyAssetAttributes<kavo::model::ImageAsset>(attributes);
    applyAssetAttributes<kavo::model::LayeredAsset>(attributes);
    applyAssetAttributes<kavo::model::LayerImageAsset>(attributes);
    applyAssetAttributes<kavo::model::AudioAsset>(attributes);
    applyAssetAttributes<kavo::model::ProfilerAsset>(attributes);
    return 0;
}
