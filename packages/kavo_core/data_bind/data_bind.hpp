#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard_host.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/data_bind/data_values/data_type.hpp"
#include "kavo_core/generated/data_bind_base.hpp"
#include "kavo_core/viewmodel/view_model_instance_value.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class ContextValue;
class DataBind;
class DataConverter;
class ViewModelInstanceListItem;

// Targets the bind reaches through interfaces: script inputs, list components
// and text runs implement them.
class DataBindScriptInput {
public:
    virtual ~DataBindScriptInput() = default;
    // The scripted object, null when there is none.
    virtual core::Core* scriptedObject() const = 0;
    virtual void addScriptDirt(int64_t dirt) = 0;
    virtual void setDataBind(DataBind* bind) = 0;
};

class DataBindListItemConsumer {
public:
    virtual ~DataBindListItemConsumer() = default;
    virtual void updateList(const std::vector<std::shared_ptr<ViewModelInstanceListItem>>& items) = 0;
};

// A text whose runs come from a bound list (key 932).
class DataBindListSourceTarget {
public:
    virtual ~DataBindListSourceTarget() = default;
    virtual void setListSourceBound(bool bound) = 0;
};

// A target that activates one child by name or index (a solo, a scripted
// transition).
class DataBindChildSelector {
public:
    virtual ~DataBindChildSelector() = default;
    virtual void setBindsByName(bool byName) = 0;
    virtual void updateBindByIndex(int index) = 0;
    virtual void updateBindByName(const std::string& name) = 0;
};

// A target that keeps the bind of its own setting (a formula token) and
// passes its dirt on.
class DataBindHolder {
public:
    virtual ~DataBindHolder() = default;
    virtual void holdDataBind(const std::shared_ptr<DataBind>& bind) = 0;
    virtual void releaseDataBind(const DataBind& bind) = 0;
    virtual void dataBindDirtied() = 0;
};

// Ties one property of a target object to a source value, through an optional
// converter. Owns its context value and its converter copy; the target, the
// source and the document converter belong to the file. UI thread only.
class DataBind : public DataBindBase,
                 public DocumentHooks,
                 public ArtboardDataBind,
                 public ViewModelValueDependent {
public:
    static constexpr core::PropertyKey layoutDisplayValueKey = 596;

    DataBind();
    ~DataBind() override;

    // ---- Flags ----
    bool isMainToSource() const { return (flags() & DataBindFlags::toSource) != 0; }
    bool toTarget() const { return writesToTarget(); }
    bool toSource() const { return writesToSource(); }
    bool bindsOnce() const { return (flags() & DataBindFlags::once) != 0; }
    bool bindsOnceToSource() const { return bindsOnce() && isMainToSource(); }
    bool sourceToTargetRunsFirst() const {
        return (flags() & DataBindFlags::sourceToTargetFirst) != 0;
    }
    bool isNameBased() const { return (flags() & DataBindFlags::nameBased) != 0; }

    // ---- Run-time state ----
    // The document owns the target: the bind holds it weakly.
    core::Core* target() const { return target_.expired() ? nullptr : targetObject_; }
    // Run-time binds set their target directly.
    void setTarget(const std::shared_ptr<core::Core>& target) {
        target_ = target;
        targetObject_ = target.get();
    }
    const std::shared_ptr<ViewModelInstanceValue>& source() const { return source_; }
    void setSource(const std::shared_ptr<ViewModelInstanceValue>& source) { source_ = source; }
    ContextValue* contextValue() const { return contextValue_.get(); }
    DataConverter* dataConverter() const { return dataConverter_.get(); }
    // The private clone used for conversion, made on first use.
    DataConverter* converter();
    int64_t dirt() const { return bindDirt(); }
    bool suppressDirt() const { return suppressDirt_; }
    void setSuppressDirt(bool suppress) { suppressDirt_ = suppress; }
    utilities::ChangeNotifier& validityNotifier() { return validityNotifier_; }
    utilities::ChangeNotifier& changeNotifier() { return changeNotifier_; }

    // ---- Operations ----
    void bind(bool resetConverter = true);
    void unbind() override;
    void update(int64_t dirt) override;
    void updateSourceBinding() override { updateSourceBinding(false); }
    void updateSourceBinding(bool invalidate);
    bool addDirt(int64_t value, bool recurse);
    void addDirt(int64_t dirt) override { addDirt(dirt, false); }
    bool canSkip() const;
    bool isCollapsed() const;
    void updateTargetStatus();
    void resetPlayback() override;

    // ---- Types ----
    DataType outputType();
    DataType sourceOutputType() const;
    virtual DataType targetDataType() const;
    virtual DataType sourceDataType() const { return DataType::none; }
    virtual bool isValid();

    static DataType dataTypeForProperty(const core::Core* object, core::PropertyKey propertyKey);
    static bool areCompatibleTypes(DataType offered, DataType required,
                                   const core::Core* targetObject = nullptr);
    static bool targetToSourceOnly(core::PropertyKey propertyKey);
    static bool isChildSelectorKey(const core::Core* object, core::PropertyKey propertyKey);

    // ---- ArtboardDataBind ----
    int64_t bindFlags() const override { return flags(); }
    bool isContextBind() const override { return false; }
    ModelObject* bindTarget() const override;
    core::PropertyKey targetPropertyKey() const override {
        return static_cast<core::PropertyKey>(propertyKey());
    }
    core::Core* bindObject() override { return nullableContext() != nullptr ? this : nullptr; }
    void bindFromContext(DataContext& /*context*/) override {}

    // ---- Document hooks ----
    void onAddedDirty() override;
    void onAdded() override;
    void onRemoved() override;

protected:
    void targetIdChanged(const core::Id& from, const core::Id& to) override;
    void converterIdChanged(const core::Id& from, const core::Id& to) override;
    void propertyKeyChanged(int64_t from, int64_t to) override;
    bool areCompatible(DataType offered, DataType required) const {
        return areCompatibleTypes(offered, required, target());
    }
    // Announces the current validity.
    void announceValidity();
    // The shared part of both validity rules, after the path checks.
    bool bindIsValid();
    std::shared_ptr<DataBind> sharedBind();

private:
    void resolveTarget();
    void listenToConverter();
    void updateConverter();
    void registerWithOwner();
    void unregisterFromOwner();

    std::weak_ptr<core::Core> target_;
    core::Core* targetObject_ = nullptr;
    std::shared_ptr<ViewModelInstanceValue> source_;
    std::unique_ptr<ContextValue> contextValue_;
    std::shared_ptr<DataConverter> dataConverter_;
    std::shared_ptr<DataConverter> converterCopy_;
    utilities::Subscription converterChanges_;
    core::RemovedCallbackRef onTargetRemoved_;
    bool suppressDirt_ = false;
    utilities::ChangeNotifier validityNotifier_;
    utilities::ChangeNotifier changeNotifier_;
};

}  // namespace kavo::model
