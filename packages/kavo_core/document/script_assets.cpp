#include "kavo_core/document/script_assets.hpp"

#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

int KavoFile::pushBlobAsset(ScriptAssetSink& sink, std::string_view name) const {
    for (const auto& source : objectsOfType<ScriptBlobSource>()) {
        if (source->scriptAssetName() != name) continue;
        auto bytes = source->scriptBytes();
        if (bytes.empty()) continue;
        sink.pushBlob(name, bytes);
        return 1;
    }
    return 0;
}

int KavoFile::pushFontAsset(ScriptAssetSink& sink, std::string_view name) const {
    for (const auto& source : objectsOfType<ScriptFontSource>()) {
        if (source->scriptAssetName() != name) continue;
        if (auto* font = source->loadedFont()) return sink.pushFont(*font);
    }
    return 0;
}

}  // namespace kavo::model
