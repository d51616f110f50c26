#pragma once

namespace kavo::model {

// The hooks the document runs on an arriving object that is not a component
// (timeline parts): join parents in onAddedDirty, then validate, then
// onAdded once valid. An object that fails validation is scrubbed.
class DocumentHooks {
public:
    virtual ~DocumentHooks() = default;
    virtual void onAddedDirty() {}
    virtual bool validate() { return true; }
    virtual void onAdded() {}
};

}  // namespace kavo::model
