#pragma once

#include "kavo_core/component/component.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/guide_component_base.hpp"

namespace kavo::model {

class Guide;

// A reusable set of layout guides kept as an asset: its guides carry its id
// instead of lying on an artboard, and artboards show it through instances.
// Keeps its guides in arrival order. UI thread only.
class GuideComponent : public GuideComponentBase {
public:
    const ComponentLinks& guides() const { return guides_; }
    // Fires when a guide joins or leaves.
    Notifier& guidesNotifier() { return guidesNotifier_; }
    // False (and nobody told) when the guide is listed already.
    bool internalAddGuide(Guide& guide);
    // Answers whether it was listed; notifies only then.
    bool internalRemoveGuide(Guide& guide);

private:
    ComponentLinks guides_;
    Notifier guidesNotifier_;
};

}  // namespace kavo::model
