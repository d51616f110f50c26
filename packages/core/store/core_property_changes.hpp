#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/core_value.hpp"
#include "core/store/id.hpp"
#include "core/store/linked_map.hpp"

namespace kavo::core {

class Core;

// One recorded change of one property: first `from`, latest `to`.
struct ChangeEntry {
    CoreValue from;
    CoreValue to;
    bool sendToCoop = true;
    bool recordToJournal = true;

    std::string toString() const;
};

// The changes of one object. Shared (shared_ptr) between containers by
// splitByJournalId; UI thread only.
class PropertyChanges {
public:
    PropertyChanges(Id journalId, TypeKey typeKey) : journalId_(journalId), typeKey_(typeKey) {}

    const Id& journalId() const { return journalId_; }
    TypeKey typeKey() const { return typeKey_; }
    LinkedMap<PropertyKey, ChangeEntry>& changes() { return changes_; }
    const LinkedMap<PropertyKey, ChangeEntry>& changes() const { return changes_; }

private:
    Id journalId_;
    TypeKey typeKey_;
    LinkedMap<PropertyKey, ChangeEntry> changes_;
};

// The pending changes of one operation, per object and property key; becomes a
// journal entry and a change set at capture. Owned through shared_ptr by the
// context, its journals and the collaboration side. UI thread only.
class CorePropertyChanges {
public:
    using ObjectMap = LinkedMap<Id, std::shared_ptr<PropertyChanges>>;
    using Maker = std::function<std::shared_ptr<CorePropertyChanges>()>;

    CorePropertyChanges() = default;
    virtual ~CorePropertyChanges() = default;
    CorePropertyChanges(const CorePropertyChanges&) = delete;
    CorePropertyChanges& operator=(const CorePropertyChanges&) = delete;

    // Records a change of a property of the object (its id, type key and journal id).
    void change(const Core& object, PropertyKey propertyKey, const CoreValue& from,
                const CoreValue& to, bool recordToJournal, bool sendToCoop);
    // A callable is bound to a live object and has no form in a journal or on
    // the wire: std::invalid_argument when either side is one.
    static void checkRecordable(PropertyKey propertyKey, const CoreValue& from,
                                const CoreValue& to);
    // The low-level record operation.
    void recordChange(const Id& objectId, TypeKey typeKey, const Id& journalId,
                      PropertyKey propertyKey, const CoreValue& from, const CoreValue& to,
                      bool recordToJournal, bool sendToCoop = true);

    bool isEmpty() const { return changes_.empty(); }
    bool isNotEmpty() const { return !changes_.empty(); }

    void merge(const CorePropertyChanges& other);
    // Copies the entries of `source` that are marked for the journal (when
    // includeRecordToJournal) or for collaboration (when includeSendToCoop).
    virtual CorePropertyChanges& filter(const CorePropertyChanges& source,
                                        bool includeRecordToJournal = false,
                                        bool includeSendToCoop = false);
    // Groups the objects (the same PropertyChanges instances) by journal id, in
    // order of first appearance.
    virtual LinkedMap<Id, std::shared_ptr<CorePropertyChanges>> splitByJournalId(
        const Maker& make) const;
    void syncByJournalId(const Id& journalId, CorePropertyChanges& target);
    void extractByJournalId(const Id& journalId,
                            const std::vector<std::shared_ptr<CorePropertyChanges>>& targets);
    void inspectByJournalId(const Id& journalId,
                            const std::function<void(PropertyChanges&)>& callback);

    ObjectMap& changes() { return changes_; }
    const ObjectMap& changes() const { return changes_; }
    // Drops every pending change of one object.
    bool removeObject(const Id& objectId) { return changes_.erase(objectId); }

    bool hasPartialEntries() const { return hasPartialEntries_; }
    bool hasMultipleJournals() const { return hasMultipleJournals_; }
    const std::optional<Id>& lastJournalId() const { return lastJournalId_; }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }

    virtual std::string toString() const;

private:
    ObjectMap changes_;
    bool hasPartialEntries_ = false;
    std::optional<Id> lastJournalId_;
    bool hasMultipleJournals_ = false;
    std::optional<std::string> name_;
};

}  // namespace kavo::core
