#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/store/core.hpp"
#include "kavo_core/generated/data_converter_number_to_list_base.hpp"

namespace kavo::model {

class ViewModel;
class ViewModelInstance;
class ViewModelInstanceListItem;

// A native instance the runtime mirror mounted for one generated item.
class MountedVModelInstance {
public:
    virtual ~MountedVModelInstance() = default;
    virtual void dispose() = 0;
};

// How the runtime mirror reaches the instances of generated items.
class ViewModelInstanceHost {
public:
    virtual ~ViewModelInstanceHost() = default;
    virtual std::shared_ptr<ViewModelInstance> defaultViewModelInstance(std::size_t index) const = 0;
    virtual std::shared_ptr<ViewModelInstance> viewModelInstance(std::size_t index) const = 0;
    virtual void hostViewModelInstance(std::size_t index, std::shared_ptr<MountedVModelInstance> mounted) = 0;
    virtual void disposeViewModelInstance(std::size_t index) = 0;
};

// The document's hook for generated list items: the runtime mirror mounts a
// native instance for item `index` and hands it back to the host.
class ListItemCallback {
public:
    virtual ~ListItemCallback() = default;
    virtual void listItemAdded(ViewModelInstanceHost& host, std::size_t index) = 0;
};

// Turns a number into that many list items, each with its own copy of the
// view model's default instance. The items are play-only document objects.
class DataConverterNumberToList : public DataConverterNumberToListBase, public ViewModelInstanceHost {
public:
    // More items than this are never made: a count from data is not trusted.
    static constexpr std::size_t maxItems = 1024;

    DataConverterNumberToList();
    ~DataConverterNumberToList() override;

    ViewModel* viewModel() const { return viewModel_.get(); }
    void setViewModel(const std::shared_ptr<ViewModel>& viewModel);
    const std::vector<std::shared_ptr<ViewModelInstanceListItem>>& items() const { return items_; }

    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    void reset() override { clearItems(); }
    void clearItems();
    std::shared_ptr<ViewModelInstanceListItem> instanceListItem(const ViewModel& viewModel);

    std::shared_ptr<ViewModelInstance> defaultViewModelInstance(std::size_t index) const override;
    std::shared_ptr<ViewModelInstance> viewModelInstance(std::size_t index) const override;
    void hostViewModelInstance(std::size_t index, std::shared_ptr<MountedVModelInstance> mounted) override;
    void disposeViewModelInstance(std::size_t index) override;

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void viewModelIdChanged(const core::Id& from, const core::Id& to) override;

private:
    // Disposes the mounted instances of the items from `count` on and takes
    // the dropped items and their instances out of the document.
    void dropItemsFrom(std::size_t count);

    std::shared_ptr<ViewModel> viewModel_;
    core::RemovedCallbackRef onViewModelRemoved_;
    std::vector<std::shared_ptr<ViewModelInstanceListItem>> items_;
    std::unordered_map<const ViewModelInstanceListItem*, std::shared_ptr<MountedVModelInstance>> mounted_;
};

}  // namespace kavo::model
