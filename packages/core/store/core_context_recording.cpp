#include <cstdio>
#include <sstream>

#include "core/store/core_context.hpp"

namespace kavo::core {

void CoreContext::changeProperty(Core& object, PropertyKey propertyKey, const CoreValue& from,
                                 const CoreValue& to, bool recordToJournal, bool sendToCoop) {
    if (isRecording_) recordChange(object, propertyKey, from, to, recordToJournal, sendToCoop);
}

void CoreContext::changeIntProperty(Core& object, PropertyKey propertyKey, int64_t from, int64_t to,
                                    bool recordToJournal, bool sendToCoop) {
    if (isRecording_)
        recordChange(object, propertyKey, CoreValue(from), CoreValue(to), recordToJournal,
                     sendToCoop);
}

void CoreContext::changeDoubleProperty(Core& object, PropertyKey propertyKey, double from,
                                       double to, bool recordToJournal, bool sendToCoop) {
    if (isRecording_)
        recordChange(object, propertyKey, CoreValue(from), CoreValue(to), recordToJournal,
                     sendToCoop);
}

void CoreContext::recordChange(Core& object, PropertyKey propertyKey, const CoreValue& from,
                               const CoreValue& to, bool recordToJournal, bool sendToCoop) {
    // Before a pending record is opened, so a refused value leaves none behind.
    CorePropertyChanges::checkRecordable(propertyKey, from, to);
    if (isViewStateKey(propertyKey)) {
        if (localViewStateKeys_) (*localViewStateKeys_)[object.id()].insert(propertyKey);
        if (!pendingAuxChanges_) pendingAuxChanges_ = makeJournalEntry();
        pendingAuxChanges_->change(object, propertyKey, from, to, recordToJournal, sendToCoop);
        return;
    }
    if (!pendingChanges_) pendingChanges_ = makeJournalEntry();
    pendingChanges_->change(object, propertyKey, from, to, recordToJournal, sendToCoop);
}

bool CoreContext::holdsMoreThanViewState(const CorePropertyChanges& changes) const {
    for (const auto& [id, object] : changes.changes()) {
        for (const auto& [key, entry] : object->changes()) {
            if (entry.recordToJournal && !isViewStateKey(key)) return true;
        }
    }
    return false;
}

bool CoreContext::hasPendingJournalChanges() const {
    if (!pendingChanges_) return false;
    for (const auto& [id, object] : pendingChanges_->changes()) {
        for (const auto& [key, entry] : object->changes()) {
            if (entry.recordToJournal) return true;
        }
    }
    return false;
}

void CoreContext::inspectChangesByJournalId(const Id& journalId,
                                            const std::function<void(PropertyChanges&)>& callback) {
    if (pendingChanges_) pendingChanges_->inspectByJournalId(journalId, callback);
}

// ---- Batches ----

void CoreContext::startBatch() {
    batchAdded_.emplace();
    isBatching_ = true;
}

CoreContext::BatchCall CoreContext::enterBatch(std::function<void()> complete) {
    BatchCall call;
    if (complete) {
        call.completeSerial = ++batchCompleteSerial_;
        batchComplete_.push_back({call.completeSerial, std::move(complete)});
    }
    if (batchAdded_) return call;
    call.outer = true;
    startBatch();
    isRecording_ = true;
    return call;
}

void CoreContext::leaveBatch(const BatchCall& call) {
    if (call.outer) completeBatch(std::nullopt);
}

void CoreContext::failBatch(const BatchCall& call) {
    if (!call.outer) {
        if (call.completeSerial == 0) return;
        for (auto it = batchComplete_.rbegin(); it != batchComplete_.rend(); ++it) {
            if (it->serial == call.completeSerial) {
                batchComplete_.erase(std::next(it).base());
                break;
            }
        }
        return;
    }
    abandonBatch();
}

void CoreContext::completeBatch(std::optional<bool> recordingForHooks) {
    if (!batchAdded_) return;
    try {
        runDeepClean();
        auto added = std::move(*batchAdded_);
        batchAdded_.reset();
        auto callbacks = std::move(batchComplete_);
        batchComplete_.clear();
        // Objects added and removed again within the batch get no added hooks.
        std::erase_if(added, [this](const auto& object) { return !isHolding(*object); });
        if (!isNoOpContext()) {
            for (const auto& object : added) onAddedDirty(*object);
        }
        if (recordingForHooks) isRecording_ = *recordingForHooks;
        runCompleteChanges();
        if (!isNoOpContext()) {
            for (const auto& object : added) onAddedClean(*object);
        }
        isBatching_ = batchAdded_.has_value();
        for (const auto& entry : callbacks) entry.callback();
    } catch (...) {
        // Whatever failed, nothing of the batch stays behind the caller's
        // back: no open batch, no callbacks left for the next one.
        abandonBatch();
        throw;
    }
}

void CoreContext::abandonBatch() {
    batchAdded_.reset();
    isBatching_ = false;
    batchComplete_.clear();
    deepCleanSet_.clear();
    isCompletingChanges_ = false;
}

// ---- Switch scope ----

CoreContext::SwitchScope::SwitchScope(CoreContext& context)
    : context_(context),
      wasRecording_(context.isRecording_),
      wasApplying_(context.isApplyingJournalEntry_),
      wasApplyingLocalChangeSet_(context.isApplyingLocalChangeSet_) {}

CoreContext::SwitchScope::~SwitchScope() {
    if (batchOpen_) context_.abandonBatch();
    restoreFlags();
    context_.isRecording_ = wasRecording_;
    context_.isApplyingLocalChangeSet_ = wasApplyingLocalChangeSet_;
}

void CoreContext::SwitchScope::setRecording(bool recording) {
    context_.isRecording_ = recording;
}

void CoreContext::SwitchScope::setApplyingJournalEntry(bool applying) {
    context_.isApplyingJournalEntry_ = applying;
}

void CoreContext::SwitchScope::setApplyingLocalChangeSet(bool applying) {
    context_.isApplyingLocalChangeSet_ = applying;
}

void CoreContext::SwitchScope::suppressAutoKey() {
    if (!autoKey_.active()) autoKey_ = context_.suppressAutoKey();
}

void CoreContext::SwitchScope::startBatch() {
    context_.startBatch();
    batchOpen_ = true;
}

void CoreContext::SwitchScope::completeBatch(bool recordHooks) {
    restoreFlags();
    if (!batchOpen_) return;
    batchOpen_ = false;
    context_.completeBatch(recordHooks ? std::optional<bool>(true) : std::nullopt);
}

void CoreContext::SwitchScope::abandonBatch() {
    if (!batchOpen_) return;
    batchOpen_ = false;
    context_.abandonBatch();
}

void CoreContext::SwitchScope::restoreFlags() {
    autoKey_.restore();
    context_.isApplyingJournalEntry_ = wasApplying_;
}

void CoreContext::runCompleteChanges() {
    isCompletingChanges_ = true;
    ScopeExit done([this] { isCompletingChanges_ = false; });
    if (!isNoOpContext()) completeChanges();
}

void CoreContext::addBatchComplete(std::function<void()> callback) {
    if (!batchAdded_) {
        callback();
        return;
    }
    batchComplete_.push_back({++batchCompleteSerial_, std::move(callback)});
}

// ---- Deep clean ----

void CoreContext::needsDeepClean(Core& object) {
    if (isApplyingJournalEntry_) return;
    if (!deepCleanSet_.contains(&object))
        deepCleanSet_.insertOrAssign(&object, object.shared_from_this());
}

void CoreContext::runDeepClean() {
    if (deepCleanSet_.empty()) return;
    auto marked = std::move(deepCleanSet_);
    deepCleanSet_.clear();
    DeepCleanCache cache;
    for (const auto& [pointer, object] : marked) {
        if (object->isActive()) object->deepClean(cache);
    }
}

void CoreContext::scrub() {
    batchSync(
        [this] {
            std::vector<std::shared_ptr<Core>> objects;
            objects.reserve(objects_.size());
            for (const auto& [id, object] : objects_) objects.push_back(object);
            for (const auto& object : objects) needsDeepClean(*object);
        },
        [this] {
            CaptureOptions options;
            options.recordToJournal = false;
            options.forceCapture = true;
            captureJournalEntry(options);
        });
}

// ---- Debug output ----

std::string CoreContext::debugChangesText(const CorePropertyChanges* changes) const {
    if (changes == nullptr) changes = pendingChanges_.get();
    std::ostringstream out;
    auto printObjects = [&](const CorePropertyChanges& container, bool withId) {
        for (const auto& [id, object] : container.changes()) {
            auto held = find(id);
            out << "- " << (held ? held->toString() : std::string("null"));
            if (withId) out << "(" << id.toString() << ")";
            out << "\n";
            for (const auto& [key, entry] : object->changes()) {
                out << "  - property " << key << ": " << toString(entry.from) << " -> "
                    << toString(entry.to) << "\n";
            }
        }
    };
    if (changes == nullptr) {
        out << "No changes.\n";
    } else {
        out << changes->changes().size() << " changes.\n";
        printObjects(*changes, true);
    }
    if (pendingAuxChanges_) {
        out << pendingAuxChanges_->changes().size() << " aux changes.\n";
        printObjects(*pendingAuxChanges_, false);
    }
    return out.str();
}

void CoreContext::debugPrintChanges(const CorePropertyChanges* changes) const {
    std::fputs(debugChangesText(changes).c_str(), stdout);
}

}  // namespace kavo::core
