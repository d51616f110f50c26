#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/runtime/export_scope.hpp"
#include "core/store/core_value.hpp"
#include "core/store/id.hpp"
#include "core/store/linked_map.hpp"

namespace kavo::native {
class BinaryWriter;
}

namespace kavo::core {

class AnyCoreFieldType;
class CoreContext;
class CorePropertyChanges;
class RuntimeIdConverter;
class RuntimeObjectHooks;

using PropertyListener = std::function<void(const CoreValue& from, const CoreValue& to)>;
// Listeners and callbacks are identified by the shared object, so the same
// reference can be removed again.
using PropertyListenerRef = std::shared_ptr<const PropertyListener>;
using RemovedCallbackRef = std::shared_ptr<const std::function<void()>>;
// Lookups shared by the objects of one deep-clean pass, under text keys.
using DeepCleanCache = std::unordered_map<std::string, std::any>;

inline PropertyListenerRef makeListener(PropertyListener listener) {
    return std::make_shared<const PropertyListener>(std::move(listener));
}
inline RemovedCallbackRef makeRemovedCallback(std::function<void()> callback) {
    return std::make_shared<const std::function<void()>>(std::move(callback));
}

// Reading the context of an object that has none.
class NullContextError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Base of every stored object. Generated bases add the properties and answer
// the virtual queries for their keys. Held by its CoreContext through
// shared_ptr; the context reference is not owning and is kept after removal
// so that undo can re-create the object in the same context. UI thread only.
class Core : public std::enable_shared_from_this<Core> {
public:
    Core() = default;
    virtual ~Core() = default;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    const Id& id() const { return id_; }
    void setId(const Id& id) { id_ = id; }

    // Null on a detached object and once its store is gone.
    CoreContext* nullableContext() const { return context_ ? *context_ : nullptr; }
    // Throws NullContextError on a detached object.
    CoreContext& context() const;
    void setContext(CoreContext* context);

    bool isHeld() const { return isHeld_; }
    void setHeld(bool held) { isHeld_ = held; }
    bool isValidated() const { return isValidated_; }
    void setValidated(bool validated) { isValidated_ = validated; }

    const std::optional<Id>& journalIdOverride() const { return journalIdOverride_; }
    void setJournalIdOverride(std::optional<Id> journalId) { journalIdOverride_ = journalId; }

    // --- What each kind answers ---
    virtual TypeKey coreType() const = 0;
    // The object model the object belongs to, so that tables by type key can
    // cast without RTTI: each model answers a tag of its own; null for
    // objects of no model.
    virtual const void* modelTag() const { return nullptr; }
    virtual Id journalId() const { return journalIdOverride_.value_or(Id::zero); }
    // How many consecutive object numbers the object occupies.
    virtual int64_t implicitIdCount() const { return 1; }
    // Whether the id comes from the shared sequence (else the local one).
    virtual bool hasSharedId() const { return true; }
    virtual bool hasProperty(PropertyKey) const { return false; }
    virtual const std::vector<PropertyKey>& idPropertyKeys() const;
    virtual void copy(const Core& source);
    // Re-announces every property that differs from its default.
    virtual void changeNonDefault() {}
    virtual bool isActive() const { return true; }
    virtual void deepClean(DeepCleanCache& cache);
    // Whether a capture of this object's journal is kept (objects that own a
    // journal may refuse cursor-only steps).
    virtual bool doChangesRecord(const CorePropertyChanges& changes);
    virtual void dispose() { isHeld_ = false; }
    // Runs the when-removed callbacks once, then dispose().
    virtual void onRemoved();
    virtual std::string toString() const;

    // --- Runtime file ---
    // The scope says what this write asks of the writers (editor copy, export
    // of every key, ...); the plain scope writes the runtime keys.
    void writeRuntime(native::BinaryWriter& writer, PropertyToField& propertyToField,
                      RuntimeIdConverter& idConverter, RuntimeObjectHooks& hooks,
                      const ExportScope& scope = ExportScope()) const;
    virtual void writeCoreType(native::BinaryWriter& writer) const;
    virtual void writeRuntimeProperties(native::BinaryWriter& writer,
                                        PropertyToField& propertyToField,
                                        RuntimeIdConverter& idConverter,
                                        const ExportScope& scope) const;

    // --- Store helpers ---
    void remove();
    bool isApplyingJournalEntry() const;
    Id lastImplicitId() const { return Id(id_.client(), id_.object() + implicitIdCount() - 1); }
    void forEachReferee(
        const std::function<void(Core& object, PropertyKey propertyKey)>& callback) const;
    std::vector<std::shared_ptr<Core>> referees() const;
    // A detached copy made through the context's object factory; null when the
    // type is unknown or the copy is not a T.
    template <class T = Core>
    std::shared_ptr<T> clone() const {
        return std::dynamic_pointer_cast<T>(cloneCore());
    }

    // --- Listeners ---
    bool addListener(PropertyKey propertyKey, const PropertyListenerRef& listener);
    bool removeListener(PropertyKey propertyKey, const PropertyListenerRef& listener);
    bool addBoundListener(PropertyKey propertyKey, const PropertyListenerRef& listener);
    bool removeBoundListener(PropertyKey propertyKey, const PropertyListenerRef& listener);
    bool hasListeners(PropertyKey propertyKey) const;
    void notifyPropertyChanged(PropertyKey propertyKey, const CoreValue& from, const CoreValue& to);
    void notifyBoundPropertyChanged(PropertyKey propertyKey, const CoreValue& from,
                                    const CoreValue& to);
    void clearListeners() { listeners_.clear(); }

    bool whenRemoved(const RemovedCallbackRef& callback);
    bool cancelWhenRemoved(const RemovedCallbackRef& callback);

    // --- Change hooks, called by setters after storing a new value ---
    void onPropertyChanged(PropertyKey propertyKey, const CoreValue& from, const CoreValue& to,
                           bool recordToJournal = true, bool sendToCoop = true);
    void onIntPropertyChanged(PropertyKey propertyKey, int64_t from, int64_t to,
                              bool recordToJournal = true, bool sendToCoop = true);
    void onDoublePropertyChanged(PropertyKey propertyKey, double from, double to,
                                 bool recordToJournal = true);

    // --- Animated and bound modes ---
    // Null without a context; false while auto-keying is suppressed or the
    // context is not animating.
    std::optional<bool> isAnimating() const;
    void onAnimatedPropertyChanged(PropertyKey propertyKey, bool autoKey, const CoreValue& from,
                                   const CoreValue& to);
    void onAnimatedDoublePropertyChanged(PropertyKey propertyKey, bool autoKey, double from,
                                         double to);
    void onAnimatedIntPropertyChanged(PropertyKey propertyKey, bool autoKey, int64_t from,
                                      int64_t to);
    void onBoundPropertyChanged(PropertyKey propertyKey, const CoreValue& from,
                                const CoreValue& to);

private:
    using ListenerMap = LinkedMap<PropertyKey, std::vector<PropertyListenerRef>>;
    static bool addTo(ListenerMap& map, PropertyKey propertyKey,
                      const PropertyListenerRef& listener);
    static bool removeFrom(ListenerMap& map, PropertyKey propertyKey,
                           const PropertyListenerRef& listener);
    static void notify(const ListenerMap& map, PropertyKey propertyKey, const CoreValue& from,
                       const CoreValue& to);
    std::shared_ptr<Core> cloneCore() const;

    Id id_;
    // The store's liveness slot: it nulls the slot when it goes, so that no
    // object it ever handed itself to can reach it afterwards.
    std::shared_ptr<CoreContext* const> context_;
    bool isHeld_ = false;
    bool isValidated_ = false;
    std::optional<Id> journalIdOverride_;
    ListenerMap listeners_;
    ListenerMap boundListeners_;
    std::vector<RemovedCallbackRef> whenRemoved_;
};

// False for NaN (logged at severe level); infinities pass.
bool isValidDouble(double value);

}  // namespace kavo::core
