#include <exception>

#include "core/collab/coop_context.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::core {

namespace {

utilities::Logger& changeSetLog() {
    static auto& logger = utilities::Logger::get("Core");
    return logger;
}

constexpr const char* commitName = "Commit WUM";

std::string describe(const std::exception& error) {
    return error.what();
}

CaptureOptions ownCapture() {
    CaptureOptions options;
    options.own = true;
    return options;
}

}  // namespace

std::string toString(LocalChangeSetResult result) {
    switch (result) {
        case LocalChangeSetResult::applied:
            return "applied";
        case LocalChangeSetResult::unchanged:
            return "unchanged";
        case LocalChangeSetResult::readOnly:
            return "readOnly";
        case LocalChangeSetResult::refused:
            return "refused";
    }
    return "unknown";
}

std::string toString(LocalChangeSetRecovery recovery) {
    switch (recovery) {
        case LocalChangeSetRecovery::notStarted:
            return "notStarted";
        case LocalChangeSetRecovery::kept:
            return "kept";
        case LocalChangeSetRecovery::rolledBack:
            return "rolledBack";
        case LocalChangeSetRecovery::abandoned:
            return "abandoned";
    }
    return "unknown";
}

LocalChangeSetFailure::LocalChangeSetFailure(std::string error, LocalChangeSetRecovery recovery,
                                             std::optional<Id> objectId)
    : std::runtime_error(
          "LocalChangeSetFailure(" + error + ", recovery: " + kavo::core::toString(recovery) +
          ", objectId: " + (objectId ? objectId->toString() : std::string("null")) + ")"),
      error_(std::move(error)),
      recovery_(recovery),
      objectId_(objectId) {}

LocalChangeSetResult CoopContext::applyLocalChangeSet(const ChangeSet& changeSet) {
    if (!allowsCoopChanges()) return LocalChangeSetResult::readOnly;
    if (isBatching() || areJournalActionsSuppressed() || isApplyingJournalEntry() ||
        captureDepth() > 0 || isApplyingLocalChangeSet()) {
        return LocalChangeSetResult::refused;
    }
    SwitchScope scope(*this);
    scope.setApplyingLocalChangeSet(true);
    ScopeExit forgetKeys([this] { localViewStateKeys().reset(); });
    return applyLocalChangeSetSteps(changeSet);
}

LocalChangeSetResult CoopContext::applyLocalChangeSetSteps(const ChangeSet& changeSet) {
    // 1. A pending operation becomes a journal entry of its own first.
    if (pendingChanges() && pendingChanges()->isNotEmpty()) {
        try {
            bool captured = captureJournalEntry(ownCapture());
            if (!captured && pendingChanges() && pendingChanges()->isNotEmpty()) {
                throw LocalChangeSetDeclined("The pending operation could not be captured");
            }
        } catch (const std::exception& error) {
            abandonBatch();
            throw LocalChangeSetFailure(describe(error), LocalChangeSetRecovery::notStarted,
                                        std::nullopt);
        }
    }

    // 2.-3.
    SwitchScope scope(*this);
    scope.suppressAutoKey();

    std::shared_ptr<CorePropertyChanges> setAsideAux = pendingAuxChanges();
    setPendingAuxChanges(nullptr);
    localViewStateKeys() = PropertyKeySets{};
    const bool applyingBefore = isApplyingJournalEntry();
    scope.setApplyingJournalEntry(true);
    deferHooks_ = true;
    ScopeExit stopDeferring([this] { deferHooks_ = false; });

    std::optional<std::string> firstError;
    std::optional<Id> failedObject;
    auto noteError = [&](const std::exception& error) {
        if (!firstError) {
            firstError = describe(error);
        } else {
            changeSetLog().warning("Secondary error while applying a local change set", error,
                                   std::string());
        }
    };

    // 4. Create every added object, then apply every object's changes, in one batch.
    std::vector<ObjectChanges> objects = changeSet.objects();
    std::optional<Id> current;
    try {
        batchSync([&] {
            for (auto& object : objects) {
                current = object.objectId;
                receiveCoopObjectChanges(object);
            }
            for (const auto& object : objects) {
                current = object.objectId;
                applyCoopChanges(object);
            }
            current.reset();
        });
    } catch (const std::exception& error) {
        noteError(error);
        failedObject = current;
    }

    // 5.
    scope.setApplyingJournalEntry(applyingBefore);
    deferHooks_ = false;

    // 6.
    if (!firstError) {
        try {
            runCompleteChanges();
        } catch (const std::exception& error) {
            noteError(error);
        }
    }

    // 7.
    if (!firstError) {
        if (auto aux = pendingAuxChanges()) {
            if (!pendingChanges()) setPendingChanges(makeJournalEntry());
            pendingChanges()->merge(*aux);
            setPendingAuxChanges(nullptr);
        }
        if (!pendingChanges() || pendingChanges()->isEmpty()) {
            setPendingChanges(nullptr);
            restorePendingAux(setAsideAux);
            return LocalChangeSetResult::unchanged;
        }
        PropertyKeySets touched = localViewStateKeys().value_or(PropertyKeySets{});
        try {
            bool captured = captureJournalEntry([] {
                CaptureOptions options = ownCapture();
                options.name = commitName;
                return options;
            }());
            if (!captured)
                throw LocalChangeSetDeclined("The local change set could not be captured");
            restorePendingAux(setAsideAux, touched);
            return LocalChangeSetResult::applied;
        } catch (const std::exception& error) {
            if (!pendingChanges()) {
                // The capture had taken the changes: they stay.
                restorePendingAux(setAsideAux, touched);
                throw LocalChangeSetFailure(describe(error), LocalChangeSetRecovery::kept,
                                            std::nullopt);
            }
            noteError(error);
        }
    }

    // 8.
    LocalChangeSetRecovery recovery = rollBackLocalChangeSet(setAsideAux);
    throw LocalChangeSetFailure(*firstError, recovery, failedObject);
}

LocalChangeSetRecovery CoopContext::rollBackLocalChangeSet(
    const std::shared_ptr<CorePropertyChanges>& setAsideAux) {
    abandonBatch();
    auto changes = pendingChanges() ? pendingChanges() : makeJournalEntry();
    if (auto aux = pendingAuxChanges()) changes->merge(*aux);
    setPendingChanges(nullptr);
    setPendingAuxChanges(nullptr);

    PropertyKeySets keys;
    LocalChangeSetRecovery recovery;
    try {
        recovery = revertLocalChanges(changes, keys);
    } catch (...) {
        restorePendingAux(setAsideAux, keys);
        throw;
    }
    restorePendingAux(setAsideAux, keys);
    return recovery;
}

LocalChangeSetRecovery CoopContext::revertLocalChanges(
    const std::shared_ptr<CorePropertyChanges>& changes, PropertyKeySets& keys) {
    if (changes->isNotEmpty()) {
        SwitchScope scope(*this);
        scope.setRecording(false);
        try {
            applyJournalEntry(*changes, true, false);
        } catch (const std::exception& error) {
            changeSetLog().severe("Failed to roll back a local change set", error, std::string());
            abandonBatch();
            setPendingChanges(nullptr);
            return LocalChangeSetRecovery::abandoned;
        }
    }

    if (auto aux = pendingAuxChanges()) {
        for (const auto& [id, propertyChanges] : aux->changes()) {
            for (const auto& [key, entry] : propertyChanges->changes()) keys[id].insert(key);
        }
        if (!pendingChanges()) setPendingChanges(makeJournalEntry());
        pendingChanges()->merge(*aux);
        setPendingAuxChanges(nullptr);
    }
    if (!pendingChanges() || pendingChanges()->isEmpty()) {
        setPendingChanges(nullptr);
        return LocalChangeSetRecovery::rolledBack;
    }
    changeSetLog().warning(
        "Hooks recorded changes while rolling back a local change set; sending them unjournaled");
    try {
        CaptureOptions options = ownCapture();
        options.recordToJournal = false;
        options.forceCapture = true;
        captureJournalEntry(options);
    } catch (const std::exception& error) {
        changeSetLog().severe("Failed to capture changes recorded during a rollback", error,
                              std::string());
        abandonBatch();
        setPendingChanges(nullptr);
        setPendingAuxChanges(nullptr);
        return LocalChangeSetRecovery::abandoned;
    }
    return LocalChangeSetRecovery::rolledBack;
}

void CoopContext::restorePendingAux(std::shared_ptr<CorePropertyChanges> setAside,
                                    const PropertyKeySets& leaveOut) {
    const auto& current = pendingAuxChanges();
    if (setAside) {
        for (const auto& [id, keys] : leaveOut) {
            auto* objectChanges = setAside->changes().find(id);
            if (!objectChanges) continue;
            const std::shared_ptr<PropertyChanges>* currentObject =
                current ? current->changes().find(id) : nullptr;
            for (PropertyKey key : keys) {
                if (currentObject && (*currentObject)->changes().contains(key)) continue;
                (*objectChanges)->changes().erase(key);
            }
            if ((*objectChanges)->changes().empty()) setAside->changes().erase(id);
        }
        if (setAside->isEmpty()) setAside.reset();
    }
    if (!current) {
        setPendingAuxChanges(std::move(setAside));
        return;
    }
    auto target = setAside ? setAside : makeJournalEntry();
    target->merge(*current);
    setPendingAuxChanges(std::move(target));
}

}  // namespace kavo::core
