#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/store/core_property_changes.hpp"
#include "core/store/linked_map.hpp"
#include "kavo_core/context/kavo_core_context.hpp"

namespace kavo::local_data {
class LocalDataPlatform;
}

namespace kavo::utilities {
class ChangeNotifier;
template <class T>
class ValueNotifier;
}

namespace kavo::model {
class ListItemCallback;
}

namespace kavo::model {

class Artboard;
class Backboard;
class Component;
class ClientSidePlayer;
class ContainerComponent;
class KavoArtists;
class NestedArtboardCycles;
class PlayerRoster;
class ScriptAssetSink;
class SelectionStyle;
class Space;

// One of the editor's selection contexts (stage, hierarchy, timeline ...).
class SelectionContext {
public:
    virtual ~SelectionContext() = default;
};
// What each selection context had selected, by object id.
using SelectionMap =
    std::vector<std::pair<std::shared_ptr<SelectionContext>, std::vector<core::Id>>>;

// An undo step of the document: the changes, the selections before and after
// them, and an optional callback run after the step is applied.
class KavoJournalEntry : public core::CorePropertyChanges {
public:
    SelectionMap selectionBefore;
    SelectionMap selectionAfter;
    std::function<void(bool isUndo)> afterApply;
};

// How generated names are cased.
enum class NameCase { pascal, camel, snake };
struct NamingConventions {
    NameCase viewModels = NameCase::pascal;
    NameCase properties = NameCase::camel;
};

// What the open-file context installs on the editor's document. A member
// left empty gives the default the document documents for it.
struct KavoFileHost {
    std::function<bool()> checkCanWrite;
    std::function<std::optional<NamingConventions>()> namingConventionsProvider;
    std::function<void(SelectionMap&)> captureSelection;
    std::function<void(SelectionContext&, const std::vector<core::Id>&)> restoreSelection;
    std::function<bool()> isLivePreview;
    std::function<void(Component& nestedArtboard)> requestMountedArtboardUpdate;
    std::function<void(Component& consumer, int index)> requestMountedArtboardUpdateAtIndex;
    std::function<void(Component& list, int index)> requestMountedStateMachineUpdateAtIndex;
    std::function<void(Component& host, int index)> requestMountedViewModelUpdateAtIndex;
    std::function<void(Component& host, const std::vector<core::CoreValue>& styleValues)>
        requestLayoutStyleCascade;
    std::function<void(Component& host, bool collapsed)> requestCollapseCascade;
    // Whether index and percent targets of a scroll over a list may move its offset.
    std::function<bool()> shouldUpdateScrollOffset;
};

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
    // The asset's server conversions must be fetched again.
    virtual void onNeedsMutations(core::Core& /*asset*/) {}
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

    // With a local data platform the unsent change sets are kept on disk
    // under the decimal file id.
    // `artists` resolves collaborators' user ids to profiles (optional).
    explicit KavoFile(int64_t fileId = 1,
                      std::shared_ptr<local_data::LocalDataPlatform> localDataPlatform = nullptr,
                      std::shared_ptr<KavoArtists> artists = nullptr);
    ~KavoFile() override;

    int64_t fileId() const { return fileId_; }
    bool isDocument() const override { return true; }

    // ---- Delegates (held weakly; one that went away is skipped) ----
    bool addDelegate(const std::shared_ptr<KavoFileDelegate>& delegate,
                     bool triggerExistingAdd = false);
    bool removeDelegate(const std::shared_ptr<KavoFileDelegate>& delegate);
    bool addConnectionDelegate(const std::shared_ptr<KavoFileDelegate>& delegate);
    std::vector<std::shared_ptr<KavoFileDelegate>> delegates() const;

    // ---- Host ----
    KavoFileHost& host() { return host_; }
    // False while the host installed no answer.
    bool shouldUpdateScrollOffset() const;
    bool userCanWrite() const;
    bool allowsCoopChanges() const override;
    NamingConventions namingConventions() const;
    bool isLivePreview() const;

    // ---- Typed views ----
    const std::vector<std::shared_ptr<Artboard>>& artboards() const { return artboards_; }
    const std::vector<std::shared_ptr<Space>>& spaces() const { return spaces_; }
    const std::vector<std::shared_ptr<SelectionStyle>>& selectionStyles() const {
        return selectionStyles_;
    }
    SelectionStyle* defaultSelectionStyle() const;
    // Raised when artboards or spaces come or go.
    // Told of every list item a number-to-list converter generates; the
    // runtime mirror sets it, held weakly.
    std::shared_ptr<ListItemCallback> listItemCallback() const { return listItemCallback_.lock(); }
    void setListItemCallback(const std::shared_ptr<ListItemCallback>& callback) {
        listItemCallback_ = callback;
    }
    utilities::ChangeNotifier& artboardsNotifier() { return *artboardsNotifier_; }
    utilities::ChangeNotifier& selectionStylesNotifier() { return *selectionStylesNotifier_; }
    // The document's settings; a shared placeholder until one arrives.
    Backboard& backboard() const { return *backboard_; }
    bool hasBackboard() const;
    static Backboard& unknownBackboard();
    void clearBackboard();

    // ---- Spaces ----
    bool spacesEnabled() const { return spacesEnabled_; }
    void setSpacesEnabled(bool enabled) { spacesEnabled_ = enabled; }
    Space* defaultSpace() const;
    bool hasSpaces() const { return spacesEnabled_ && !spaces_.empty(); }
    std::vector<std::shared_ptr<Space>> orderedSpaces() const;
    core::Id spaceIdFor(const Artboard& artboard,
                        const std::optional<core::Id>& knownDefaultSpaceId = std::nullopt) const;
    // Artboards by id (the resolvers other artboard kinds join later).
    std::shared_ptr<core::Core> artboardResolver(const core::Id& id) const;
    std::size_t artboardResolverCount() const { return artboardResolvers_.size(); }
    Artboard* activeArtboard() const;
    void setActiveArtboard(Artboard* artboard);

    // ---- Collaborators and rendering switches ----
    // The current collaborators; their profiles load 300 ms after the last change.
    utilities::ValueNotifier<std::vector<std::shared_ptr<ClientSidePlayer>>>& clientPlayers();
    PlayerRoster& playerRoster() { return *roster_; }
    bool renderPaused() const;
    void setRenderPaused(bool paused);
    utilities::ValueNotifier<bool>& renderPausedNotifier() { return *renderPaused_; }
    bool suppressRuntimeGeneration() const;
    void setSuppressRuntimeGeneration(bool suppress);
    utilities::ValueNotifier<bool>& suppressRuntimeGenerationNotifier() {
        return *suppressRuntimeGeneration_;
    }

    // ---- Script assets ----
    // Hands a script the bytes of the first blob or text blob named `name`
    // that has any; 1 when pushed, else 0.
    int pushBlobAsset(ScriptAssetSink& sink, std::string_view name) const;
    // Pushes the font of the first font asset named `name` that is loaded;
    // 0 when there is none.
    int pushFontAsset(ScriptAssetSink& sink, std::string_view name) const;

    // Which artboards nest each other in a cycle; checked by validation and
    // whenever the runtime mirror is regenerated.
    NestedArtboardCycles& nestedArtboardCycles() { return *nestedArtboardCycles_; }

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
    // ---- Journal ----
    std::shared_ptr<core::CorePropertyChanges> makeJournalEntry() override;
    void addJournalEntry(const core::Id& journalId,
                         std::shared_ptr<core::CorePropertyChanges> entry) override;
    void applyJournalEntry(core::CorePropertyChanges& entry, bool isUndo,
                           bool sendToCoop = true) override;
    void undoPropertyChange(core::Core& object, core::PropertyKey propertyKey,
                            core::ChangeEntry& change) override;
    // The reaction for objects whose type set holds `typeKey`; later
    // subsystems register theirs. Rows are tried in registration order,
    // after the document's own.
    static void registerPropertyReaction(core::TypeKey typeKey, PropertyReaction reaction);
    // Asks for the runtime mirror to be rebuilt (whole, or only its assets);
    // the editor's document keeps one, a plain document does nothing.
    virtual void requestRuntimeRegeneration(bool /*assetsOnly*/) {}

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
    // Only artboards in `visibleSpaceIds` (and the active one) advance when a
    // set is given; a set naming every space counts as none.
    bool advance(double elapsedSeconds, Artboard* advanceOnly = nullptr, int flags = 2,
                 const std::optional<std::vector<core::Id>>& visibleSpaceIds = std::nullopt);
    virtual void advanceGlobalViewModels() {}

    void dispose() override;

protected:
    void onWipe() override;
    void connectionStateChanged(const core::CoopConnectionStatus& status) override;
    void onPlayerAdded(const std::shared_ptr<core::Player>& player) override;
    void onPlayerRemoved(const std::shared_ptr<core::Player>& player) override;
    void onPlayersChanged() override;
    std::shared_ptr<core::Player> makeClientSidePlayer(const core::CoopPlayerRecord& record,
                                                       bool isSelf) override;
    void persistChanges(const std::shared_ptr<core::ChangeSet>& changeSet) override;

private:
    template <class T>
    static bool replaceById(std::vector<std::shared_ptr<T>>& list, T& object);
    bool allSpacesVisible(const std::vector<core::Id>& visibleSpaceIds) const;
    void captureSelectionInto(SelectionMap& map);
    using Queue = core::LinkedMap<const core::Core*, std::shared_ptr<Component>>;

    void afterChangeProperty(core::Core& object, core::PropertyKey propertyKey);
    // The document's own reactions by type; answers whether one matched.
    bool reactByType(core::Core& object, core::PropertyKey propertyKey,
                     const std::vector<core::TypeKey>& types);
    // Marks the artboards of the objects of `typeKey` whose `idKey` names `id`.
    void markArtboardsReferring(core::TypeKey typeKey, core::PropertyKey idKey, const core::Id& id);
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
    std::vector<std::shared_ptr<Space>> spaces_;
    std::vector<std::shared_ptr<SelectionStyle>> selectionStyles_;
    std::unique_ptr<utilities::ChangeNotifier> artboardsNotifier_;
    std::unique_ptr<utilities::ChangeNotifier> selectionStylesNotifier_;
    std::unique_ptr<PlayerRoster> roster_;
    std::unique_ptr<utilities::ValueNotifier<bool>> renderPaused_;
    std::unique_ptr<utilities::ValueNotifier<bool>> suppressRuntimeGeneration_;
    std::shared_ptr<Backboard> backboard_;
    std::unique_ptr<NestedArtboardCycles> nestedArtboardCycles_;
    KavoFileHost host_;
    bool spacesEnabled_ = true;
    core::LinkedMap<core::Id, std::weak_ptr<core::Core>> artboardResolvers_;
    std::weak_ptr<core::Core> activeArtboard_;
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
    std::weak_ptr<ListItemCallback> listItemCallback_;
};

}  // namespace kavo::model
