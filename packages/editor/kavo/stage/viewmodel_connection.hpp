#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "editor/kavo/stage/design_stage_item.hpp"

namespace kavo::core {
class Core;
}

namespace kavo::model {
class Artboard;
}

namespace kavo::editor {

class DesignStage;

// An artboard and the view-model instance it is bound to, compared by identity.
struct ArtboardViewModelInstanceConnection {
    const model::Artboard* artboard = nullptr;
    const core::Core* viewModelInstance = nullptr;
    bool operator==(const ArtboardViewModelInstanceConnection&) const = default;
};

struct ArtboardViewModelInstanceConnectionHash {
    std::size_t operator()(const ArtboardViewModelInstanceConnection& c) const {
        return std::hash<const void*>()(c.artboard) * 31 ^
               std::hash<const void*>()(c.viewModelInstance);
    }
};

// The line from an artboard to the view-model instance placed on the stage that it is
// bound to. Drawn behind almost everything else.
class ArtboardViewModelConnectionStageItem : public DesignStageItem {
public:
    static constexpr int passOrder = -3;

    // The owner keeps the item in its connection map and outlives it there.
    ArtboardViewModelConnectionStageItem(DesignStage& owner,
                                         const std::shared_ptr<model::Artboard>& artboard,
                                         const std::shared_ptr<core::Core>& instance);

    std::shared_ptr<model::Artboard> artboard() const { return artboard_.lock(); }
    std::shared_ptr<core::Core> viewModelInstance() const { return instance_.lock(); }
    // Both ends are still held by their document.
    bool isLive() const;
    // The box of the two ends, set as the item's box.
    native::AABB updateBounds();
    std::vector<StageDrawPass> drawPasses(StageViewport& viewport) override;
    bool isSelectable() override { return false; }

private:
    void render(native::Renderer& renderer);
    // The two ends, when both are there; the instance's only while it is on the stage.
    bool ends(native::Vec2D& start, native::Vec2D& end, bool requireOnStage) const;

    DesignStage& owner_;
    std::weak_ptr<model::Artboard> artboard_;
    std::weak_ptr<core::Core> instance_;
};

}  // namespace kavo::editor
