#include "editor/kavo/file/script_export_verdicts.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "kavo_core/document/backboard.hpp"
#include "kavo_core/generated/script_asset.hpp"
#include "utilities/async/frame_debounce.hpp"

namespace kavo::editor {

namespace {

// One instance per document, without keeping the document alive. The
// document holds its delegates weakly, so the entry owns the instance; an
// entry whose instance is not among the document's delegates is left over
// from a document that went away at the same address.
std::unordered_map<const model::KavoFile*, std::shared_ptr<ScriptExportVerdicts>>&
verdictsPerFile() {
    static auto* perFile =
        new std::unordered_map<const model::KavoFile*, std::shared_ptr<ScriptExportVerdicts>>();
    return *perFile;
}

std::vector<core::PropertyKey> watchedVerdictKeys(core::Core& object) {
    if (dynamic_cast<model::ScriptAsset*>(&object))
        return {model::ScriptAsset::exportFlagsPropertyKey,
                model::ScriptAsset::scriptProtocolValuePropertyKey,
                model::ScriptAsset::dependencyIdsPropertyKey};
    if (dynamic_cast<model::Backboard*>(&object))
        return {model::Backboard::scriptEdgesVerifiedVersionPropertyKey};
    return {};
}

}  // namespace

std::map<model::ScriptAsset*, ScriptExportStatus> scriptExportStatusesOf(model::KavoFile& file) {
    std::map<model::ScriptAsset*, ScriptExportStatus> statuses;
    for (const auto& script : file.cachedObjectsOfType<model::ScriptAsset>().as<model::ScriptAsset>())
        statuses[script.get()] = ScriptExportStatus::exported;
    return statuses;
}

ScriptExportVerdicts::ScriptExportVerdicts(model::KavoFile& file)
    : file_(file),
      changed_(core::makeListener([this](const core::CoreValue&, const core::CoreValue&) {
          invalidate();
      })),
      notify_(utilities::makeDebounceCallback([this] { notifyListeners(); })) {}

ScriptExportVerdicts::~ScriptExportVerdicts() {
    utilities::cancelFrameDebounce(notify_);
}

std::shared_ptr<ScriptExportVerdicts> ScriptExportVerdicts::of(model::KavoFile& file) {
    auto& perFile = verdictsPerFile();
    if (auto it = perFile.find(&file); it != perFile.end()) {
        auto delegates = file.delegates();
        if (std::find(delegates.begin(), delegates.end(), it->second) != delegates.end())
            return it->second;
        // Its document is gone: it must never read this one.
        utilities::cancelFrameDebounce(it->second->notify_);
        perFile.erase(it);
    }
    auto verdicts = std::make_shared<ScriptExportVerdicts>(file);
    perFile[&file] = verdicts;
    file.addDelegate(verdicts, true);
    return verdicts;
}

const std::map<model::ScriptAsset*, ScriptExportStatus>& ScriptExportVerdicts::statuses() {
    if (!cached_) {
        cached_ = scriptExportStatusesOf(file_);
        ++computations_;
    }
    return *cached_;
}

std::optional<ScriptExportStatus> ScriptExportVerdicts::operator[](model::ScriptAsset& script) {
    const auto& all = statuses();
    auto it = all.find(&script);
    if (it == all.end()) return std::nullopt;
    return it->second;
}

void ScriptExportVerdicts::onObjectAdded(core::Core& object) {
    if (watchedVerdictKeys(object).empty()) return;
    watch(object, true);
    invalidate();
}

void ScriptExportVerdicts::onObjectRemoved(core::Core& object) {
    if (watchedVerdictKeys(object).empty()) return;
    watch(object, false);
    invalidate();
}

void ScriptExportVerdicts::watch(core::Core& object, bool add) {
    for (auto key : watchedVerdictKeys(object)) {
        if (add) {
            object.addListener(key, changed_);
        } else {
            object.removeListener(key, changed_);
        }
    }
}

void ScriptExportVerdicts::invalidate() {
    cached_.reset();
    utilities::frameDebounce(notify_);
}

}  // namespace kavo::editor
