#include "kavo_core/drawing/layer_mask.hpp"

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"

namespace kavo::model {

LayerMaskHandles& LayerMaskHandles::process() {
    static LayerMaskHandles handles{[] { return native::acquireLayerMaskHandle(); },
                                    [](uint64_t handle) { native::releaseLayerMaskHandle(handle); }};
    return handles;
}

Node* LayerMask::source() const { return dynamic_cast<Node*>(source_.lock().get()); }

void LayerMask::setSource(Node* value) {
    if (value == source()) return;
    if (auto old = source_.lock(); old && sourceRemoved_) old->cancelWhenRemoved(sourceRemoved_);
    sourceRemoved_.reset();
    source_.reset();
    if (value != nullptr) {
        source_ = value->weak_from_this();
        std::weak_ptr<Component> weak = std::static_pointer_cast<Component>(shared_from_this());
        sourceRemoved_ = core::makeRemovedCallback([weak] {
            // A mask without its source has nothing to mask with: it goes too.
            auto self = weak.lock();
            if (self && self->document() != nullptr && !self->isApplyingJournalEntry()) {
                self->remove();
            }
        });
        value->whenRemoved(sourceRemoved_);
    }
    setSourceId(value != nullptr ? value->id() : core::Id::zero);
    markRebuildDependencies();
    markRangesDirty();
}

void LayerMask::resolveSource(const core::Id& id) {
    // An unresolved source leaves the mask invalid (no placeholder node is kept).
    auto resolved = nullableContext() != nullptr ? context().resolve<Node>(id) : nullptr;
    setSource(resolved.get());
}

native::AABB LayerMask::customBounds() const {
    return {boundsX(), boundsY(), boundsX() + boundsWidth(), boundsY() + boundsHeight()};
}

bool LayerMask::hasUsableCustomBounds() const {
    return (maskFlags() & 0x10) != 0 && boundsWidth() > 0 && boundsHeight() > 0;
}

bool LayerMask::isSelfReferential() const {
    const Component* parentComponent = parent();
    const Node* sourceNode = source();
    if (parentComponent == nullptr || sourceNode == nullptr) return false;
    auto hasAncestor = [](const Component& from, const Component& ancestor) {
        bool found = false;
        from.walkAncestors([&](const Component& c) {
            if (&c == &ancestor) found = true;
            return !found;
        });
        return found;
    };
    return hasAncestor(*parentComponent, *sourceNode) || hasAncestor(*sourceNode, *parentComponent);
}

const std::string& LayerMask::name() const {
    const Node* node = source();
    if (node == nullptr) return LayerMaskBase::name();
    if (!node->name().empty()) return node->name();
    shownName_ = node->defaultName();
    return shownName_;
}

void LayerMask::setName(std::string value) {
    if (Node* node = source()) {
        node->setName(std::move(value));
    } else {
        LayerMaskBase::setName(std::move(value));
    }
}

Component& LayerMask::eventDelegateFor(core::PropertyKey propertyKey) {
    if (propertyKey == namePropertyKey) {
        if (Node* node = source()) return *node;
    }
    return *this;
}

uint64_t LayerMask::maskHandle() {
    if (!maskHandle_) {
        auto& handles = LayerMaskHandles::process();
        maskHandle_ = handles.acquire ? handles.acquire() : 0;
    }
    return *maskHandle_;
}

void LayerMask::onAddedDirty() {
    LayerMaskBase::onAddedDirty();
    resolveSource(sourceId());
}

void LayerMask::onRemoved() {
    if (auto old = source_.lock(); old && sourceRemoved_) old->cancelWhenRemoved(sourceRemoved_);
    sourceRemoved_.reset();
    LayerMaskBase::onRemoved();
    if (maskHandle_) {
        const uint64_t handle = *maskHandle_;
        maskHandle_.reset();
        if (auto& release = LayerMaskHandles::process().release) release(handle);
    }
}

bool LayerMask::validate() {
    if (source() == nullptr || isSelfReferential()) return false;
    return LayerMaskBase::validate();
}

void LayerMask::sourceIdChanged(const core::Id& /*from*/, const core::Id& to) {
    if (source() != nullptr && source()->id() == to) return;
    resolveSource(to);
}

void LayerMask::markRangesDirty() {
    if (Artboard* board = artboard()) board->markDrawOrderDirty();
    askForRedraw();
}

void LayerMask::askForRedraw() {
    if (Node* node = source()) node->addDirt(ComponentDirt::paint);
    if (Component* owner = parent()) owner->addDirt(ComponentDirt::paint, true);
}

void LayerMask::maskFlagsChanged(int64_t, int64_t) { markRangesDirty(); }
void LayerMask::resolutionChanged(double, double) { askForRedraw(); }
void LayerMask::boundsXChanged(double, double) { askForRedraw(); }
void LayerMask::boundsYChanged(double, double) { askForRedraw(); }
void LayerMask::boundsWidthChanged(double, double) { askForRedraw(); }
void LayerMask::boundsHeightChanged(double, double) { askForRedraw(); }

}  // namespace kavo::model
