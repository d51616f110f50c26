#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/store/core_value.hpp"

namespace kavo::model {
class Artboard;
}

namespace kavo::editor {

class EditorKavoFile;

// What asked for the pending update of the runtime mirror.
enum class RegenTrigger {
    unknown,
    completeChanges,
    holdLifted,
    playbackStop,
    reloadRuntime,
    trailing,
    viewModelReload
};
const char* regenTriggerName(RegenTrigger trigger);

// Why a generation may not run now, in the order they are tested.
enum class RuntimeGenerationHold { opening, suppressed, scriptingReconnect, librariesDecoding, renderPaused };

// What one generation takes out of the document.
struct RegenChanges {
    std::vector<std::shared_ptr<model::Artboard>> artboards;
    bool globalChange = false;
};

// The order of everything an export numbers: a splice needs the new export to
// number all of it as the live file does.
struct ExportIndexSignature {
    std::vector<core::Id> artboards, assets, viewModels, dataEnums, dataConverters;
    std::vector<std::string> manifestStrings, manifestPaths;
    std::set<core::PropertyKey> propertyKeys;

    // The first difference from the previous export's signature, or "none".
    std::string compare(const ExportIndexSignature& previous) const;
};

// The mapping of one export: runtime indices, asset order and artboard bytes.
struct RuntimeMappingContext {
    std::optional<ExportIndexSignature> signature;
    // Artboards by runtime index.
    std::vector<core::Id> artboardIds;
    // File assets in runtime order.
    std::vector<core::Id> fileAssetIds;
    // Per runtime artboard index, its records' offsets after the header.
    std::map<int64_t, std::pair<std::size_t, std::size_t>> artboardByteRanges;
    std::size_t headerLength = 0;

    int64_t runtimeArtboardIndex(const core::Id& artboardId) const;
};

// The native file that mirrors the document.
class RuntimeKavoFile {
public:
    virtual ~RuntimeKavoFile() = default;
    // Re-imports one artboard from its record bytes; false when it could not.
    virtual bool replaceArtboard(uint64_t index, std::span<const uint8_t> bytes) = 0;
    virtual void advanceFrameId() = 0;
    virtual void clearViewModelInstances() {}
    virtual void dispose() = 0;
    virtual std::string toString() const = 0;
};

// Makes the mirror: the exporter and the native decoder, replaceable so that
// tests and benchmarks can drive generations step by step.
class RuntimeMirrorBackend {
public:
    struct Export {
        core::Bytes bytes;
        std::shared_ptr<const RuntimeMappingContext> context;
    };
    virtual ~RuntimeMirrorBackend() = default;
    // Nothing when the document gives no bytes.
    virtual QCoro::Task<std::optional<Export>> exportFile(EditorKavoFile& file) = 0;
    // Null when the bytes decode to no file.
    virtual QCoro::Task<std::unique_ptr<RuntimeKavoFile>> decode(std::span<const uint8_t> bytes,
                                                                 EditorKavoFile& file) = 0;
    // Native objects whose destruction the renderer deferred go now.
    virtual void flushDeferredDestructions() {}
};

}  // namespace kavo::editor
