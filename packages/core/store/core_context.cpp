#include "core/store/core_context.hpp"

#include <stdexcept>

#include "core/store/core_definitions.hpp"
#include "utilities/async/debounce.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::core {

CoreContext::CoreContext(std::shared_ptr<const CoreDefinitions> definitions)
    : definitions_(std::move(definitions)),
      captureCallback_(
          std::make_shared<const std::function<void()>>([this] { captureJournalEntry(); })) {}

CoreContext::~CoreContext() {
    utilities::cancelDebounce(captureCallback_);
    // Objects that outlive the store, held or not, must not reach it.
    *livenessSlot_ = nullptr;
}

// ---- Definitions ----

std::shared_ptr<Core> CoreContext::makeCoreInstance(TypeKey typeKey) const {
    return definitions_ ? definitions_->makeCoreInstance(typeKey) : nullptr;
}

const AnyCoreFieldType* CoreContext::coreType(PropertyKey propertyKey) const {
    return definitions_ ? definitions_->coreType(propertyKey) : nullptr;
}

bool CoreContext::isCoopProperty(PropertyKey propertyKey) const {
    if (definitions_) return definitions_->isCoopProperty(propertyKey);
    return propertyKey == addedPropertyKey || propertyKey == removedPropertyKey;
}

CoreValue CoreContext::getObjectProperty(const Core& object, PropertyKey propertyKey) const {
    return definitions_ ? definitions_->getObjectProperty(object, propertyKey) : CoreValue{};
}

void CoreContext::setObjectPropertyCore(Core& object, PropertyKey propertyKey,
                                        const CoreValue& value) {
    if (!definitions_) {
        throw std::logic_error("Cannot set property " + std::to_string(propertyKey) + " of " +
                               object.toString() + ": the context has no property setters");
    }
    definitions_->setObjectPropertyCore(object, propertyKey, value);
}

void CoreContext::resetAnimated(Core& object, PropertyKey propertyKey) {
    if (definitions_) definitions_->resetAnimated(object, propertyKey);
}

void CoreContext::resetBinded(Core& object, PropertyKey propertyKey) {
    if (definitions_) definitions_->resetBinded(object, propertyKey);
}

std::shared_ptr<ChangeSet> CoreContext::coopMakeChangeSet(const CorePropertyChanges&, bool) {
    return nullptr;
}

bool CoreContext::isViewStatePropertyKey(PropertyKey propertyKey) {
    switch (propertyKey) {
        case 3:    // dependentIds
        case 43:   // activeArtboardId
        case 132:  // playhead
        case 133:  // viewStart
        case 134:  // viewEnd
        case 143:  // stageZoom
        case 144:  // stageX
        case 145:  // stageY
            return true;
        default:
            return false;
    }
}

bool CoreContext::isViewStateKey(PropertyKey propertyKey) const {
    return isDocument() && isViewStatePropertyKey(propertyKey);
}

// ---- Store ----

std::shared_ptr<Core> CoreContext::find(const Id& id) const {
    if (id.isZero()) return nullptr;
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
}

bool CoreContext::isHolding(const Core& object) const {
    auto it = objects_.find(object.id());
    return it != objects_.end() && it->second.get() == &object;
}

void CoreContext::holdObject(const std::shared_ptr<Core>& object) {
    object->setHeld(true);
    auto& slot = objects_[object->id()];
    if (slot && slot != object) {
        // The replaced object leaves the type cache with its slot.
        for (auto& [type, entry] : typeCache_) entry->set.remove(slot.get());
    }
    slot = object;
    objectsRevision_++;
    for (auto& [type, entry] : typeCache_) {
        if (entry->predicate(*object)) entry->set.add(object);
    }
}

void CoreContext::addCore(const std::shared_ptr<Core>& object) {
    if (isRecording_) {
        if (!object->id().isZero()) {
            fastForwardObjectId(object->lastImplicitId());
        } else {
            object->setId(object->hasSharedId() ? nextObjectId() : nextLocalObjectId());
        }
    }
    object->setContext(this);
    holdObject(object);

    if (batchAdded_) {
        batchAdded_->push_back(object);
    } else if (!isNoOpContext()) {
        onAddedDirty(*object);
        onAddedClean(*object);
    }
    if (!isRecording_) return;

    if (objectAddedHook_) objectAddedHook_(*object);
    changeProperty(*object, addedPropertyKey, CoreValue(int64_t{2}),
                   CoreValue(int64_t{object->coreType()}));
    object->changeNonDefault();
}

void CoreContext::removeObject(Core& object) {
    auto it = objects_.find(object.id());
    if (it == objects_.end() || it->second.get() != &object) return;
    // Keep the object alive through its own removal.
    std::shared_ptr<Core> held = std::move(it->second);
    objects_.erase(it);
    objectsRevision_++;
    for (auto& [type, entry] : typeCache_) {
        if (entry->predicate(object)) entry->set.remove(&object);
    }
    object.dispose();

    if (isRecording_) {
        const auto* pending =
            pendingChanges_ ? pendingChanges_->changes().find(object.id()) : nullptr;
        if (pending != nullptr && (*pending)->changes().contains(addedPropertyKey)) {
            // Added and removed within one operation: nothing to record, its
            // view state included.
            pendingChanges_->removeObject(object.id());
            if (pendingAuxChanges_) {
                pendingAuxChanges_->removeObject(object.id());
                if (pendingAuxChanges_->isEmpty()) pendingAuxChanges_.reset();
            }
            if (localViewStateKeys_) localViewStateKeys_->erase(object.id());
        } else {
            changeProperty(object, removedPropertyKey, CoreValue(int64_t{1}),
                           CoreValue(int64_t{object.coreType()}));
            object.changeNonDefault();
        }
    } else if (!isApplyingJournalEntry_) {
        utilities::Logger::get("Core").warning(
            "Removing object " + object.toString() +
            " with recording disabled. Consider using validate pattern instead of directly calling "
            "removeObject to "
            "ensure removals are recorded to coop.");
    }
    if (!isNoOpContext()) onRemoved(object);
    object.clearListeners();
}

const ObjectSet& CoreContext::typeCacheEntry(std::type_index type,
                                             std::function<bool(const Core&)> predicate) {
    auto& entry = typeCache_[type];
    if (!entry) {
        entry = std::make_unique<TypeCacheEntry>();
        entry->predicate = std::move(predicate);
        for (const auto& [id, object] : objects_) {
            if (entry->predicate(*object)) entry->set.add(object);
        }
    }
    return entry->set;
}

Id CoreContext::nextObjectId() {
    Id id = nextObjectId_;
    nextObjectId_ = id.next();
    return id;
}

Id CoreContext::nextLocalObjectId() {
    Id id = nextLocalObjectId_;
    nextLocalObjectId_ = id.next();
    return id;
}

Id CoreContext::reserveObjectIds(int64_t count) {
    Id id = nextObjectId_;
    nextObjectId_ = Id(id.client(), id.object() + count);
    return id;
}

void CoreContext::fastForwardObjectId(const Id& id) {
    if (id.client() == nextObjectId_.client() && id.object() >= nextObjectId_.object()) {
        nextObjectId_ = Id(id.client(), id.object() + 1);
    }
}

void CoreContext::dispose() {
    // Snapshot: disposing may reach back into the store.
    std::vector<std::shared_ptr<Core>> objects;
    objects.reserve(objects_.size());
    for (const auto& [id, object] : objects_) objects.push_back(object);
    for (const auto& object : objects) object->dispose();
    objects_.clear();
}

}  // namespace kavo::core
