#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kavo_core/generated/artboard_base.hpp"

namespace kavo::model {

// A component that advances with time (nested artboards, layouts, text
// inputs and the like register through this).
class AdvancingComponent {
public:
    virtual ~AdvancingComponent() = default;
    virtual bool advanceComponent(int flags, double elapsedSeconds) = 0;
};

// Advance flags.
namespace AdvanceFlags {
inline constexpr int advanceNested = 0x1;
inline constexpr int animate = 0x2;
inline constexpr int isRoot = 0x4;
inline constexpr int newFrame = 0x8;
}  // namespace AdvanceFlags

// The root of a component tree: registers the components below it, sorts
// them by dependency and brings them up to date in ordered passes. The
// component set and the dependency order do not own their members.
class Artboard : public ArtboardBase {
public:
    static constexpr int maxUpdatePasses = 100;

    // ---- Registry ----
    void addComponent(Component& component);
    void removeComponent(Component& component);
    const ComponentLinks& components() const { return components_; }
    void forEachComponent(const std::function<void(Component&)>& callback) const;
    // Members kept by kind as they join: nested artboards and artboard lists,
    // nested state-machine inputs, joysticks, the bitmap cache. Each list's
    // notifier fires when it changes.
    const ComponentLinks& artboardHosts() const { return artboardHosts_; }
    void addArtboardHost(Component& host);
    void removeArtboardHost(Component& host);
    const ComponentLinks& nestedInputs() const { return nestedInputs_; }
    const ComponentLinks& joysticks() const { return joysticks_; }
    std::shared_ptr<Component> bitmapCache() const { return bitmapCache_.lock(); }
    utilities::ChangeNotifier& artboardHostsNotifier() { return artboardHostsNotifier_.get(); }
    utilities::ChangeNotifier& nestedInputsNotifier() { return nestedInputsNotifier_.get(); }
    utilities::ChangeNotifier& bitmapCacheNotifier() { return bitmapCacheNotifier_.get(); }
    // Components flagged isolated, as they are flagged.
    const ComponentLinks& isolatedComponents() const { return isolated_; }
    void registerIsolated(Component& component) { isolated_.add(component); }
    void unregisterIsolated(Component& component) { isolated_.remove(&component); }

    // ---- Dependency order ----
    void sortDependencies();
    // Null entries are components removed since the last sort.
    const std::vector<Component*>& dependencyOrder() const { return dependencyOrder_; }
    void buildDependencies() override {}

    // ---- Update ----
    void onComponentDirty(Component& component);
    bool updateComponents();
    bool updatePass(bool animate);
    bool advance(double elapsedSeconds, int flags = AdvanceFlags::animate);
    bool advanceInternal(int flags, double elapsedSeconds);
    void update(int64_t dirt) override;
    int dirtDepth() const { return dirtDepth_; }
    // Natural draw order and draw order are owned by the drawables; the
    // artboard only keeps the request bits until they are built.
    void markNaturalDrawOrderDirty() { addDirt(ComponentDirt::naturalDrawOrder); }
    void markDrawOrderDirty() { addDirt(ComponentDirt::drawOrder); }

    // Set when something the runtime mirror shows changed.
    void markChanged() { changed_ = true; }
    bool isChanged() const { return changed_; }
    void clearChanged() { changed_ = false; }

    // ---- Lifecycle ----
    void onAddedDirty() override;
    bool validate() override { return parent() == nullptr; }
    bool contributesTransform() const override { return false; }
    void updateWorldTransform(bool notify = true) override;
    std::string defaultName() const override { return "Artboard"; }
    // A pasted artboard finds a free place on the stage instead of a sibling slot.
    void pasteAt(Component& /*target*/, bool /*below*/ = false) override { moveToEmptySpace(); }
    // Placement on the stage is filled in by the artboard geometry.
    virtual void moveToEmptySpace() {}
    void detachLinks() override;

private:
    ComponentLinks components_;
    ComponentLinks artboardHosts_;
    ComponentLinks nestedInputs_;
    ComponentLinks joysticks_;
    ComponentLinks isolated_;
    std::weak_ptr<Component> bitmapCache_;
    LazyNotifier artboardHostsNotifier_;
    LazyNotifier nestedInputsNotifier_;
    LazyNotifier bitmapCacheNotifier_;
    std::vector<Component*> dependencyOrder_;
    int dirtDepth_ = 0;
    bool changed_ = false;
    std::vector<std::weak_ptr<Component>> advancing_;
};

}  // namespace kavo::model
