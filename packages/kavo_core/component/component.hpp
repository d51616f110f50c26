#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/store/linked_map.hpp"
#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/generated/component_base.hpp"

namespace kavo::model {

class Artboard;
class Component;
class ContainerComponent;
class KavoFile;
class TransformComponent;

// Requests for a component's next update; only `collapsed` is a state.
namespace ComponentDirt {
inline constexpr int64_t collapsed = 0x0001;
inline constexpr int64_t components = 0x0004;
inline constexpr int64_t drawOrder = 0x0008;
inline constexpr int64_t naturalDrawOrder = 0x0010;
inline constexpr int64_t path = 0x0020;
inline constexpr int64_t vertices = 0x0040;
inline constexpr int64_t transform = 0x0080;
inline constexpr int64_t worldTransform = 0x0100;
inline constexpr int64_t paint = 0x0200;
inline constexpr int64_t stops = 0x0400;
inline constexpr int64_t clip = 0x0800;
inline constexpr int64_t blendMode = 0x1000;
inline constexpr int64_t layoutStyle = 0x2000;
inline constexpr int64_t bindings = 0x4000;
inline constexpr int64_t nSlicer = 0x8000;
inline constexpr int64_t initial = 0xFFFE;
}  // namespace ComponentDirt

// Bits of the stored `flags` property.
namespace ComponentFlags {
inline constexpr int64_t editorHidden = 0x001;
inline constexpr int64_t editorLocked = 0x002;
inline constexpr int64_t editorGuide = 0x010;
inline constexpr int64_t isolated = 0x020;
inline constexpr int64_t visibilityOverride = 0x040;
inline constexpr int64_t lockOverride = 0x080;
inline constexpr int64_t hasViaDependency = 0x200;
}  // namespace ComponentFlags

// What the editor hangs on a component (its stage item). The editor owns it;
// the component only keeps a weak link.
class ComponentUserData {
public:
    virtual ~ComponentUserData() = default;
};

// An insertion-ordered set of components that does not keep them alive: a
// member that went away is skipped when the set is read.
class ComponentLinks {
public:
    bool add(Component& component);
    bool remove(const Component* component) { return links_.erase(component); }
    bool contains(const Component* component) const { return links_.contains(component); }
    bool empty() const { return links_.empty(); }
    std::size_t size() const { return links_.size(); }
    void clear() { links_.clear(); }
    // The live members in order, as a copy that may be walked while the set changes.
    std::vector<std::shared_ptr<Component>> members() const;
    // Appends the live members to `out` without keeping them (hot paths that
    // change no links while they read them).
    void appendLive(std::vector<Component*>& out) const {
        for (const auto& [key, link] : links_) {
            if (!link.expired()) out.push_back(const_cast<Component*>(key));
        }
    }

private:
    core::LinkedMap<const Component*, std::weak_ptr<Component>> links_;
};

// A document object with a place in a component tree under an artboard, a
// dirt word and a place in its artboard's dependency graph. Parent, children,
// dependents, dependencies and the artboard are non-owning links: the
// document owns every component. UI thread only.
class Component : public ComponentBase {
public:
    // Parent chains longer than this are taken for a cycle.
    static constexpr int maxAncestorWalk = 5000;

    // ---- Dirt ----
    int64_t dirt() const { return dirt_; }
    // Writes the word without hooks (the update passes clear it this way).
    void setDirtDirectly(int64_t dirt) { dirt_ = dirt; }
    bool addDirt(int64_t value, bool recurse = false);
    virtual void onDirty(int64_t /*dirt*/) {}
    virtual void update(int64_t /*dirt*/) {}
    bool isCollapsed() const { return (dirt_ & ComponentDirt::collapsed) != 0; }
    virtual bool propagateCollapse(bool collapse);

    // ---- Dependency graph ----
    const ComponentLinks& dependents() const { return dependents_; }
    const ComponentLinks& dependencies() const { return dependencies_; }
    Artboard* dependencyRoot() const;
    void setDependencyRoot(Artboard* artboard);
    bool addDependent(Component& dependent, Component* via = nullptr);
    virtual void buildDependencies() {}
    void clearDependencies();
    void markRebuildDependencies();
    void markRebuildDependentIds();
    void allDependencies(std::unordered_set<Component*>& set) const;
    int graphOrder() const { return graphOrder_; }
    void setGraphOrder(int order) { graphOrder_ = order; }

    // ---- Tree ----
    ContainerComponent* parent() const;
    void setParent(ContainerComponent* value);
    virtual bool isValidParent(const Component& candidate) const;
    // Visits the component itself, then its parents, at most `limit`
    // components; the visitor answers false to stop. A longer chain (a parent
    // cycle made by two concurrent re-parentings) is logged and cut. Answers
    // whether the walk ran out of parents rather than being stopped or cut.
    bool walkAncestors(const std::function<bool(Component&)>& visitor,
                       int limit = maxAncestorWalk);
    bool walkAncestors(const std::function<bool(const Component&)>& visitor,
                       int limit = maxAncestorWalk) const;
    int editorHierarchyOrder() const { return editorHierarchyOrder_; }
    void setEditorHierarchyOrder(int order) { editorHierarchyOrder_ = order; }

    // ---- Artboard membership ----
    Artboard* artboard() const;
    bool resolveArtboard();
    virtual void visitAncestor(Component& ancestor);
    void changeArtboard(Artboard* artboard);
    TransformComponent* expandableAncestor() const;

    // ---- Lifecycle, called by the document ----
    virtual void onAddedDirty();
    virtual void onAdded() {}
    virtual bool validate();
    virtual bool canBeOrphaned() const { return false; }
    void onRemoved() override;
    // Drops every link to other components (the store is going away).
    virtual void detachLinks();

    // ---- Editor flags ----
    int64_t setFlag(int64_t bits);
    int64_t clearFlag(int64_t bits);
    bool isFlagged(int64_t bits) const { return (flags() & bits) != 0; }
    bool hasAncestorFlag(int64_t bits) const;
    bool isFlaggedRecursive(int64_t bits) const { return isFlagged(bits) || hasAncestorFlag(bits); }
    bool parentResolvesFlag(int64_t flag, int64_t stop) const;
    // Some ancestor carries a bit of `a` or of `b`.
    bool inheritsFlagState(int64_t a, int64_t b) const { return hasAncestorFlag(a | b); }
    bool isEditorHidden() const { return isFlagged(ComponentFlags::editorHidden); }
    bool isEditorGuide() const { return isFlagged(ComponentFlags::editorGuide); }
    bool hasVisibilityOverride() const { return isFlagged(ComponentFlags::visibilityOverride); }
    bool hasLockOverride() const { return isFlagged(ComponentFlags::lockOverride); }
    bool parentResolvesHidden() const;
    bool parentResolvesLocked() const;
    bool isHiddenByInheritance() const { return !hasVisibilityOverride() && parentResolvesHidden(); }
    bool isLockedByInheritance() const { return !hasLockOverride() && parentResolvesLocked(); }
    bool isEffectivelyEditorHidden() const { return isEditorHidden() || isHiddenByInheritance(); }
    bool isEffectivelyEditorLocked() const;
    bool isEffectivelyStageLocked() const;
    bool hasStageLockedAncestor() const;
    bool isGuide() const;
    bool isExpandable() const;
    // Redraws whatever the component shows after a visibility change; paths
    // and drawables refresh, other components have nothing to redraw.
    virtual void invalidateVisibility();

    // ---- Export ----
    // The name joins the runtime file when the type allows it and it is asked
    // for (or the parent needs its children's names).
    bool exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const override;
    void writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const override;
    // Whether the type's name may be exported at all (the export rules of
    // each type narrow it).
    virtual bool allowsNameExport() const { return true; }
    // A parent that finds its children by name (a bound solo, transition or
    // text run list) answers true.
    virtual bool requiresChildNameExport() const { return false; }
    bool parentRequiresNameExport() const;
    bool exportsWith(const Artboard& artboard) const;

    // ---- Other ----
    std::shared_ptr<ComponentUserData> userData() const { return userData_.lock(); }
    void setUserData(const std::shared_ptr<ComponentUserData>& value);
    virtual void userDataChanged(ComponentUserData* /*value*/) {}
    // Places this component next to `target` (before it, or right after it
    // with `below`), or inside the target's artboard when it has no parent.
    virtual void pasteAt(Component& target, bool below = false);
    virtual std::string defaultName() const { return "Component"; }
    // The display name: the stored name, else the type's default.
    std::string displayName() const;
    std::string toString() const override;
    // The owning document, or null when the component has none.
    KavoFile* document() const;

protected:
    void parentIdChanged(const core::Id& from, const core::Id& to) override;
    void childOrderChanged(const fractional::FractionalIndex& from,
                           const fractional::FractionalIndex& to) override;
    void flagsChanged(int64_t from, int64_t to) override;
    virtual void parentChanged(ContainerComponent* from, ContainerComponent* to);
    // After the collapsed state changed, however the change reached it.
    virtual void collapseChanged() {}
    void reportDirtToRoot();
    // Places this component with the shared paste rule.
    void pasteBeside(Component& target, bool below);
    void invalidateDescendantsVisibility();

private:
    void unlinkDependencies();

    int64_t dirt_ = ComponentDirt::initial;
    int graphOrder_ = 0;
    int editorHierarchyOrder_ = 0;
    std::weak_ptr<Component> parent_;
    std::weak_ptr<Component> artboard_;
    std::weak_ptr<Component> dependencyRoot_;
    std::weak_ptr<Component> expandableAncestor_;
    ComponentLinks dependents_;
    ComponentLinks dependencies_;
    // For a dependent registered `via` another component: that component.
    core::LinkedMap<const Component*, std::weak_ptr<Component>> via_;
    std::weak_ptr<ComponentUserData> userData_;
};

// The children of a container, ordered by each child's `childOrder`.
class ContainerChildren : public fractional::FractionallyIndexedList<Component*> {
public:
    fractional::FractionalIndex orderOf(Component* const& child) const override;
    void setOrderOf(Component*& child, const fractional::FractionalIndex& order) override;
};

}  // namespace kavo::model
