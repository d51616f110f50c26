#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kavo_core/component/component.hpp"

namespace kavo::model {

class Drawable;
class DrawRules;
class DrawTarget;
class LayerMask;

// The artboard's draw-order and mask-range caches. Every pointer here is a
// non-owning link rebuilt by the next sort; the artboard forgets them all
// when a component leaves it, so none outlives its object.
struct ArtboardDrawState {
    using DrawableSet = std::unordered_set<const Drawable*>;

    std::vector<Drawable*> drawables;
    std::vector<DrawRules*> allDrawRules;
    std::vector<DrawTarget*> sortedDrawTargets;
    Drawable* firstDrawable = nullptr;
    int drawOrderVersion = 0;
    // Counts forget() calls: a painting that sees it move stops.
    uint64_t generation = 0;
    std::function<void()> drawOrderChanged;

    std::unordered_map<const Drawable*, std::vector<LayerMask*>> maskRangeStarts;
    std::unordered_map<const Drawable*, std::vector<LayerMask*>> maskRangeEnds;
    std::unordered_map<const LayerMask*, DrawableSet> maskContent;
    std::unordered_map<const LayerMask*, DrawableSet> maskSources;
    DrawableSet hiddenMaskSources;

    // Isolation: not a cache, so forget() keeps it.
    ComponentLinks isolated;
    ComponentLinks autoIsolated;
    std::function<void()> isolationChanged;

    void clearMaskRanges() {
        maskRangeStarts.clear();
        maskRangeEnds.clear();
        maskContent.clear();
        maskSources.clear();
        hiddenMaskSources.clear();
    }
    void forget() {
        ++generation;
        drawables.clear();
        allDrawRules.clear();
        sortedDrawTargets.clear();
        firstDrawable = nullptr;
        clearMaskRanges();
    }
};

}  // namespace kavo::model
