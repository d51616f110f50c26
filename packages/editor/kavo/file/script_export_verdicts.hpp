#pragma once

#include <map>
#include <memory>
#include <optional>

#include "core/store/core.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "utilities/async/debounce.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {
class ScriptAsset;
}

namespace kavo::editor {

// Whether the export keeps a script, and why not.
enum class ScriptExportStatus { exported, forced, strippedPrevented, strippedTests, strippedUnreferenced };

// The export's verdict for every script of a document, in one call.
// Until the export decides per script, every script is exported.
std::map<model::ScriptAsset*, ScriptExportStatus> scriptExportStatusesOf(model::KavoFile& file);

// The verdicts of one document's scripts: computed only when read, dropped by
// any edit that may change them, with at most one notification per frame.
// UI thread only.
class ScriptExportVerdicts : public utilities::ChangeNotifier, public model::KavoFileDelegate {
public:
    // The document's instance, made and registered as its delegate on first use.
    static std::shared_ptr<ScriptExportVerdicts> of(model::KavoFile& file);
    ~ScriptExportVerdicts() override;

    const std::map<model::ScriptAsset*, ScriptExportStatus>& statuses();
    std::optional<ScriptExportStatus> operator[](model::ScriptAsset& script);
    // How often the verdicts were computed.
    int computations() const { return computations_; }

    void onObjectAdded(core::Core& object) override;
    void onObjectRemoved(core::Core& object) override;

    explicit ScriptExportVerdicts(model::KavoFile& file);

private:
    void watch(core::Core& object, bool add);
    void invalidate();

    model::KavoFile& file_;
    std::optional<std::map<model::ScriptAsset*, ScriptExportStatus>> cached_;
    core::PropertyListenerRef changed_;
    utilities::DebounceCallback notify_;
    int computations_ = 0;
};

}  // namespace kavo::editor
