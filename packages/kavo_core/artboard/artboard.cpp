#include "kavo_core/artboard/artboard.hpp"

#include <cmath>
#include <unordered_map>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/animation/audio_event.hpp"
#include "kavo_core/animation/open_url_event.hpp"
#include "kavo_core/artboard/artboard_data_state.hpp"
#include "kavo_core/drawing/artboard_draw_state.hpp"
#include "kavo_core/generated/clipping_shape_base.hpp"
#include "kavo_core/generated/shape_base.hpp"
#include "kavo_core/guides/guide.hpp"
#include "kavo_core/guides/guide_component_instance.hpp"
#include "kavo_core/guides/ruler_guide.hpp"
#include "kavo_native/layout/layout_bindings.hpp"
#include "kavo_native/sort/dependency_sorter.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

namespace {

// Type keys of the members the artboard keeps by kind.
constexpr core::TypeKey nestedArtboardTypeKey = 92;
constexpr core::TypeKey nestedArtboardLeafTypeKey = 451;
constexpr core::TypeKey nestedArtboardLayoutTypeKey = 452;
constexpr core::TypeKey artboardComponentListTypeKey = 559;
constexpr core::TypeKey nestedTriggerTypeKey = 122;
constexpr core::TypeKey nestedBoolTypeKey = 123;
constexpr core::TypeKey nestedNumberTypeKey = 124;
constexpr core::TypeKey bitmapCacheTypeKey = 136;
constexpr core::TypeKey joystickTypeKey = 148;

// Follows each component's dependents; used by both sorts of the artboard.
class ArtboardDependencySorter : public native::TarjansDependencySorter<Component*> {
public:
    std::vector<Component*> sortStrict(Component* root) {
        return native::DependencySorter<Component*>::sort(root);
    }

protected:
    std::vector<Component*> dependentsOf(Component* const& node) override {
        std::vector<Component*> dependents;
        node->dependents().appendLive(dependents);
        return dependents;
    }
};

}  // namespace

Artboard::Artboard()
    : draw_(std::make_unique<ArtboardDrawState>()), data_(std::make_unique<ArtboardDataState>()) {}

Artboard::~Artboard() = default;

// ---- Registry ----

void Artboard::addComponent(Component& component) {
    if (!components_.add(component)) return;
    if (component.coreType() == ShapeBase::typeKey) rebuildClippingShapeDependencies();
    switch (component.coreType()) {
        case nestedArtboardTypeKey:
        case nestedArtboardLeafTypeKey:
        case nestedArtboardLayoutTypeKey:
        case artboardComponentListTypeKey:
            addArtboardHost(component);
            break;
        case nestedTriggerTypeKey:
        case nestedBoolTypeKey:
        case nestedNumberTypeKey:
            // Arrival order; grouping by machine order joins with the state machines.
            nestedInputs_.add(component);
            nestedInputsNotifier_.notify();
            break;
        case bitmapCacheTypeKey:
            bitmapCache_ = std::static_pointer_cast<Component>(component.shared_from_this());
            bitmapCacheNotifier_.notify();
            break;
        case joystickTypeKey:
            joysticks_.add(component);
            break;
        case Event::typeKey:
        case OpenUrlEvent::typeKey:
        case AudioEvent::typeKey:
            internalAddEvent(static_cast<Event&>(component));
            break;
        case Guide::typeKey:
            internalAddGuide(static_cast<Guide&>(component));
            break;
        case GuideComponentInstance::typeKey:
            internalAddGuideComponentInstance(static_cast<GuideComponentInstance&>(component));
            break;
        case RulerGuide::typeKey:
            internalAddRulerGuide(static_cast<RulerGuide&>(component));
            break;
        default:
            break;
    }
    if (dynamic_cast<AdvancingComponent*>(&component) != nullptr) {
        advancing_.push_back(std::static_pointer_cast<Component>(component.shared_from_this()));
    }
    if (component.isFlagged(ComponentFlags::isolated)) registerIsolated(component);
    isolateAutomatically(component);
    markNaturalDrawOrderDirty();
}

void Artboard::addArtboardHost(Component& host) {
    artboardHosts_.add(host);
    artboardHostsNotifier_.notify();
}

void Artboard::removeArtboardHost(Component& host) {
    artboardHosts_.remove(&host);
    artboardHostsNotifier_.notify();
}

namespace {

// Adding one already listed tells nobody; a removal always notifies.
bool addGuideListing(ComponentLinks& list, Component& member, LazyNotifier& notifier) {
    if (!list.add(member)) return false;
    notifier.notify();
    return true;
}

bool removeGuideListing(ComponentLinks& list, Component& member, LazyNotifier& notifier) {
    const bool was = list.remove(&member);
    notifier.notify();
    return was;
}

}  // namespace

bool Artboard::internalAddGuide(Guide& guide) {
    return addGuideListing(guides_, guide, guidesNotifier_);
}
bool Artboard::internalRemoveGuide(Guide& guide) {
    return removeGuideListing(guides_, guide, guidesNotifier_);
}
bool Artboard::internalAddGuideComponentInstance(GuideComponentInstance& instance) {
    return addGuideListing(guideComponentInstances_, instance, guidesNotifier_);
}
bool Artboard::internalRemoveGuideComponentInstance(GuideComponentInstance& instance) {
    return removeGuideListing(guideComponentInstances_, instance, guidesNotifier_);
}
bool Artboard::internalAddRulerGuide(RulerGuide& guide) {
    return addGuideListing(rulerGuides_, guide, rulerGuidesNotifier_);
}
bool Artboard::internalRemoveRulerGuide(RulerGuide& guide) {
    return removeGuideListing(rulerGuides_, guide, rulerGuidesNotifier_);
}

void Artboard::setHasNestedArtboardCycle(bool value) {
    if (hasNestedArtboardCycle_ == value) return;
    hasNestedArtboardCycle_ = value;
    nestedArtboardCycleNotifier_.notify();
}

void Artboard::internalAddEvent(Event& event) { events_.add(event); }

void Artboard::internalRemoveEvent(Event& event) { events_.remove(&event); }

void Artboard::removeComponent(Component& component) {
    components_.remove(&component);
    if (component.coreType() == ShapeBase::typeKey) rebuildClippingShapeDependencies();
    unregisterIsolated(component);
    std::erase_if(advancing_, [&](const std::weak_ptr<Component>& entry) {
        auto locked = entry.lock();
        return !locked || locked.get() == &component;
    });
    switch (component.coreType()) {
        case nestedTriggerTypeKey:
        case nestedBoolTypeKey:
        case nestedNumberTypeKey:
            nestedInputs_.remove(&component);
            nestedInputsNotifier_.notify();
            break;
        case bitmapCacheTypeKey:
            if (bitmapCache_.lock().get() == &component) {
                bitmapCache_.reset();
                bitmapCacheNotifier_.notify();
            }
            break;
        case joystickTypeKey:
            joysticks_.remove(&component);
            break;
        case Event::typeKey:
        case OpenUrlEvent::typeKey:
        case AudioEvent::typeKey:
            internalRemoveEvent(static_cast<Event&>(component));
            break;
        case Guide::typeKey:
            internalRemoveGuide(static_cast<Guide&>(component));
            break;
        case GuideComponentInstance::typeKey:
            internalRemoveGuideComponentInstance(static_cast<GuideComponentInstance&>(component));
            break;
        case RulerGuide::typeKey:
            internalRemoveRulerGuide(static_cast<RulerGuide&>(component));
            break;
        case nestedArtboardTypeKey:
        case nestedArtboardLeafTypeKey:
        case nestedArtboardLayoutTypeKey:
        case artboardComponentListTypeKey:
            removeArtboardHost(component);
            break;
        default:
            break;
    }
    unregisterIsolated(component);
    // The order is re-sorted in the next dirt pass; until then the slot is empty.
    const auto order = static_cast<std::size_t>(component.graphOrder());
    if (order < dependencyOrder_.size() && dependencyOrder_[order] == &component) {
        dependencyOrder_[order] = nullptr;
    }
    // The chain and the mask ranges may name it: nothing paints until the
    // next build.
    draw_->forget();
    markNaturalDrawOrderDirty();
}

void Artboard::forEachComponent(const std::function<void(Component&)>& callback) const {
    for (const auto& component : components_.members()) callback(*component);
}

// ---- Dependency order ----

void Artboard::rebuildClippingShapeDependencies() {
    if (clippingDependenciesPending_) return;
    clippingDependenciesPending_ = true;
    for (const auto& component : components_.members()) {
        if (component->coreType() == ClippingShapeBase::typeKey) component->markRebuildDependencies();
    }
    markRebuildDependencies();
}

void Artboard::sortDependencies() {
    clippingDependenciesPending_ = false;
    ArtboardDependencySorter sorter;
    auto order = sorter.sortStrict(this);
    if (order.empty()) {
        ArtboardDependencySorter tolerant;
        order = tolerant.sort(this);
    }
    dependencyOrder_ = std::move(order);
    for (std::size_t i = 0; i < dependencyOrder_.size(); ++i) {
        dependencyOrder_[i]->setGraphOrder(static_cast<int>(i));
    }
    setDirtDirectly(dirt() | ComponentDirt::components);
}

// ---- Update ----

void Artboard::onComponentDirty(Component& component) {
    if ((dirt() & ComponentDirt::components) == 0) {
        if (auto* file = document()) file->markNeedsAdvance();
        setDirtDirectly(dirt() | ComponentDirt::components);
    }
    if (component.graphOrder() < dirtDepth_) dirtDepth_ = component.graphOrder();
}

bool Artboard::updateComponents() {
    bool didUpdate = false;
    if ((dirt() & ComponentDirt::naturalDrawOrder) != 0) {
        setDirtDirectly(dirt() & ~(ComponentDirt::naturalDrawOrder | ComponentDirt::drawOrder));
        computeDrawOrder();
        didUpdate = true;
    } else if ((dirt() & ComponentDirt::drawOrder) != 0) {
        setDirtDirectly(dirt() & ~ComponentDirt::drawOrder);
        sortDrawOrder();
        didUpdate = true;
    }
    if ((dirt() & ComponentDirt::bindings) != 0) {
        setDirtDirectly(dirt() & ~ComponentDirt::bindings);
        computeBindings();
        didUpdate = true;
    }
    if ((dirt() & ComponentDirt::components) == 0) return didUpdate;
    const std::size_t count = dependencyOrder_.size();
    for (int pass = 0; pass < maxUpdatePasses && (dirt() & ComponentDirt::components) != 0;
         ++pass) {
        setDirtDirectly(dirt() & ~ComponentDirt::components);
        for (std::size_t i = 0; i < count; ++i) {
            dirtDepth_ = static_cast<int>(i);
            Component* component = i < dependencyOrder_.size() ? dependencyOrder_[i] : nullptr;
            if (component == nullptr) continue;
            const int64_t d = component->dirt();
            if ((d & ~ComponentDirt::collapsed) == 0) continue;
            component->setDirtDirectly(d & ComponentDirt::collapsed);
            component->update(d);
            if (dirtDepth_ < static_cast<int>(i)) break;
        }
    }
    return true;
}

bool Artboard::updatePass(bool animate) {
    const bool laidOut = !layoutQueue_.empty();
    updateLayouts(animate);
    return updateComponents() || laidOut;
}

void Artboard::markLayoutDirty(Component& provider) {
    layoutQueue_.add(provider);
    onComponentDirty(*this);
}

void Artboard::updateLayouts(bool animate) {
    if (layoutQueue_.empty()) return;
    const auto queued = layoutQueue_.members();
    layoutQueue_.clear();
    syncStyle();
    for (const auto& member : queued) {
        if (member.get() == this) continue;
        if (auto* provider = dynamic_cast<LayoutNodeProvider*>(member.get())) provider->syncStyle();
    }
    if (auto* node = layoutNode()) {
        node->calculateLayout(NAN, NAN, native::LayoutDirection::ltr);
    }
    updateLayoutBounds(animate);
    notifyChangeLayoutStyle();
}

bool Artboard::advance(double elapsedSeconds, int flags) {
    bool changed = advanceInternal(flags | AdvanceFlags::isRoot | AdvanceFlags::newFrame,
                                   elapsedSeconds);
    const bool animate = (flags & (AdvanceFlags::advanceNested | AdvanceFlags::animate)) != 0;
    if (updatePass(animate)) changed = true;
    return changed;
}

bool Artboard::advanceInternal(int flags, double elapsedSeconds) {
    bool changed = false;
    const std::size_t length = advancing_.size();
    for (std::size_t i = 0; i < length; ++i) {
        auto component = advancing_[i].lock();
        if (component) {
            auto* advancing = dynamic_cast<AdvancingComponent*>(component.get());
            if (advancing->advanceComponent(flags, elapsedSeconds)) changed = true;
        }
        if (advancing_.size() != length) throw fractional::ConcurrentModificationError();
    }
    return changed;
}

void Artboard::update(int64_t dirt) {
    if ((dirt & ComponentDirt::layoutStyle) != 0) updateLayouts(true);
    if ((dirt & (ComponentDirt::worldTransform | ComponentDirt::paint)) != 0) {
        renderOpacity_ = opacity();
        if (const auto* transformParent = dynamic_cast<const TransformComponent*>(parent())) {
            renderOpacity_ *= transformParent->renderOpacity();
        }
    }
}

void Artboard::markDrawDirt(int64_t bit) {
    if ((dirt() & bit) != 0) return;
    if (auto* file = document()) file->markNeedsAdvance();
    setDirtDirectly(dirt() | bit);
}

void Artboard::updateWorldTransform(bool notify) {
    // The artboard's own position places it on the stage only.
    worldTransform_ = native::Mat2D();
    if (notify) notifyChangeWorldTransform();
}

// ---- Lifecycle ----

void Artboard::onAddedDirty() {
    ArtboardBase::onAddedDirty();
    setDependencyRoot(this);
    // With no parent to join, nothing else queues it: the dirt pass makes it
    // its own artboard.
    markRebuildDependencies();
}

void Artboard::detachLinks() {
    ArtboardBase::detachLinks();
    components_.clear();
    artboardHosts_.clear();
    nestedInputs_.clear();
    joysticks_.clear();
    events_.clear();
    bitmapCache_.reset();
    dependencyOrder_.clear();
    advancing_.clear();
    draw_->forget();
    data_->forget();
}

}  // namespace kavo::model
