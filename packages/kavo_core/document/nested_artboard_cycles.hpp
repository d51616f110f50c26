#pragma once

#include <unordered_set>

#include "core/store/id.hpp"
#include "kavo_core/document/detailed_notifier.hpp"

namespace kavo::core {
class Core;
}

namespace kavo::model {

class KavoFile;

// The nesting graph of a document's artboards: which artboards lie on a
// nesting cycle (the artboards carry that flag themselves) and which nested
// artboards join two artboards of a cycle. Recomputed from scratch by each
// check; the nested artboards' marks live here until their own class keeps
// them. UI thread only.
class NestedArtboardCycles {
public:
    // Whether the nested artboard was marked by the last check.
    bool isInNestedCycle(const core::Core& nestedArtboard) const;
    // Fires with the id of each nested artboard whose mark the check changed,
    // so that whatever shows it refreshes its appearance.
    DetailedNotifier<core::Id>& markChanged() { return markChanged_; }

    // Clears and recomputes every artboard's cycle flag and every nested
    // artboard's mark.
    void check(KavoFile& file);

private:
    std::unordered_set<core::Id> marked_;
    DetailedNotifier<core::Id> markChanged_;
};

}  // namespace kavo::model
