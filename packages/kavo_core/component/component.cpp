#include "kavo_core/component/component.hpp"

#include <sstream>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/container_component.hpp"
#include "kavo_core/component/transform_component.hpp"
#include "kavo_core/base/runtime_writing.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/constraint_base.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& componentLog() { return utilities::Logger::get("kavo_core"); }

constexpr core::PropertyKey nameKey = 4;

enum class VisibilityKind { none, path, drawable };

// Paths (type 12) and drawables (type 13) are the kinds a visibility change redraws.
VisibilityKind visibilityKind(const Component& component) {
    for (core::TypeKey type : component.coreTypes()) {
        if (type == 12) return VisibilityKind::path;
        if (type == 13) return VisibilityKind::drawable;
    }
    return VisibilityKind::none;
}

template <class T>
T* lockedAs(const std::weak_ptr<Component>& link) {
    return dynamic_cast<T*>(link.lock().get());
}

std::weak_ptr<Component> weakOf(Component* component) {
    if (component == nullptr) return {};
    return std::static_pointer_cast<Component>(component->shared_from_this());
}

}  // namespace

// ---- ComponentLinks ----

bool ComponentLinks::add(Component& component) {
    if (links_.contains(&component)) return false;
    links_.insertOrAssign(&component, weakOf(&component));
    return true;
}

std::vector<std::shared_ptr<Component>> ComponentLinks::members() const {
    std::vector<std::shared_ptr<Component>> members;
    members.reserve(links_.size());
    for (const auto& [key, link] : links_) {
        if (auto member = link.lock()) members.push_back(std::move(member));
    }
    return members;
}

// ---- Dirt ----

bool Component::addDirt(int64_t value, bool recurse) {
    if ((dirt_ & value) == value) return false;
    // Iterative over the dependents, so long chains cannot overflow the stack;
    // each component is still visited before its own dependents.
    std::vector<std::shared_ptr<Component>> pending;
    auto mark = [&](Component& component) {
        if ((component.dirt_ & value) == value) return;
        component.dirt_ |= value;
        component.onDirty(component.dirt_);
        component.reportDirtToRoot();
        if (!recurse) return;
        auto dependents = component.dependents_.members();
        for (auto it = dependents.rbegin(); it != dependents.rend(); ++it) pending.push_back(*it);
    };
    mark(*this);
    while (!pending.empty()) {
        auto next = std::move(pending.back());
        pending.pop_back();
        mark(*next);
    }
    return true;
}

void Component::reportDirtToRoot() {
    if (auto* root = dependencyRoot()) root->onComponentDirty(*this);
}

bool Component::propagateCollapse(bool collapse) {
    if (isCollapsed() == collapse) return false;
    if (collapse) {
        dirt_ |= ComponentDirt::collapsed;
    } else {
        dirt_ &= ~ComponentDirt::collapsed;
    }
    onDirty(dirt_);
    reportDirtToRoot();
    collapseChanged();
    return true;
}

// ---- Dependency graph ----

Artboard* Component::dependencyRoot() const { return lockedAs<Artboard>(dependencyRoot_); }

void Component::setDependencyRoot(Artboard* artboard) { dependencyRoot_ = weakOf(artboard); }

bool Component::addDependent(Component& dependent, Component* via) {
    if (&dependent == this) componentLog().warning(dependent.toString() + " depends on itself!");
    if (!dependents_.add(dependent)) return false;
    dependent.dependencies_.add(*this);
    if (via != nullptr) {
        via_.insertOrAssign(&dependent, weakOf(via));
        dependent.setFlag(ComponentFlags::hasViaDependency);
    }
    markRebuildDependentIds();
    return true;
}

void Component::markRebuildDependentIds() {
    if (auto* file = document()) file->markDependentIdsDirty(*this);
}

void Component::markRebuildDependencies() {
    KavoFile* file = document();
    if (file == nullptr) return;
    // Iterative: the document's queue ends the walk, also on cycles.
    std::vector<std::shared_ptr<Component>> pending{
        std::static_pointer_cast<Component>(shared_from_this())};
    while (!pending.empty()) {
        auto component = std::move(pending.back());
        pending.pop_back();
        if (!file->markDependenciesDirty(*component)) continue;
        std::vector<std::shared_ptr<Component>> next;
        for (const auto& dependent : component->dependents_.members()) {
            next.push_back(dependent);
            if (const auto* via = component->via_.find(dependent.get())) {
                if (auto viaComponent = via->lock()) next.push_back(std::move(viaComponent));
            }
        }
        if (component->isFlagged(ComponentFlags::hasViaDependency)) {
            for (auto& dependency : component->dependencies_.members()) next.push_back(dependency);
        }
        // Reversed onto the stack so that they are marked in order.
        for (auto it = next.rbegin(); it != next.rend(); ++it) pending.push_back(std::move(*it));
    }
}

void Component::unlinkDependencies() {
    KavoFile* file = document();
    for (const auto& dependency : dependencies_.members()) {
        dependency->dependents_.remove(this);
        dependency->via_.erase(this);
        if (file != nullptr) file->markDependentIdsDirty(*dependency);
    }
    dependencies_.clear();
}

void Component::clearDependencies() { unlinkDependencies(); }

void Component::allDependencies(std::unordered_set<Component*>& set) const {
    std::vector<std::shared_ptr<Component>> pending;
    auto push = [&](const Component& component) {
        auto members = component.dependencies_.members();
        for (auto it = members.rbegin(); it != members.rend(); ++it) pending.push_back(*it);
    };
    push(*this);
    while (!pending.empty()) {
        auto next = std::move(pending.back());
        pending.pop_back();
        if (!set.insert(next.get()).second) continue;
        push(*next);
    }
}

// ---- Tree ----

ContainerComponent* Component::parent() const { return lockedAs<ContainerComponent>(parent_); }

void Component::setParent(ContainerComponent* value) {
    ContainerComponent* old = parent();
    if (value == old) return;
    propagateCollapse(false);
    parent_ = weakOf(value);
    setParentId(value != nullptr ? value->id() : core::Id::zero);
    parentChanged(old, value);
}

bool Component::isValidParent(const Component& candidate) const {
    if (dynamic_cast<const ContainerComponent*>(&candidate) == nullptr) return false;
    // A component never goes below itself: that would close a parent cycle.
    bool below = false;
    candidate.walkAncestors([&](const Component& ancestor) {
        below = &ancestor == this;
        return !below;
    });
    return !below;
}

bool Component::walkAncestors(const std::function<bool(Component&)>& visitor, int limit) {
    Component* at = this;
    for (int visited = 0; at != nullptr; ++visited) {
        if (visited == limit) {
            componentLog().warning("Parent chain of " + toString() + " is longer than " +
                                   std::to_string(limit) +
                                   " components: taken for a parent cycle");
            return false;
        }
        if (!visitor(*at)) return false;
        at = at->parent();
    }
    return true;
}

bool Component::walkAncestors(const std::function<bool(const Component&)>& visitor,
                              int limit) const {
    return const_cast<Component*>(this)->walkAncestors(
        [&](Component& component) { return visitor(component); }, limit);
}

void Component::parentIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto& context = this->context();
    auto resolved = context.resolve<ContainerComponent>(to);
    setParent(resolved.get());
}

void Component::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    if (from != nullptr) from->takeChild(*this);
    if (to != nullptr) to->placeChild(*this);
    markRebuildDependencies();
    if (auto* board = artboard()) board->markNaturalDrawOrderDirty();
}

void Component::childOrderChanged(const fractional::FractionalIndex& /*from*/,
                                  const fractional::FractionalIndex& /*to*/) {
    KavoFile* file = document();
    if (auto* container = parent()) {
        container->childOrderRaised(*this);
        if (file != nullptr) file->markChildSortDirty(*container);
    }
    if (auto* board = artboard()) board->markNaturalDrawOrderDirty();
}

// ---- Artboard membership ----

Artboard* Component::artboard() const { return lockedAs<Artboard>(artboard_); }

TransformComponent* Component::expandableAncestor() const {
    return lockedAs<TransformComponent>(expandableAncestor_);
}

bool Component::resolveArtboard() {
    expandableAncestor_.reset();
    Artboard* found = nullptr;
    walkAncestors([&](Component& ancestor) {
        visitAncestor(ancestor);
        found = dynamic_cast<Artboard*>(&ancestor);
        return found == nullptr;
    });
    if (found == nullptr) {
        changeArtboard(nullptr);
        return false;
    }
    if (found != artboard()) changeArtboard(found);
    return true;
}

void Component::visitAncestor(Component& ancestor) {
    if (!expandableAncestor_.expired() || &ancestor == this || !ancestor.isExpandable()) return;
    expandableAncestor_ = weakOf(&ancestor);
}

void Component::changeArtboard(Artboard* board) {
    Artboard* old = artboard();
    if (old != nullptr) old->removeComponent(*this);
    artboard_ = weakOf(board);
    dependencyRoot_ = weakOf(board);
    if (board != nullptr) board->addComponent(*this);
    if (old == nullptr || board == nullptr || old == board) return;
    if (auto* container = dynamic_cast<ContainerComponent*>(this)) {
        for (Component* child : container->children()) {
            if (child->artboard() == old) child->markRebuildDependencies();
        }
    }
}

// ---- Lifecycle ----

void Component::onAddedDirty() {
    if (!parentId().isZero()) {
        auto resolved = context().resolve<ContainerComponent>(parentId());
        // Numbered before it joins, so it is appended rather than moved in
        // front of every sibling and then sorted to the end.
        if (resolved != nullptr && resolved.get() != parent() && !childOrder().isValid()) {
            setChildOrder(resolved->nextChildOrder());
        }
        setParent(resolved.get());
    }
    ContainerComponent* container = parent();
    if (container == nullptr) {
        if (!parentId().isZero()) {
            componentLog().fine("Failed to resolve parent for " + toString() + " id " +
                                parentId().toString());
        }
        return;
    }
    if (!childOrder().isValid()) setChildOrder(container->nextChildOrder());
}

bool Component::validate() {
    if (parent() != nullptr && artboard() != nullptr) return true;
    return canBeOrphaned();
}

void Component::onRemoved() {
    core::Core::onRemoved();
    unlinkDependencies();
    dependents_.clear();
    via_.clear();
    if (auto* container = parent()) container->takeChild(*this);
    if (auto* board = artboard()) {
        if (auto* file = document()) file->markDependencyOrderDirty(*board);
        changeArtboard(nullptr);
    }
}

void Component::detachLinks() {
    dependencies_.clear();
    dependents_.clear();
    via_.clear();
    parent_.reset();
    artboard_.reset();
    dependencyRoot_.reset();
    expandableAncestor_.reset();
}

// ---- Editor flags ----

int64_t Component::setFlag(int64_t bits) {
    setFlags(flags() | bits);
    return flags();
}

int64_t Component::clearFlag(int64_t bits) {
    setFlags(flags() & ~bits);
    return flags();
}

bool Component::hasAncestorFlag(int64_t bits) const {
    bool found = false;
    walkAncestors([&](const Component& ancestor) {
        found = &ancestor != this && ancestor.isFlagged(bits);
        return !found;
    });
    return found;
}

bool Component::parentResolvesFlag(int64_t flag, int64_t stop) const {
    bool resolves = false;
    walkAncestors([&](const Component& ancestor) {
        if (&ancestor == this) return true;
        if (ancestor.isFlagged(stop)) return false;
        resolves = ancestor.isFlagged(flag);
        return !resolves;
    });
    return resolves;
}

bool Component::parentResolvesHidden() const {
    return parentResolvesFlag(ComponentFlags::editorHidden, ComponentFlags::visibilityOverride);
}

bool Component::parentResolvesLocked() const {
    return parentResolvesFlag(ComponentFlags::editorLocked, ComponentFlags::lockOverride);
}

bool Component::isEffectivelyEditorLocked() const {
    return isFlagged(ComponentFlags::editorLocked) || isLockedByInheritance();
}

bool Component::isEffectivelyStageLocked() const {
    return isEffectivelyEditorHidden() || isEffectivelyEditorLocked();
}

bool Component::hasStageLockedAncestor() const {
    return parentResolvesHidden() || parentResolvesLocked();
}

bool Component::isGuide() const {
    bool guide = false;
    bool reachedArtboard = false;
    walkAncestors([&](const Component& ancestor) {
        if (dynamic_cast<const Artboard*>(&ancestor) != nullptr) {
            reachedArtboard = true;
            return false;
        }
        // A constraint's own guide flag does not count.
        if (dynamic_cast<const ConstraintBase*>(&ancestor) != nullptr) return true;
        if (ancestor.isFlagged(ComponentFlags::editorGuide)) guide = true;
        return true;
    });
    return reachedArtboard && guide;
}

bool Component::isExpandable() const {
    switch (coreType()) {
        case 2:
        case 3:
        case 409:
        case 508:
            return true;
        default:
            return false;
    }
}

void Component::flagsChanged(int64_t from, int64_t to) {
    const int64_t changed = from ^ to;
    if ((changed & ComponentFlags::isolated) != 0) {
        if (auto* board = artboard()) {
            if ((to & ComponentFlags::isolated) != 0) {
                board->registerIsolated(*this);
            } else {
                board->unregisterIsolated(*this);
            }
        }
    }
    if ((changed & ComponentFlags::editorHidden) != 0) invalidateDescendantsVisibility();
    if ((changed & ComponentFlags::visibilityOverride) != 0) {
        invalidateVisibility();
        invalidateDescendantsVisibility();
    }
}

void Component::invalidateVisibility() {
    switch (visibilityKind(*this)) {
        case VisibilityKind::path:
            addDirt(ComponentDirt::path);
            break;
        case VisibilityKind::drawable:
            addDirt(ComponentDirt::paint);
            break;
        case VisibilityKind::none:
            break;
    }
}

void Component::invalidateDescendantsVisibility() {
    auto* container = dynamic_cast<ContainerComponent*>(this);
    if (container == nullptr || visibilityKind(*this) == VisibilityKind::path) return;
    container->forEachChild([](Component& child) {
        child.invalidateVisibility();
        return true;
    });
}

// ---- Export ----

bool Component::exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const {
    if (propertyKey != nameKey || scope.exportAll()) {
        return ComponentBase::exports(propertyKey, scope);
    }
    if (!allowsNameExport()) return false;
    return exportName() || parentRequiresNameExport();
}

void Component::writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const {
    ComponentBase::writeBackup(object, scope);
    // Backups keep every name, exported or not, in its declared place: before
    // the component keys that follow it (the subclasses' keys come later).
    if (exports(nameKey, scope) || name().empty()) return;
    auto written = std::move(object.properties);
    object.properties.clear();
    bool placed = false;
    for (auto& [key, property] : written) {
        if (!placed && (key == 544 || key == 5 || key == 6 || key == 130)) {
            detail::writeBackup(object, nameKey, FieldKind::string, core::CoreValue(name()), scope);
            placed = true;
        }
        object.properties.insertOrAssign(key, std::move(property));
    }
    if (!placed) detail::writeBackup(object, nameKey, FieldKind::string, core::CoreValue(name()), scope);
}

bool Component::parentRequiresNameExport() const {
    const auto* container = parent();
    return container != nullptr && container->requiresChildNameExport();
}

bool Component::exportsWith(const Artboard& board) const {
    return !isGuide() && parent() != nullptr && artboard() == &board;
}

// ---- Other ----

void Component::setUserData(const std::shared_ptr<ComponentUserData>& value) {
    if (userData_.lock() == value) return;
    userData_ = value;
    userDataChanged(value.get());
}

// ---- Paste ----

void Component::pasteAt(Component& target, bool below) { pasteBeside(target, below); }

void Component::pasteBeside(Component& target, bool below) {
    ContainerComponent* container = target.parent();
    if (container == nullptr) container = target.artboard();
    if (container == nullptr) return;
    container->appendChild(*this);
    if (&target != container) {
        // Walk back over the siblings (this component now orders last),
        // swapping places until the target is passed.
        std::vector<Component*> siblings;
        for (Component* child : container->children()) {
            if (child != this) siblings.push_back(child);
        }
        for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
            Component* sibling = *it;
            if (below && sibling == &target) break;
            const auto mine = childOrder();
            setChildOrder(sibling->childOrder());
            sibling->setChildOrder(mine);
            if (!below && sibling == &target) break;
        }
    }
    container->sortChildren();
}

std::string Component::displayName() const {
    return name().empty() ? defaultName() : name();
}

std::string Component::toString() const {
    return core::Core::toString() + " (" + id().toString() + ") -> " + displayName();
}

KavoFile* Component::document() const { return dynamic_cast<KavoFile*>(nullableContext()); }

// ---- ContainerChildren ----

fractional::FractionalIndex ContainerChildren::orderOf(Component* const& child) const {
    return child->childOrder();
}

void ContainerChildren::setOrderOf(Component*& child, const fractional::FractionalIndex& order) {
    child->setChildOrder(order);
}

}  // namespace kavo::model
