#include "kavo_core/component/solo.hpp"

#include <algorithm>

#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

namespace {

constexpr core::TypeKey soloConstraintTypeKey = 79;
constexpr core::TypeKey soloClippingShapeTypeKey = 42;
constexpr core::TypeKey soloSemanticDataTypeKey = 668;
constexpr core::TypeKey soloFocusDataTypeKey = 653;
constexpr core::TypeKey soloDrawRulesTypeKey = 49;

bool isSoloTypeOf(const Component& component, core::TypeKey typeKey) {
    const auto types = component.coreTypes();
    return std::find(types.begin(), types.end(), typeKey) != types.end();
}

// Children that keep the solo's own collapsed state and are never counted.
bool followsSoloState(const Component& component) {
    return isSoloTypeOf(component, soloConstraintTypeKey) ||
           isSoloTypeOf(component, soloClippingShapeTypeKey) ||
           component.coreType() == soloSemanticDataTypeKey ||
           component.coreType() == soloFocusDataTypeKey;
}

// Depth-first below `container`; a match stops the descent below it.
bool soloSubtreeHolds(const ContainerComponent& container, const core::Id& id) {
    for (const Component* child : container.children().values()) {
        if (child->id() == id) return true;
        if (const auto* inner = dynamic_cast<const ContainerComponent*>(child);
            inner != nullptr && soloSubtreeHolds(*inner, id)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isSoloOption(const Component& component) {
    return !followsSoloState(component) && component.coreType() != soloDrawRulesTypeKey;
}

Solo::Solo() = default;

Solo::~Solo() = default;

Component* Solo::activeComponent() const {
    return active_.lock().get();
}

Component* Solo::resolveActive() const {
    const core::Id& id = activeComponentId();
    if (id == core::Id()) return nullptr;
    for (Component* child : children().values()) {
        if (child->id() == id) return child;
    }
    return nullptr;
}

void Solo::applyActive(Component* component) {
    auto current = active_.lock();
    if (current.get() == component) return;
    if (!onActiveRemoved_) {
        onActiveRemoved_ =
            core::makeRemovedCallback([weak = std::weak_ptr<core::Core>(weak_from_this())] {
                auto self = std::static_pointer_cast<Solo>(weak.lock());
                // Replayed changes carry the id themselves.
                if (!self || self->isApplyingJournalEntry()) return;
                self->setActiveComponent(nullptr);
            });
    }
    if (current) current->cancelWhenRemoved(onActiveRemoved_);
    if (component != nullptr) {
        component->whenRemoved(onActiveRemoved_);
        active_ = std::static_pointer_cast<Component>(component->shared_from_this());
    } else {
        active_.reset();
    }
    propagateCollapseToChildren(isCollapsed());
}

void Solo::setActiveComponent(Component* component) {
    if (component == activeComponent()) return;
    if (component != nullptr && component->parent() != this) return;
    applyActive(component);
    setActiveComponentId(component != nullptr ? component->id() : core::Id());
}

bool Solo::childCollapse(const Component& child, bool collapsed) const {
    return followsSoloState(child) ? collapsed : (collapsed || &child != activeComponent());
}

void Solo::propagateCollapseToChildren(bool collapsed) {
    // A copy: collapsing may reach hooks that change the children.
    const auto children = this->children().values();
    for (Component* child : children) child->propagateCollapse(childCollapse(*child, collapsed));
}

void Solo::collapseAddedChild(Component& child) {
    child.propagateCollapse(childCollapse(child, isCollapsed()));
}

void Solo::activeComponentIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) {
    applyActive(resolveActive());
}

void Solo::onAddedDirty() {
    SoloBase::onAddedDirty();
    if (activeComponentId() != core::Id()) applyActive(resolveActive());
}

void Solo::onAdded() {
    SoloBase::onAdded();
    if (activeComponent() == nullptr && activeComponentId() != core::Id()) {
        applyActive(resolveActive());
    }
    propagateCollapseToChildren(isCollapsed());
}

void Solo::childAdded(Component& child) {
    SoloBase::childAdded(child);
    if (activeComponent() == nullptr && child.id() == activeComponentId()) applyActive(&child);
}

void Solo::childRemoved(Component& child) {
    SoloBase::childRemoved(child);
    // The stored id stays: the child may come back.
    // Only losing the active child changes the others' state.
    if (activeComponent() == &child) applyActive(nullptr);
}

void Solo::sortChildren() {
    SoloBase::sortChildren();
    propagateCollapseToChildren(isCollapsed());
    KavoFile* file = document();
    if (file != nullptr && file->isCompletingChanges() && !file->isInAnimateMode()) {
        selectValidSolo();
    }
}

void Solo::selectValidSolo() {
    const core::Id& id = activeComponentId();
    core::Id selected;
    std::vector<Component*> options;
    for (Component* child : children().values()) {
        if (isSoloOption(*child)) options.push_back(child);
    }
    const auto direct = std::find_if(options.begin(), options.end(),
                                     [&](const Component* each) { return each->id() == id; });
    if (direct != options.end()) return;
    for (Component* option : options) {
        const auto* container = dynamic_cast<const ContainerComponent*>(option);
        if (id != core::Id() && container != nullptr && soloSubtreeHolds(*container, id)) {
            selected = option->id();
            break;
        }
    }
    if (selected == core::Id() && !options.empty()) selected = options.front()->id();
    if (selected == id) return;
    document()->batchSync([&] { setActiveComponentId(selected); });
}

std::vector<Component*> Solo::countedChildren() const {
    std::vector<Component*> counted;
    for (Component* child : children().values()) {
        if (!followsSoloState(*child)) counted.push_back(child);
    }
    return counted;
}

void Solo::updateBindByIndex(int index) {
    if (index < 0) return;
    const auto counted = countedChildren();
    if (static_cast<std::size_t>(index) >= counted.size()) return;
    activeComponentIdBind(counted[static_cast<std::size_t>(index)]->id());
}

void Solo::updateBindByName(const std::string& name) {
    for (Component* child : countedChildren()) {
        if (child->name() == name) {
            activeComponentIdBind(child->id());
            return;
        }
    }
}

int Solo::getActiveChildIndex() const {
    const auto counted = countedChildren();
    for (std::size_t i = 0; i < counted.size(); ++i) {
        if (counted[i]->id() == activeComponentId()) return static_cast<int>(i);
    }
    return -1;
}

std::string Solo::getActiveChildName() const {
    for (const Component* child : children().values()) {
        if (child->id() == activeComponentId()) return child->name();
    }
    return "";
}

bool Solo::isValidParent(const Component& parent) const {
    if (dynamic_cast<const ContainerComponent*>(&parent) == nullptr) return false;
    return std::all_of(children().values().begin(), children().values().end(),
                       [this](const Component* child) { return child->isValidParent(*this); });
}

void Solo::detachLinks() {
    SoloBase::detachLinks();
    active_.reset();
}

}  // namespace kavo::model
