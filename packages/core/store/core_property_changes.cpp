#include "core/store/core_property_changes.hpp"

#include <stdexcept>
#include <string>
#include <variant>

#include "core/store/core.hpp"

namespace kavo::core {

std::string ChangeEntry::toString() const {
    return "ChangeEntry(from: " + core::toString(from) + ", to: " + core::toString(to) + ")";
}

void CorePropertyChanges::change(const Core& object, PropertyKey propertyKey, const CoreValue& from,
                                 const CoreValue& to, bool recordToJournal, bool sendToCoop) {
    recordChange(object.id(), object.coreType(), object.journalId(), propertyKey, from, to,
                 recordToJournal, sendToCoop);
}

void CorePropertyChanges::checkRecordable(PropertyKey propertyKey, const CoreValue& from,
                                          const CoreValue& to) {
    if (std::holds_alternative<CoreCallable>(from) || std::holds_alternative<CoreCallable>(to)) {
        throw std::invalid_argument("Property key " + std::to_string(propertyKey) +
                                    " holds a callable, which is never recorded");
    }
}

void CorePropertyChanges::recordChange(const Id& objectId, TypeKey typeKey, const Id& journalId,
                                       PropertyKey propertyKey, const CoreValue& from,
                                       const CoreValue& to, bool recordToJournal, bool sendToCoop) {
    checkRecordable(propertyKey, from, to);
    if (lastJournalId_ && *lastJournalId_ != journalId) hasMultipleJournals_ = true;
    lastJournalId_ = journalId;

    auto& slot = changes_[objectId];
    if (!slot) slot = std::make_shared<PropertyChanges>(journalId, typeKey);

    auto* entry = slot->changes().find(propertyKey);
    if (entry == nullptr) {
        slot->changes().insertOrAssign(propertyKey,
                                       ChangeEntry{from, to, sendToCoop, recordToJournal});
        if (!(sendToCoop && recordToJournal)) hasPartialEntries_ = true;
        return;
    }
    entry->to = to;
    entry->sendToCoop = entry->sendToCoop || sendToCoop;
}

void CorePropertyChanges::merge(const CorePropertyChanges& other) {
    for (const auto& [objectId, object] : other.changes_) {
        for (const auto& [key, entry] : object->changes()) {
            recordChange(objectId, object->typeKey(), object->journalId(), key, entry.from,
                         entry.to, entry.recordToJournal, entry.sendToCoop);
        }
    }
}

CorePropertyChanges& CorePropertyChanges::filter(const CorePropertyChanges& source,
                                                 bool includeRecordToJournal,
                                                 bool includeSendToCoop) {
    for (const auto& [objectId, object] : source.changes_) {
        for (const auto& [key, entry] : object->changes()) {
            if ((entry.sendToCoop && includeSendToCoop) ||
                (entry.recordToJournal && includeRecordToJournal)) {
                recordChange(objectId, object->typeKey(), object->journalId(), key, entry.from,
                             entry.to, entry.recordToJournal, entry.sendToCoop);
            }
        }
    }
    return *this;
}

LinkedMap<Id, std::shared_ptr<CorePropertyChanges>> CorePropertyChanges::splitByJournalId(
    const Maker& make) const {
    LinkedMap<Id, std::shared_ptr<CorePropertyChanges>> parts;
    for (const auto& [objectId, object] : changes_) {
        auto& part = parts[object->journalId()];
        if (!part) part = make();
        part->changes_.insertOrAssign(objectId, object);
    }
    return parts;
}

void CorePropertyChanges::syncByJournalId(const Id& journalId, CorePropertyChanges& target) {
    for (auto& [objectId, object] : changes_) {
        if (object->journalId() != journalId) continue;
        for (auto& [key, entry] : object->changes()) {
            if (!entry.sendToCoop) continue;
            target.recordChange(objectId, object->typeKey(), object->journalId(), key, entry.from,
                                entry.to, entry.recordToJournal, true);
            entry.from = entry.to;
            entry.sendToCoop = false;
        }
    }
}

void CorePropertyChanges::extractByJournalId(
    const Id& journalId, const std::vector<std::shared_ptr<CorePropertyChanges>>& targets) {
    for (auto& [objectId, object] : changes_) {
        if (object->journalId() != journalId) continue;
        for (const auto& [key, entry] : object->changes()) {
            for (const auto& target : targets) {
                target->recordChange(objectId, object->typeKey(), object->journalId(), key,
                                     entry.from, entry.to, entry.recordToJournal, entry.sendToCoop);
            }
        }
        object->changes().clear();
    }
    for (auto it = changes_.begin(); it != changes_.end();) {
        it = it->second->changes().empty() ? changes_.erase(it) : std::next(it);
    }
}

void CorePropertyChanges::inspectByJournalId(
    const Id& journalId, const std::function<void(PropertyChanges&)>& callback) {
    for (auto& [objectId, object] : changes_) {
        if (object->journalId() == journalId) callback(*object);
    }
}

std::string CorePropertyChanges::toString() const {
    std::string text = "CorePropertyChanges({";
    bool firstObject = true;
    for (const auto& [objectId, object] : changes_) {
        text += (firstObject ? "" : ", ") + objectId.toString() + ": {";
        firstObject = false;
        bool firstKey = true;
        for (const auto& [key, entry] : object->changes()) {
            text += (firstKey ? "" : ", ") + std::to_string(key) + ": " + entry.toString();
            firstKey = false;
        }
        text += "}";
    }
    return text + "})";
}

}  // namespace kavo::core
