#pragma once

#include <memory>
#include <string_view>

#include "core/collab/coop_context.hpp"
#include "core/store/core_definitions.hpp"
#include "kavo_core/base/callback_data.hpp"

namespace kavo::model {

// The object factory and property tables of the document model, shared by
// every context of the model. Stateless.
class KavoCoreDefinitions final : public core::CoreDefinitions {
public:
    static const std::shared_ptr<const KavoCoreDefinitions>& shared();

    std::shared_ptr<core::Core> makeCoreInstance(core::TypeKey typeKey) const override;
    const core::AnyCoreFieldType* coreType(core::PropertyKey propertyKey) const override;
    bool isCoopProperty(core::PropertyKey propertyKey) const override;
    // Keys 9 and 10 read and write Node's 13 and 14.
    core::CoreValue getObjectProperty(const core::Core& object,
                                      core::PropertyKey propertyKey) const override;
    void setObjectPropertyCore(core::Core& object, core::PropertyKey propertyKey,
                               const core::CoreValue& value) const override;
    void resetAnimated(core::Core& object, core::PropertyKey propertyKey) const override;
    void resetBinded(core::Core& object, core::PropertyKey propertyKey) const override;
};

// The document context of the model: the collaboration store over the
// model's definitions with the class-wide lookups by key. Documents extend it.
class KavoCoreContext : public core::CoopContext {
public:
    KavoCoreContext();

    // A change of an editor-notified property (per-user editor state); the
    // document forwards it to its delegates.
    virtual void editorPropertyChanged(core::Core& object, core::PropertyKey propertyKey,
                                       const core::CoreValue& value);

    static std::string_view propertyKeyName(core::PropertyKey propertyKey);
    static std::string_view propertyKeyGroupName(core::PropertyKey propertyKey);
    static int propertyKeyGroupHashCode(core::PropertyKey propertyKey);
    static bool isRuntimeProperty(core::PropertyKey propertyKey);
    static bool animates(core::PropertyKey propertyKey);
    static bool binds(core::PropertyKey propertyKey);
    static std::string_view objectName(core::TypeKey typeKey);
    // Fires the callback property of the object (Event.trigger, the triggers'
    // fire); any other key or class does nothing.
    static void setCallback(core::Core& object, core::PropertyKey propertyKey,
                            const CallbackData& data);
};

}  // namespace kavo::model
