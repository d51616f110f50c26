#include "kavo_core/data_bind/converters/data_converter_number_to_list.hpp"

#include <cmath>
#include <string>

#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_instance_list.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

DataConverterNumberToList::DataConverterNumberToList() = default;
DataConverterNumberToList::~DataConverterNumberToList() = default;

void DataConverterNumberToList::setViewModel(const std::shared_ptr<ViewModel>& viewModel) {
    if (viewModel == viewModel_) return;
    if (viewModel_ && onViewModelRemoved_) viewModel_->cancelWhenRemoved(onViewModelRemoved_);
    viewModel_ = viewModel;
    if (viewModel_) {
        // The hook may outlive the converter: it holds it weakly.
        onViewModelRemoved_ = core::makeRemovedCallback(
            [weak = std::weak_ptr<core::Core>(weak_from_this())] {
                auto self = std::static_pointer_cast<DataConverterNumberToList>(weak.lock());
                if (!self) return;
                const core::CoreContext* file = self->nullableContext();
                if (file != nullptr && (file->isApplyingJournalEntry() || file->isApplyingLocalChangeSet())) {
                    return;
                }
                self->setViewModel(nullptr);
            });
        viewModel_->whenRemoved(onViewModelRemoved_);
    }
    setViewModelId(viewModel_ ? viewModel_->id() : core::Id::zero);
}

void DataConverterNumberToList::onAddedDirty() {
    if (viewModelId() == core::Id::zero) return;
    const core::CoreContext* file = nullableContext();
    setViewModel(file != nullptr ? file->resolve<ViewModel>(viewModelId()) : nullptr);
}

void DataConverterNumberToList::viewModelIdChanged(const core::Id& /*from*/, const core::Id& to) {
    const core::CoreContext* file = nullableContext();
    if (!viewModel_ || viewModel_->id() != to) {
        setViewModel(file != nullptr ? file->resolve<ViewModel>(to) : nullptr);
    }
    changes().notifyListeners();
    clearItems();
}

void DataConverterNumberToList::onRemoved() {
    clearItems();
    if (viewModel_ && onViewModelRemoved_) viewModel_->cancelWhenRemoved(onViewModelRemoved_);
    DataConverterNumberToListBase::onRemoved();
}

std::shared_ptr<ViewModelInstanceListItem> DataConverterNumberToList::instanceListItem(
    const ViewModel& viewModel) {
    auto* file = dynamic_cast<KavoFile*>(nullableContext());
    const auto instance = viewModel.defaultInstance();
    if (file == nullptr || !instance) return nullptr;
    auto item = std::make_shared<ViewModelInstanceListItem>();
    item->setName("");
    item->setViewModelId(viewModel.id());
    item->setSendsToCoop(false);
    file->addObject(item);
    if (auto copy = instance->duplicate(std::nullopt, true, false)) item->setViewModelInstanceId(copy->id());
    return item;
}

void DataConverterNumberToList::dropItemsFrom(std::size_t count) {
    if (count >= items_.size()) return;
    for (std::size_t i = items_.size(); i-- > count;) disposeViewModelInstance(i);
    std::vector<std::shared_ptr<ViewModelInstanceListItem>> dropped(
        items_.begin() + static_cast<std::ptrdiff_t>(count), items_.end());
    items_.resize(count);
    // Generated for play only: leaving them would pile up instances with
    // every re-bind, and their removal is no edit to undo.
    core::CoreContext* file = nullableContext();
    if (file == nullptr) return;
    file->withoutRecording([&] {
        for (const auto& item : dropped) {
            const auto instance = item->viewModelInstance();
            if (instance && file->isHolding(*instance)) instance->removeVMITree();
            if (file->isHolding(*item)) item->remove();
        }
    });
}

void DataConverterNumberToList::clearItems() { dropItemsFrom(0); }

std::shared_ptr<DataValue> DataConverterNumberToList::convert(const std::shared_ptr<DataValue>& value,
                                                              DataBind* /*dataBind*/) {
    if (std::dynamic_pointer_cast<DataValueList>(value)) return value;
    const auto* number = dynamic_cast<const DataValueNumber*>(value.get());
    if (number == nullptr) return std::make_shared<DataValueList>();
    double wanted = std::floor(number->value);
    if (!std::isfinite(wanted) || wanted < 0) wanted = 0;
    std::size_t count = static_cast<std::size_t>(std::min(wanted, double(maxItems)));
    if (wanted > double(maxItems)) {
        utilities::Logger::get("DataConverterNumberToList")
            .warning("Capped a list of " + std::to_string(number->value) + " items at " +
                     std::to_string(maxItems));
    }
    if (!viewModel_) {
        clearItems();
    } else if (items_.size() < count) {
        const auto* file = dynamic_cast<const KavoFile*>(nullableContext());
        for (std::size_t i = items_.size(); i < count; i++) {
            auto item = instanceListItem(*viewModel_);
            if (!item) break;
            items_.push_back(std::move(item));
            if (auto callback = file != nullptr ? file->listItemCallback() : nullptr) {
                callback->listItemAdded(*this, items_.size() - 1);
            }
        }
    } else {
        dropItemsFrom(count);
    }
    auto list = std::make_shared<DataValueList>();
    list->value = items_;
    return list;
}

// ---- Host ----

std::shared_ptr<ViewModelInstance> DataConverterNumberToList::defaultViewModelInstance(
    std::size_t /*index*/) const {
    const core::CoreContext* file = nullableContext();
    const auto model = file != nullptr ? file->resolve<ViewModel>(viewModelId()) : nullptr;
    return model ? model->defaultInstance() : nullptr;
}

std::shared_ptr<ViewModelInstance> DataConverterNumberToList::viewModelInstance(std::size_t index) const {
    return index < items_.size() ? items_[index]->viewModelInstance() : nullptr;
}

void DataConverterNumberToList::hostViewModelInstance(std::size_t index,
                                                      std::shared_ptr<MountedVModelInstance> mounted) {
    if (index < items_.size()) mounted_[items_[index].get()] = std::move(mounted);
}

void DataConverterNumberToList::disposeViewModelInstance(std::size_t index) {
    if (index >= items_.size()) return;
    const auto found = mounted_.find(items_[index].get());
    if (found == mounted_.end()) return;
    auto mounted = std::move(found->second);
    mounted_.erase(found);
    if (mounted) mounted->dispose();
}

}  // namespace kavo::model
