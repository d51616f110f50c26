#pragma once

#include <memory>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/generated/bindable_property_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class DataBind;
class ViewModelInstance;

// A free-standing value that one data bind keeps equal to a view-model value;
// conditions, listeners and key frames refer to it by id and listen to
// `bindNotifier`. Removing it removes its bind.
class BindableProperty : public BindablePropertyBase, public DocumentHooks {
public:
    BindableProperty();
    ~BindableProperty() override;

    std::shared_ptr<DataBind> dataBind() const;
    utilities::ChangeNotifier& bindNotifier() { return bindNotifier_; }

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void dataBindIdChanged(const core::Id& from, const core::Id& to) override;

private:
    void follow(const std::shared_ptr<DataBind>& bind);

    utilities::ChangeNotifier bindNotifier_;
    utilities::Subscription bindChanges_;
    utilities::Subscription bindValidity_;
};

}  // namespace kavo::model
