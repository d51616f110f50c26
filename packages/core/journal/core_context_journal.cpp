#include <algorithm>

#include "core/store/core_context.hpp"
#include "utilities/async/debounce.hpp"

namespace kavo::core {

std::shared_ptr<CorePropertyChanges> CoreContext::makeJournalEntry() {
    return std::make_shared<CorePropertyChanges>();
}

Journal& CoreContext::journalById(const Id& journalId) {
    return journals_[journalId];
}

void CoreContext::discardJournal(const Id& journalId) {
    captureJournalEntry();
    journals_.erase(journalId);
}

bool CoreContext::captureJournalEntry(CaptureOptions options) {
    if (isBatching_) return false;
    if (isApplyingLocalChangeSet_ && !options.own) return false;
    if (areJournalActionsSuppressed() && !options.forceCapture) return false;
    captureDepth_++;
    ScopeExit depth([this] { captureDepth_--; });
    return captureProper(options);
}

bool CoreContext::captureProper(const CaptureOptions& options) {
    runCompleteChanges();
    if (options.own && !options.forceCapture && areJournalActionsSuppressed()) return false;
    if (options.sendToCoop && allowsCoopChanges()) {
        // Whatever may go out is encoded before anything is taken or journaled.
        if (pendingChanges_) coopCheckChangeSet(*pendingChanges_, false);
        if (pendingAuxChanges_) coopCheckChangeSet(*pendingAuxChanges_, false);
    }

    if (!options.recordToJournal.has_value() && pendingAuxChanges_) {
        if (!pendingChanges_) pendingChanges_ = makeJournalEntry();
        pendingChanges_->merge(*pendingAuxChanges_);
        pendingAuxChanges_.reset();
    }
    if (!pendingChanges_) return false;

    std::shared_ptr<CorePropertyChanges> journalChanges;
    std::shared_ptr<CorePropertyChanges> collaborationChanges;
    if (pendingChanges_->hasPartialEntries()) {
        journalChanges = makeJournalEntry();
        journalChanges->filter(*pendingChanges_, true, false);
        collaborationChanges = makeJournalEntry();
        collaborationChanges->filter(*pendingChanges_, false, true);
    } else {
        journalChanges = pendingChanges_;
        collaborationChanges = pendingChanges_;
    }
    pendingChanges_.reset();

    if (journalChanges->isNotEmpty()) {
        const bool send = options.sendToCoop && allowsCoopChanges();
        auto complete = [&](const Id& journalId, const std::shared_ptr<CorePropertyChanges>& part) {
            bool journal = options.recordToJournal.has_value() ? *options.recordToJournal
                                                               : holdsMoreThanViewState(*part);
            completeJournalEntry(journalId, part, journal, send, options.name,
                                 collaborationChanges);
        };
        if (journalChanges->hasMultipleJournals()) {
            auto parts = journalChanges->splitByJournalId([this] { return makeJournalEntry(); });
            for (auto& [journalId, part] : parts) complete(journalId, part);
        } else if (journalChanges->lastJournalId()) {
            complete(*journalChanges->lastJournalId(), journalChanges);
        }
        onJournalChanged();
    }

    if (!options.sendToCoop) return true;
    if (!allowsCoopChanges()) return true;
    coopMakeChangeSet(*collaborationChanges, false);
    return true;
}

void CoreContext::completeJournalEntry(
    const Id& journalId, const std::shared_ptr<CorePropertyChanges>& changes, bool journal,
    bool send, const std::optional<std::string>& name,
    const std::shared_ptr<CorePropertyChanges>& collaborationChanges) {
    Journal& target = journalById(journalId);
    if (pendingAuxChanges_) {
        if (journal) {
            std::vector<std::shared_ptr<CorePropertyChanges>> targets{changes};
            if (collaborationChanges != changes) targets.push_back(collaborationChanges);
            pendingAuxChanges_->extractByJournalId(journalId, targets);
            if (pendingAuxChanges_->isEmpty()) pendingAuxChanges_.reset();
        } else if (send) {
            pendingAuxChanges_->syncByJournalId(journalId, *collaborationChanges);
        }
    }
    if (!journal) return;
    if (!journalId.isZero()) {
        if (auto owner = resolve(journalId); owner && !owner->doChangesRecord(*changes)) return;
    }
    target.entries.resize(static_cast<size_t>(
        std::clamp<int64_t>(target.index, 0, static_cast<int64_t>(target.entries.size()))));
    changes->setName(name);
    addJournalEntry(journalId, changes);
    target.index = static_cast<int64_t>(journalById(journalId).entries.size());
}

void CoreContext::addJournalEntry(const Id& journalId, std::shared_ptr<CorePropertyChanges> entry) {
    if (entry->hasPartialEntries()) {
        auto filtered = makeJournalEntry();
        filtered->filter(*entry, true, false);
        filtered->setName(entry->name());
        entry = std::move(filtered);
    }
    if (entry->isEmpty()) return;
    journalById(journalId).entries.push_back(entry);
    onJournalEntryAdded(journalId, *entry);
    onJournalChanged();
}

bool CoreContext::undo(const Id& journalId) {
    if (areJournalActionsSuppressed() || isApplyingLocalChangeSet_) return false;
    journalById(journalId);
    captureJournalEntry();
    Journal& journal = journalById(journalId);
    const int64_t index = journal.index - 1;
    if (journal.entries.empty() || index < 0 ||
        index >= static_cast<int64_t>(journal.entries.size()))
        return false;
    auto entry = journal.entries[static_cast<size_t>(index)];
    replayJournalEntry(*entry, true, [&] { journal.index = index; });
    onJournalChanged();
    return true;
}

bool CoreContext::redo(const Id& journalId) {
    if (areJournalActionsSuppressed() || isApplyingLocalChangeSet_) return false;
    Journal& journal = journalById(journalId);
    const int64_t index = journal.index;
    if (journal.entries.empty() || index < 0 ||
        index >= static_cast<int64_t>(journal.entries.size()))
        return false;
    auto entry = journal.entries[static_cast<size_t>(index)];
    replayJournalEntry(*entry, false, nullptr);
    // Looked up again: applying may have cleared the journals.
    if (auto it = journals_.find(journalId); it != journals_.end()) it->second.index = index + 1;
    onJournalChanged();
    return true;
}

void CoreContext::replayJournalEntry(CorePropertyChanges& entry, bool isUndo,
                                     const std::function<void()>& beforeApplying) {
    // The step's collaboration bytes first: a value that cannot be encoded
    // leaves the journal and the document as they were.
    if (allowsCoopChanges()) coopCheckChangeSet(entry, isUndo);
    if (beforeApplying) beforeApplying();
    // Recording is back on afterwards, also when applying the entry fails.
    ScopeExit recordingOn([this] { isRecording_ = true; });
    isRecording_ = false;
    applyJournalEntry(entry, isUndo);
}

void CoreContext::applyJournalEntry(CorePropertyChanges& entry, bool isUndo, bool sendToCoop) {
    isApplyingJournalEntry_ = true;
    ScopeExit applying([this] { isApplyingJournalEntry_ = false; });

    LinkedMap<const Core*, std::shared_ptr<Core>> recreated;
    const PropertyKey lifeKey = isUndo ? removedPropertyKey : addedPropertyKey;
    for (const auto& [objectId, object] : entry.changes()) {
        if (objects_.count(objectId) != 0) continue;
        const ChangeEntry* life = object->changes().find(lifeKey);
        if (life == nullptr) continue;
        const int64_t* typeKey = std::get_if<int64_t>(&life->to);
        if (typeKey == nullptr) continue;
        auto instance = makeCoreInstance(static_cast<TypeKey>(*typeKey));
        if (!instance) continue;
        instance->setId(objectId);
        instance->setContext(this);
        holdObject(instance);
        recreated.insertOrAssign(instance.get(), instance);
    }

    for (const auto& [objectId, object] : entry.changes()) {
        auto held = find(objectId);
        if (!held) continue;
        for (auto& [key, change] : object->changes()) {
            if (key == addedPropertyKey) {
                if (isUndo) removeObject(*held);
            } else if (key == removedPropertyKey) {
                if (!isUndo) removeObject(*held);
            } else if (isUndo) {
                undoPropertyChange(*held, key, change);
            } else {
                redoPropertyChange(*held, key, change);
            }
        }
        if (recreated.contains(held.get()) && !isNoOpContext()) onAddedDirty(*held);
    }

    if (sendToCoop && allowsCoopChanges()) coopMakeChangeSet(entry, isUndo);
    runCompleteChanges();
    if (!isNoOpContext()) {
        for (const auto& [pointer, object] : recreated) onAddedClean(*object);
    }
}

void CoreContext::undoPropertyChange(Core& object, PropertyKey propertyKey, ChangeEntry& change) {
    if (isCoopProperty(propertyKey)) change.to = getObjectProperty(object, propertyKey);
    setObjectPropertyCore(object, propertyKey, change.from);
}

void CoreContext::redoPropertyChange(Core& object, PropertyKey propertyKey, ChangeEntry& change) {
    if (isCoopProperty(propertyKey)) change.from = getObjectProperty(object, propertyKey);
    setObjectPropertyCore(object, propertyKey, change.to);
}

RestoreCallback CoreContext::suppressJournalActions() {
    journalActionSuppression_++;
    return RestoreCallback([this] { return --journalActionSuppression_ == 0; });
}

RestoreCallback CoreContext::suppressAutoKey() {
    autoKeySuppression_++;
    return RestoreCallback([this] { return --autoKeySuppression_ == 0; });
}

bool CoreContext::accelerateCaptureJournalEntry() {
    return utilities::debounceAccelerate(captureCallback_);
}

}  // namespace kavo::core
