#include "kavo_core/viewmodel/view_model_property.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/viewmodel/view_model_property_enum_custom.hpp"

#include "kavo_core/viewmodel/data_enum.hpp"
#include "kavo_core/viewmodel/view_model.hpp"

namespace kavo::model {

namespace {
constexpr int64_t directionBits = 0x3;
}

std::shared_ptr<ViewModel> ViewModelProperty::viewModel() const {
    return context().resolve<ViewModel>(viewModelId());
}

ViewModelPropertyDirection ViewModelProperty::direction() const {
    return static_cast<ViewModelPropertyDirection>(componentProps() & directionBits);
}

void ViewModelProperty::setDirection(ViewModelPropertyDirection direction) {
    setComponentProps((componentProps() & ~directionBits) | static_cast<int64_t>(direction));
}

bool ViewModelProperty::isInput() const {
    const auto d = direction();
    return d == ViewModelPropertyDirection::input || d == ViewModelPropertyDirection::both;
}

bool ViewModelProperty::isOutput() const {
    const auto d = direction();
    return d == ViewModelPropertyDirection::output || d == ViewModelPropertyDirection::both;
}

void ViewModelProperty::setInput() {
    const auto d = static_cast<int64_t>(direction());
    setDirection(static_cast<ViewModelPropertyDirection>(d & ~int64_t{1}));
}

void ViewModelProperty::setOutput() {
    const auto d = static_cast<int64_t>(direction());
    setDirection(static_cast<ViewModelPropertyDirection>(d & ~int64_t{2}));
}

bool ViewModelProperty::validate() { return viewModel() != nullptr; }

void ViewModelProperty::onAddedDirty() {
    if (auto owner = viewModel())
        owner->internalAddProperty(std::static_pointer_cast<ViewModelProperty>(shared_from_this()));
}

void ViewModelProperty::onRemoved() {
    if (auto owner = viewModel()) owner->removeProperty(*this);
    ViewModelPropertyBase::onRemoved();
}

void ViewModelProperty::viewModelIdChanged(const core::Id& from, const core::Id& /*to*/) {
    if (auto previous = context().resolve<ViewModel>(from)) previous->removeProperty(*this);
    if (auto next = viewModel())
        next->internalAddProperty(std::static_pointer_cast<ViewModelProperty>(shared_from_this()));
}

void ViewModelProperty::propertyOrderChanged(const fractional::FractionalIndex&,
                                             const fractional::FractionalIndex&) {
    if (auto owner = viewModel()) owner->propertyOrderChanged();
}

void ViewModelProperty::tellViewModelChildChanged() const {
    if (auto owner = viewModel()) owner->childChanged();
}

void ViewModelProperty::nameChanged(const std::string&, const std::string&) {
    tellViewModelChildChanged();
}

void ViewModelProperty::nameChanged(int64_t, int64_t) { tellViewModelChildChanged(); }

std::shared_ptr<DataEnum> ViewModelPropertyEnumCustom::dataEnum() const {
    return context().resolve<DataEnum>(enumId());
}

void ViewModelPropertyEnumCustom::enumIdChanged(const core::Id&, const core::Id&) {
    tellViewModelChildChanged();
}

}  // namespace kavo::model
