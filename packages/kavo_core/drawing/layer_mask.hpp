#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kavo_core/component/component.hpp"
#include "kavo_core/generated/layer_mask_base.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::model {

class Node;

// Where layer-mask handles come from; the renderer bindings by default.
struct LayerMaskHandles {
    std::function<uint64_t()> acquire;
    std::function<void(uint64_t)> release;
    static LayerMaskHandles& process();
};

// Masks the drawables of its parent by the drawables of its source node.
class LayerMask : public LayerMaskBase {
public:
    Node* source() const;
    void setSource(Node* value);
    native::AABB customBounds() const;
    bool hasUsableCustomBounds() const;
    bool isSelfReferential() const;
    // Acquired on first use, released when the mask leaves the document.
    uint64_t maskHandle();
    bool hasMaskHandle() const { return maskHandle_.has_value(); }

    void onAddedDirty() override;
    void onRemoved() override;
    bool validate() override;
    std::string defaultName() const override { return "Mask"; }
    // A mask is shown and renamed by its source's name; without a source it
    // keeps its own.
    const std::string& name() const override;
    void setName(std::string value);
    // Name changes are told by the source; everything else by the mask.
    Component& eventDelegateFor(core::PropertyKey propertyKey);

protected:
    void sourceIdChanged(const core::Id& from, const core::Id& to) override;
    void maskFlagsChanged(int64_t from, int64_t to) override;
    void resolutionChanged(double from, double to) override;
    void boundsXChanged(double from, double to) override;
    void boundsYChanged(double from, double to) override;
    void boundsWidthChanged(double from, double to) override;
    void boundsHeightChanged(double from, double to) override;

private:
    void resolveSource(const core::Id& id);
    void markRangesDirty();
    void askForRedraw();

    std::weak_ptr<core::Core> source_;
    core::RemovedCallbackRef sourceRemoved_;
    std::optional<uint64_t> maskHandle_;
    // Backs name() when it shows the source's default name.
    mutable std::string shownName_;
};

}  // namespace kavo::model
