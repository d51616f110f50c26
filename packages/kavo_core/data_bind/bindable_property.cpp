#include "kavo_core/data_bind/bindable_property.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/data_bind/bindable_property_view_model.hpp"
#include "kavo_core/data_bind/data_bind.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"

namespace kavo::model {

BindableProperty::BindableProperty() = default;
BindableProperty::~BindableProperty() = default;

std::shared_ptr<DataBind> BindableProperty::dataBind() const {
    core::CoreContext* file = nullableContext();
    return file != nullptr ? file->resolve<DataBind>(dataBindId()) : nullptr;
}

void BindableProperty::follow(const std::shared_ptr<DataBind>& bind) {
    bindChanges_.cancel();
    bindValidity_.cancel();
    if (!bind) return;
    bindChanges_ = bind->changeNotifier().listen([this] { bindNotifier_.notifyListeners(); });
    bindValidity_ = bind->validityNotifier().listen([this] { bindNotifier_.notifyListeners(); });
}

void BindableProperty::onAddedDirty() { follow(dataBind()); }

void BindableProperty::dataBindIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) {
    follow(dataBind());
}

void BindableProperty::onRemoved() {
    follow(nullptr);
    if (auto bind = dataBind(); bind && bind->isValidated()) bind->remove();
    BindablePropertyBase::onRemoved();
}

std::shared_ptr<ViewModelInstance> BindablePropertyViewModel::referencedInstance() const {
    core::CoreContext* file = nullableContext();
    return file != nullptr ? file->resolve<ViewModelInstance>(propertyValue()) : nullptr;
}

}  // namespace kavo::model
