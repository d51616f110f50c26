#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/store/linked_map.hpp"
#include "kavo_core/context/kavo_core_context.hpp"

namespace kavo::model {

class Artboard;
class Backboard;
class Component;
class ContainerComponent;

// What the document tells the managers and tools that follow it. Every
// operation is empty by default.
class KavoFileDelegate {
public:
    virtual ~KavoFileDelegate() = default;
    virtual void onObjectAdded(core::Core& /*object*/) {}
    virtual void onObjectRemoved(core::Core& /*object*/) {}
    virtual void onPropertyChanged(core::Core& /*object*/, core::PropertyKey /*key*/) {}
    virtual void onEditorPropertyChanged(core::Core& /*object*/, core::PropertyKey /*key*/,
                                         const core::CoreValue& /*value*/) {}
    virtual void onAutoKey(Component& /*component*/, core::PropertyKey /*key*/) {}
    virtual void onDirtCleaned() {}
    virtual void markNeedsAdvance() {}
    virtual void onWipe() {}
    virtual void onConnectionStateChanged(const core::CoopConnectionStatus& /*status*/) {}
    virtual void onArtboardsChanged() {}
    virtual void onPlayerAdded(const std::shared_ptr<core::Player>& /*player*/) {}
    virtual void onPlayerRemoved(const std::shared_ptr<core::Player>& /*player*/) {}
    virtual void onPersist() {}
};

// The document: one open file's object model. Resolves arriving objects,
// scrubs corrupt ones, tells its delegates, queues structural bookkeeping
// into one dirt-cleaning pass and advances its artboards each frame. Its dirt
// collections hold the queued objects, so a component removed meanwhile
// stays alive until the pass drops it. UI thread only.
class KavoFile : public KavoCoreContext {
public:
    // Nested dirt passes allowed in one cleanDirt before the rest waits.
    static constexpr int maxCleanPasses = 64;

    // Dirt bits of the document.
    static constexpr int dependenciesDirtBit = 1;
    static constexpr int childSortDirtBit = 2;
    static constexpr int dependencyOrderDirtBit = 4;
    static constexpr int callbacksDirtBit = 8;

    using DirtyCallback = std::shared_ptr<const std::function<void()>>;
    // What a property change of an object of one type sets off beyond the
    // delegate notification. Answers true when processing stops.
    using PropertyReaction = std::function<bool(KavoFile&, core::Core&, core::PropertyKey)>;

    explicit KavoFile(int64_t fileId = 1);
    ~KavoFile() override;

    int64_t fileId() const { return fileId_; }
    bool isDocument() const override { return true; }

    // ---- Delegates (held weakly; one that went away is skipped) ----
    bool addDelegate(const std::shared_ptr<KavoFileDelegate>& delegate,
                     bool triggerExistingAdd = false);
    bool removeDelegate(const std::shared_ptr<KavoFileDelegate>& delegate);
    bool addConnectionDelegate(const std::shared_ptr<KavoFileDelegate>& delegate);
    std::vector<std::shared_ptr<KavoFileDelegate>> delegates() const;

    // ---- Typed views ----
    const std::vector<std::shared_ptr<Artboard>>& artboards() const { return artboards_; }
    // Artboards by id (the resolvers other artboard kinds join later).
    std::shared_ptr<core::Core> artboardResolver(const core::Id& id) const;
    std::size_t artboardResolverCount() const { return artboardResolvers_.size(); }
    Artboard* activeArtboard() const;
    void setActiveArtboard(Artboard* artboard);

    // The document's backboard: the first one added (validation removes any
    // other); null until one is added.
    Backboard* backboard() const;

    bool isLoading() const { return isLoading_; }
    void setLoading(bool loading) { isLoading_ = loading; }
    bool patched() const { return patched_; }
    void objectPatched() { patched_ = true; }

    // ---- Object hooks ----
    void onAddedDirty(core::Core& object) override;
    void onAddedClean(core::Core& object) override;
    void onRemoved(core::Core& object) override;

    // ---- Property changes ----
    void changeProperty(core::Core& object, core::PropertyKey propertyKey,
                        const core::CoreValue& from, const core::CoreValue& to,
                        bool recordToJournal = true, bool sendToCoop = true) override;
    void changeIntProperty(core::Core& object, core::PropertyKey propertyKey, int64_t from,
                           int64_t to, bool recordToJournal = true,
                           bool sendToCoop = true) override;
    void changeDoubleProperty(core::Core& object, core::PropertyKey propertyKey, double from,
                              double to, bool recordToJournal = true,
                              bool sendToCoop = true) override;
    void changeAnimatedProperty(core::Core& object, core::PropertyKey propertyKey,
                                bool autoKey) override;
    void editorPropertyChanged(core::Core& object, core::PropertyKey propertyKey,
                               const core::CoreValue& value) override;
    void markNeedsAdvance();
    // The reaction for objects whose type set holds `typeKey`; later
    // subsystems register theirs. Rows are tried in registration order.
    static void registerPropertyReaction(core::TypeKey typeKey, PropertyReaction reaction);

    // ---- Dirt ----
    void completeChanges() override;
    template <class F>
    void batchSyncSkipClean(F&& callback) {
        core::ScopeExit restore([this, was = isSkippingClean_] { isSkippingClean_ = was; });
        isSkippingClean_ = true;
        batchSync(std::forward<F>(callback));
    }
    bool isSkippingClean() const { return isSkippingClean_; }
    bool markDependenciesDirty(Component& component);
    void markChildSortDirty(ContainerComponent& container);
    void markDependencyOrderDirty(Artboard& artboard);
    void markDependentIdsDirty(Component& component);
    void dirty(const DirtyCallback& callback);
    int dirtBits() const { return dirt_; }
    // Runs queued work in passes until no new dirt is raised, at most
    // maxCleanPasses; what is still queued then is logged and waits.
    bool cleanDirt();

    // ---- Frame ----
    bool advance(double elapsedSeconds, Artboard* advanceOnly = nullptr, int flags = 2);
    virtual void advanceGlobalViewModels() {}

    void dispose() override;

protected:
    void onWipe() override;
    void connectionStateChanged(const core::CoopConnectionStatus& status) override;
    void onPlayerAdded(const std::shared_ptr<core::Player>& player) override;
    void onPlayerRemoved(const std::shared_ptr<core::Player>& player) override;
    void persistChanges(const std::shared_ptr<core::ChangeSet>& changeSet) override;

private:
    using Queue = core::LinkedMap<const core::Core*, std::shared_ptr<Component>>;

    void afterChangeProperty(core::Core& object, core::PropertyKey propertyKey);
    void forEachDelegate(const std::function<void(KavoFileDelegate&)>& call) const;
    void scrubCorrupt(core::Core& object);
    void forgetQueued(const core::Core& object);
    void clearDirt();
    // One pass of steps that may raise new dirt; answers whether it did.
    bool cleanStructure();
    void rewriteDependentIds();

    int64_t fileId_;
    std::vector<std::weak_ptr<KavoFileDelegate>> delegates_;
    std::vector<std::weak_ptr<KavoFileDelegate>> connectionDelegates_;
    std::vector<std::shared_ptr<Artboard>> artboards_;
    core::LinkedMap<core::Id, std::weak_ptr<core::Core>> artboardResolvers_;
    std::weak_ptr<core::Core> activeArtboard_;
    std::weak_ptr<core::Core> backboard_;
    bool isLoading_ = false;
    bool patched_ = false;
    bool isSkippingClean_ = false;
    bool advancesThisFrame_ = false;
    int dirt_ = 0;
    Queue dependenciesDirty_;
    Queue childSortDirty_;
    Queue dependencyOrderDirty_;
    Queue dependentIdsDirty_;
    std::vector<DirtyCallback> dirtyCallbacks_;
};

}  // namespace kavo::model
