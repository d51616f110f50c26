#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/runtime/export_scope.hpp"
#include "core/snapshot/coop_file.hpp"
#include "core/store/core.hpp"
#include "core/store/core_value.hpp"

namespace kavo::model {

// The keyframe marker of one animatable property shown in the inspector.
enum class KeyState : uint8_t { none, keyframe, interpolated };

// Lists are replaced whole and never changed in place; the default is one
// shared empty list, told apart from a new empty list by identity.
using IdListRef = std::shared_ptr<const core::IdList>;
using BytesRef = std::shared_ptr<const core::Bytes>;
const IdListRef& defaultIdList();
const BytesRef& defaultBytes();

// What every generated base answers beyond Core: reads and writes by key,
// export rules, the backup record and the key sets of its type. Generated
// classes override the members for their own keys and defer the rest upward.
class ModelObject : public core::Core, public core::BackupWritable {
public:
    // The tag every object of the document model answers.
    static const void* tag() {
        static constexpr char modelObjectTag = 0;
        return &modelObjectTag;
    }
    const void* modelTag() const final { return tag(); }

    // The effective value (bound, else animated, else stored), a callable for a
    // callback key; monostate for a key the object does not have.
    virtual core::CoreValue getProperty(core::PropertyKey) const { return {}; }
    // Stores through the property's core setter. False for a key the object
    // does not store; std::invalid_argument for a value of the wrong kind.
    virtual bool setPropertyCore(core::PropertyKey, const core::CoreValue&) { return false; }
    // Clear the animated value (and key state) or the bound value of a key.
    virtual bool resetAnimated(core::PropertyKey) { return false; }
    virtual bool resetBinded(core::PropertyKey) { return false; }
    // Whether the property is written to the runtime file and the backup:
    // every key under a scope exporting all, save those a class's own rule
    // keeps out at any level of the chain; keys no class owns answer true.
    virtual bool exports(core::PropertyKey, const core::ExportScope&) const { return true; }
    // The object's snapshot record: the properties each class exports, parent
    // first, each class's in declaration order.
    void writeBackupProperties(core::CoopFileObject& object) const final {
        writeBackup(object, core::ExportScope());
    }
    virtual void writeBackup(core::CoopFileObject&, const core::ExportScope&) const {}

    // Answered from the type table through coreType().
    bool hasProperty(core::PropertyKey propertyKey) const override;
    const std::vector<core::PropertyKey>& idPropertyKeys() const override;
    // Own keys in declaration order, then those of each ancestor, nearest
    // first; the keys of a mixin follow the keys of the class applying it.
    std::vector<core::PropertyKey> propertyKeys() const;
    // Own type key, ancestors nearest first, then own mixins.
    std::vector<core::TypeKey> coreTypes() const;
};

}  // namespace kavo::model
