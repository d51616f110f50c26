#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <qcoro/qcorofwd.h>

#include "core/journal/journal.hpp"
#include "core/journal/restore_callback.hpp"
#include "core/store/core.hpp"
#include "core/store/core_property_changes.hpp"
#include "core/store/core_value.hpp"
#include "core/store/id.hpp"
#include "core/store/linked_map.hpp"
#include "core/store/scope_exit.hpp"

namespace kavo::native {
class BinaryReader;
}

namespace kavo::core {

class ChangeSet;
class CoreDefinitions;
class RuntimeRemap;

// An insertion-ordered set of held objects (the type cache's sets), holding
// them by shared_ptr. Owned by its CoreContext; UI thread only.
class ObjectSet {
public:
    bool add(const std::shared_ptr<Core>& object) {
        if (items_.contains(object.get())) return false;
        items_.insertOrAssign(object.get(), object);
        return true;
    }
    bool remove(const Core* object) { return items_.erase(object); }
    bool contains(const Core* object) const { return items_.contains(object); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // The objects as T, in insertion order: a copy, so that the set may
    // change while it is walked.
    template <class T = Core>
    std::vector<std::shared_ptr<T>> as() const {
        std::vector<std::shared_ptr<T>> objects;
        objects.reserve(items_.size());
        for (const auto& entry : items_) objects.push_back(std::static_pointer_cast<T>(entry.second));
        return objects;
    }

private:
    LinkedMap<const Core*, std::shared_ptr<Core>> items_;
};

// Options of a capture. recordToJournal: true journals, false does not, and
// nullopt journals only when the changes hold more than view state.
struct CaptureOptions {
    std::optional<std::string> name;
    std::optional<bool> recordToJournal = true;
    bool sendToCoop = true;
    bool forceCapture = false;
    // A capture made by the application of a local change set itself.
    bool own = false;
};

using PropertyKeySets = std::unordered_map<Id, std::set<PropertyKey>>;

// The generic object store underneath every document: objects by id, the type
// cache, id allocation, change recording and batches, the undo journals and
// the animated and bound modes. Owns its objects (shared_ptr, so that callers
// may keep a removed object). Subclasses (the document model) fill in the
// hooks; a context without definitions knows no types or properties.
// Everything runs on the UI thread; nothing here is re-entrant beyond what
// each operation documents.
class CoreContext {
public:
    explicit CoreContext(std::shared_ptr<const CoreDefinitions> definitions = nullptr);
    virtual ~CoreContext();
    CoreContext(const CoreContext&) = delete;
    CoreContext& operator=(const CoreContext&) = delete;

    const std::shared_ptr<const CoreDefinitions>& definitions() const { return definitions_; }

    // ---- Object factory and property tables (from the definitions) ----
    virtual std::shared_ptr<Core> makeCoreInstance(TypeKey typeKey) const;
    virtual const AnyCoreFieldType* coreType(PropertyKey propertyKey) const;
    virtual bool isCoopProperty(PropertyKey propertyKey) const;
    virtual CoreValue getObjectProperty(const Core& object, PropertyKey propertyKey) const;
    // Throws std::logic_error without definitions.
    virtual void setObjectPropertyCore(Core& object, PropertyKey propertyKey,
                                       const CoreValue& value);
    virtual void resetAnimated(Core& object, PropertyKey propertyKey);
    virtual void resetBinded(Core& object, PropertyKey propertyKey);

    // ---- Hooks of the document ----
    // A document treats the view-state keys apart and asks allowsCoopChanges.
    virtual bool isDocument() const { return false; }
    // A detached store: no added or removed hooks, no completeChanges work.
    virtual bool isNoOpContext() const { return false; }
    virtual void onAddedDirty(Core& /*object*/) {}
    virtual void onAddedClean(Core& /*object*/) {}
    virtual void onRemoved(Core& /*object*/) {}
    virtual void completeChanges() {}
    virtual bool allowsCoopChanges() const { return true; }
    // After a capture that took changes, an undo or a redo.
    virtual void onJournalChanged() {}
    virtual void onJournalEntryAdded(const Id& /*journalId*/,
                                     const CorePropertyChanges& /*entry*/) {}
    // Turns captured or replayed changes into a change set for collaboration;
    // null here, where there is no collaboration.
    virtual std::shared_ptr<ChangeSet> coopMakeChangeSet(const CorePropertyChanges& changes,
                                                         bool isUndo);

    bool isViewStateKey(PropertyKey propertyKey) const;
    static bool isViewStatePropertyKey(PropertyKey propertyKey);

    // ---- Store ----
    const std::unordered_map<Id, std::shared_ptr<Core>>& objects() const { return objects_; }
    int64_t objectsRevision() const { return objectsRevision_; }

    template <class T>
    std::shared_ptr<T> addObject(std::shared_ptr<T> object) {
        addCore(object);
        return object;
    }
    // Removing an object that is not held does nothing.
    void removeObject(Core& object);
    // Holds the object under its id without recording or hooks (undo re-creation).
    void holdObject(const std::shared_ptr<Core>& object);

    template <class T = Core>
    std::shared_ptr<T> resolve(const Id& id, const std::function<void(T&)>& found = nullptr) const {
        auto object = std::dynamic_pointer_cast<T>(find(id));
        if (object && found) found(*object);
        return object;
    }
    template <class T = Core>
    std::shared_ptr<T> resolveWithDefault(const Id& id, std::shared_ptr<T> fallback) const {
        auto object = resolve<T>(id);
        return object ? object : std::move(fallback);
    }
    template <class T = Core, class Ids>
    std::vector<std::shared_ptr<T>> resolveAll(const Ids& ids) const {
        std::vector<std::shared_ptr<T>> result;
        for (const Id& id : ids) {
            if (auto object = resolve<T>(id)) result.push_back(std::move(object));
        }
        return result;
    }
    template <class T = Core>
    bool has(const Id& id) const {
        return resolve<T>(id) != nullptr;
    }
    // Whether this very object is held (not merely one with its id).
    bool isHolding(const Core& object) const;

    // A view of the held objects that are T (in no particular order). Each
    // iteration walks a copy taken when it begins, so that objects may be
    // added or removed while it is walked.
    template <class T>
    class ObjectsOfType {
    public:
        using Map = std::unordered_map<Id, std::shared_ptr<Core>>;
        using Snapshot = std::vector<std::shared_ptr<T>>;
        class iterator {
        public:
            using value_type = std::shared_ptr<T>;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            explicit iterator(std::shared_ptr<const Snapshot> objects)
                : objects_(std::move(objects)) {}
            value_type operator*() const { return (*objects_)[at_]; }
            iterator& operator++() {
                ++at_;
                return *this;
            }
            iterator operator++(int) {
                auto copy = *this;
                ++*this;
                return copy;
            }
            bool operator==(const iterator& other) const {
                return objects_ == other.objects_ && at_ == other.at_;
            }
            bool operator==(std::default_sentinel_t) const {
                return !objects_ || at_ >= objects_->size();
            }

        private:
            std::shared_ptr<const Snapshot> objects_;
            std::size_t at_ = 0;
        };
        explicit ObjectsOfType(const Map& objects) : objects_(&objects) {}
        iterator begin() const {
            auto snapshot = std::make_shared<Snapshot>();
            for (const auto& [id, object] : *objects_) {
                if (auto typed = std::dynamic_pointer_cast<T>(object))
                    snapshot->push_back(std::move(typed));
            }
            return iterator(std::move(snapshot));
        }
        std::default_sentinel_t end() const { return std::default_sentinel; }

    private:
        const Map* objects_;
    };
    template <class T>
    ObjectsOfType<T> objectsOfType() const {
        return ObjectsOfType<T>(objects_);
    }
    // The type cache's set for T: made on first request and kept current; the
    // same set on every request. Read only.
    template <class T>
    const ObjectSet& cachedObjectsOfType() {
        return typeCacheEntry(std::type_index(typeid(T)), [](const Core& object) {
            return dynamic_cast<const T*>(&object) != nullptr;
        });
    }

    Id nextObjectId();
    Id nextLocalObjectId();
    Id reserveObjectIds(int64_t count);
    void fastForwardObjectId(const Id& id);
    const Id& peekNextObjectId() const { return nextObjectId_; }
    // Moves the counter onto the client id the server assigned.
    void setNextObjectId(const Id& id) { nextObjectId_ = id; }
    const Id& peekNextLocalObjectId() const { return nextLocalObjectId_; }

    using ObjectAddedHook = std::function<void(Core&)>;
    const ObjectAddedHook& objectAddedHook() const { return objectAddedHook_; }
    void setObjectAddedHook(ObjectAddedHook hook) { objectAddedHook_ = std::move(hook); }

    virtual void dispose();
    // Shared with every object the store hands itself to; nulled when the
    // store goes, so that objects that outlive it find no context.
    const std::shared_ptr<CoreContext*>& livenessSlot() const { return livenessSlot_; }

    // ---- Runtime files ----
    // Reads one object (type key, properties, terminating 0) into a new
    // detached instance; an unknown type key gives null after skipping the
    // properties. Keys unknown to the context are skipped by their field type
    // in `propertyToField`; a key unknown to both throws
    // UnsupportedOperationError. The object is not added to the context.
    static std::shared_ptr<Core> readRuntimeObject(CoreContext& context,
                                                   native::BinaryReader& reader,
                                                   const PropertyToField& propertyToField,
                                                   std::span<RuntimeRemap* const> remaps = {});
    // The same, as a T; an object of another type throws native::FormatError.
    template <class T>
    static std::shared_ptr<T> readRuntimeObject(CoreContext& context, native::BinaryReader& reader,
                                                const PropertyToField& propertyToField,
                                                std::span<RuntimeRemap* const> remaps = {}) {
        auto object = readRuntimeObject(context, reader, propertyToField, remaps);
        if (!object) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed) throwUnexpectedRuntimeType(*object);
        return typed;
    }

    // ---- Change recording ----
    bool isRecording() const { return isRecording_; }

    virtual void changeProperty(Core& object, PropertyKey propertyKey, const CoreValue& from,
                                const CoreValue& to, bool recordToJournal = true,
                                bool sendToCoop = true);
    virtual void changeIntProperty(Core& object, PropertyKey propertyKey, int64_t from, int64_t to,
                                   bool recordToJournal = true, bool sendToCoop = true);
    virtual void changeDoubleProperty(Core& object, PropertyKey propertyKey, double from, double to,
                                      bool recordToJournal = true, bool sendToCoop = true);

    // Runs the function with recording off; the switch is restored also when it throws.
    template <class F>
    decltype(auto) withoutRecording(F&& function) {
        ScopeExit restore([this, was = isRecording_] { isRecording_ = was; });
        isRecording_ = false;
        return std::forward<F>(function)();
    }

    bool hasPendingJournalChanges() const;
    void inspectChangesByJournalId(const Id& journalId,
                                   const std::function<void(PropertyChanges&)>& callback);
    const std::shared_ptr<CorePropertyChanges>& pendingChanges() const { return pendingChanges_; }
    const std::shared_ptr<CorePropertyChanges>& pendingAuxChanges() const {
        return pendingAuxChanges_;
    }
    // Exists only while a local change set is applied: the view-state keys recorded meanwhile.
    std::optional<PropertyKeySets>& localViewStateKeys() { return localViewStateKeys_; }

    // ---- Batches ----
    // Runs the function in a batch (joining an open one). `complete` runs when
    // the outermost batch has completed. A failure of the outermost function
    // abandons the batch; a failure of a nested one only withdraws its `complete`.
    template <class F>
    auto batchSync(F&& function, std::function<void()> complete = nullptr)
        -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        BatchCall call = enterBatch(std::move(complete));
        if constexpr (std::is_void_v<R>) {
            try {
                function();
            } catch (...) {
                failBatch(call);
                throw;
            }
            leaveBatch(call);
        } else {
            std::optional<R> result;
            try {
                result.emplace(function());
            } catch (...) {
                failBatch(call);
                throw;
            }
            leaveBatch(call);
            return std::move(*result);
        }
    }
    // Resolves when the outermost batch has completed.
    QCoro::Task<void> batch(std::function<void()> function);
    QCoro::Task<void> batchAndCapture(std::function<void()> function);
    template <class F>
    auto batchSyncAndCapture(F&& function, std::optional<std::string> name = std::nullopt) {
        return batchSync(std::forward<F>(function), [this, name = std::move(name)] {
            CaptureOptions options;
            options.name = name;
            captureJournalEntry(options);
        });
    }
    void addBatchComplete(std::function<void()> callback);

    // Runs the completeChanges hook with isCompletingChanges set.
    void runCompleteChanges();
    bool isBatching() const { return isBatching_; }
    bool isCompletingChanges() const { return isCompletingChanges_; }

    void needsDeepClean(Core& object);
    void scrub();

    std::string debugChangesText(const CorePropertyChanges* changes = nullptr) const;
    void debugPrintChanges(const CorePropertyChanges* changes = nullptr) const;

    // ---- Journal ----
    bool captureJournalEntry(CaptureOptions options = {});
    virtual std::shared_ptr<CorePropertyChanges> makeJournalEntry();
    virtual void addJournalEntry(const Id& journalId, std::shared_ptr<CorePropertyChanges> entry);
    virtual void applyJournalEntry(CorePropertyChanges& entry, bool isUndo, bool sendToCoop = true);
    virtual void undoPropertyChange(Core& object, PropertyKey propertyKey, ChangeEntry& change);
    virtual void redoPropertyChange(Core& object, PropertyKey propertyKey, ChangeEntry& change);
    bool undo(const Id& journalId = Id::zero);
    bool redo(const Id& journalId = Id::zero);
    Journal& journalById(const Id& journalId);
    Journal& defaultJournal() { return journalById(Id::zero); }
    const std::unordered_map<Id, Journal>& journals() const { return journals_; }
    void clearJournal() { journals_.clear(); }
    void discardJournal(const Id& journalId);

    RestoreCallback suppressJournalActions();
    RestoreCallback suppressAutoKey();
    bool areJournalActionsSuppressed() const { return journalActionSuppression_ > 0; }
    bool isAutoKeySuppressed() const { return autoKeySuppression_ > 0; }

    // The callback that captures this context's pending changes, for scheduling
    // through the shared debouncer; accelerateCaptureJournalEntry runs a waiting one now.
    const std::shared_ptr<const std::function<void()>>& captureJournalEntryCallback() const {
        return captureCallback_;
    }
    bool accelerateCaptureJournalEntry();

    bool isApplyingJournalEntry() const { return isApplyingJournalEntry_; }
    int64_t captureDepth() const { return captureDepth_; }
    bool isApplyingLocalChangeSet() const { return isApplyingLocalChangeSet_; }

    // ---- Animated and bound modes ----
    bool startAnimating();
    bool stopAnimating();
    void startBinding();
    void stopBinding();
    bool isBinding() const { return isBinding_; }
    bool isInAnimateMode() const { return animatedProperties_.has_value(); }
    virtual void changeAnimatedProperty(Core& object, PropertyKey propertyKey, bool autoKey);
    void changeBoundProperty(Core& object, PropertyKey propertyKey);
    void resetAnimation(bool includeBindings = true);
    void resetBind();
    bool hasOverriddenValues(const Core& object) const;
    const std::optional<PropertyKeySets>& animatedProperties() const { return animatedProperties_; }
    const std::optional<PropertyKeySets>& boundProperties() const { return boundProperties_; }

protected:
    // The store's switches for one stretch of work (receiving a change set, a
    // sync, applying a local change set): what is set through it is put back
    // as it was when it ends, whether or not the work or its completion
    // throws, and a batch it opened and did not complete is abandoned.
    class SwitchScope {
    public:
        explicit SwitchScope(CoreContext& context);
        ~SwitchScope();
        SwitchScope(const SwitchScope&) = delete;
        SwitchScope& operator=(const SwitchScope&) = delete;

        void setRecording(bool recording);
        void setApplyingJournalEntry(bool applying);
        void setApplyingLocalChangeSet(bool applying);
        void suppressAutoKey();
        void startBatch();
        // Puts the applying flag and auto-keying back, then completes the batch
        // it opened; with `recordHooks` recording is on for the completeChanges
        // and added hooks, so that what they change is journaled and sent.
        void completeBatch(bool recordHooks);
        // Abandons the batch it opened.
        void abandonBatch();

    private:
        void restoreFlags();

        CoreContext& context_;
        const bool wasRecording_;
        const bool wasApplying_;
        const bool wasApplyingLocalChangeSet_;
        RestoreCallback autoKey_;
        bool batchOpen_ = false;
    };

    void setPendingChanges(std::shared_ptr<CorePropertyChanges> changes) {
        pendingChanges_ = std::move(changes);
    }
    void setPendingAuxChanges(std::shared_ptr<CorePropertyChanges> changes) {
        pendingAuxChanges_ = std::move(changes);
    }
    // Checks that the changes can be encoded for collaboration, sending
    // nothing; throws when a value cannot. Run before a step is committed so
    // that such a failure leaves the journal, pending changes and document as
    // they were. Nothing to check where there is no collaboration.
    // Leaves an open batch with nothing of it kept: no added hooks, no
    // completion callbacks, no deep clean.
    void abandonBatch();
    virtual void coopCheckChangeSet(const CorePropertyChanges& /*changes*/, bool /*isUndo*/) {}

    // Files one change into the pending (or, for view state, aux) changes.
    void recordChange(Core& object, PropertyKey propertyKey, const CoreValue& from,
                      const CoreValue& to, bool recordToJournal, bool sendToCoop);
    bool holdsMoreThanViewState(const CorePropertyChanges& changes) const;

private:
    struct BatchCall {
        bool outer = false;
        uint64_t completeSerial = 0;  // 0: no completion callback
    };
    struct BatchComplete {
        uint64_t serial;
        std::function<void()> callback;
    };

    [[noreturn]] static void throwUnexpectedRuntimeType(const Core& object);
    void addCore(const std::shared_ptr<Core>& object);
    std::shared_ptr<Core> find(const Id& id) const;
    const ObjectSet& typeCacheEntry(std::type_index type,
                                    std::function<bool(const Core&)> predicate);
    BatchCall enterBatch(std::function<void()> complete);
    void leaveBatch(const BatchCall& call);
    void failBatch(const BatchCall& call);
    void startBatch();
    void completeBatch(std::optional<bool> recordingForHooks);
    void runDeepClean();
    bool captureProper(const CaptureOptions& options);
    void replayJournalEntry(CorePropertyChanges& entry, bool isUndo,
                            const std::function<void()>& beforeApplying);
    void completeJournalEntry(const Id& journalId,
                              const std::shared_ptr<CorePropertyChanges>& changes, bool journal,
                              bool send, const std::optional<std::string>& name,
                              const std::shared_ptr<CorePropertyChanges>& collaborationChanges);
    void resetModifiedProperties(PropertyKeySets sets);

    std::shared_ptr<const CoreDefinitions> definitions_;
    std::shared_ptr<CoreContext*> livenessSlot_ = std::make_shared<CoreContext*>(this);

    std::unordered_map<Id, std::shared_ptr<Core>> objects_;
    int64_t objectsRevision_ = 0;
    Id nextObjectId_{0, 1};
    Id nextLocalObjectId_{-1, 1};
    struct TypeCacheEntry {
        std::function<bool(const Core&)> predicate;
        ObjectSet set;
    };
    std::unordered_map<std::type_index, std::unique_ptr<TypeCacheEntry>> typeCache_;
    ObjectAddedHook objectAddedHook_;

    bool isRecording_ = true;
    std::shared_ptr<CorePropertyChanges> pendingChanges_;
    std::shared_ptr<CorePropertyChanges> pendingAuxChanges_;
    std::optional<std::vector<std::shared_ptr<Core>>> batchAdded_;
    bool isBatching_ = false;
    std::vector<BatchComplete> batchComplete_;
    uint64_t batchCompleteSerial_ = 0;
    bool isCompletingChanges_ = false;
    LinkedMap<const Core*, std::shared_ptr<Core>> deepCleanSet_;
    std::optional<PropertyKeySets> localViewStateKeys_;

    std::unordered_map<Id, Journal> journals_;
    bool isApplyingJournalEntry_ = false;
    int64_t journalActionSuppression_ = 0;
    int64_t autoKeySuppression_ = 0;
    int64_t captureDepth_ = 0;
    bool isApplyingLocalChangeSet_ = false;
    std::shared_ptr<const std::function<void()>> captureCallback_;

    std::optional<PropertyKeySets> animatedProperties_;
    std::optional<PropertyKeySets> boundProperties_;
    bool isBinding_ = false;
};

}  // namespace kavo::core
