#include "editor/kavo/file/runtime_mirror.hpp"

#include <algorithm>

namespace kavo::editor {

const char* regenTriggerName(RegenTrigger trigger) {
    switch (trigger) {
        case RegenTrigger::unknown: return "unknown";
        case RegenTrigger::completeChanges: return "completeChanges";
        case RegenTrigger::holdLifted: return "holdLifted";
        case RegenTrigger::playbackStop: return "playbackStop";
        case RegenTrigger::reloadRuntime: return "reloadRuntime";
        case RegenTrigger::trailing: return "trailing";
        case RegenTrigger::viewModelReload: return "viewModelReload";
    }
    return "unknown";
}

std::string ExportIndexSignature::compare(const ExportIndexSignature& previous) const {
    if (artboards != previous.artboards) return "artboards";
    if (assets != previous.assets) return "assets";
    if (viewModels != previous.viewModels) return "viewModels";
    if (dataEnums != previous.dataEnums) return "dataEnums";
    if (dataConverters != previous.dataConverters) return "dataConverters";
    if (manifestStrings != previous.manifestStrings) return "manifestStrings";
    if (manifestPaths != previous.manifestPaths) return "manifestPaths";
    // A key the live file never saw has no place in its tables.
    if (!std::includes(previous.propertyKeys.begin(), previous.propertyKeys.end(),
                       propertyKeys.begin(), propertyKeys.end()))
        return "propertyKeys";
    return "none";
}

int64_t RuntimeMappingContext::runtimeArtboardIndex(const core::Id& artboardId) const {
    auto it = std::find(artboardIds.begin(), artboardIds.end(), artboardId);
    return it == artboardIds.end() ? -1 : static_cast<int64_t>(it - artboardIds.begin());
}

}  // namespace kavo::editor
