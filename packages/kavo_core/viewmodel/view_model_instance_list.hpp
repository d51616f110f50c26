#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/data_bind/data_values/data_type.hpp"
#include "kavo_core/generated/view_model_instance_list_base.hpp"
#include "kavo_core/generated/view_model_instance_list_item_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class ViewModel;
class ViewModelInstance;
class ViewModelInstanceList;

// One entry of a list value, pointing at an instance by id. Several items
// may point at the same instance; the document owns both.
class ViewModelInstanceListItem : public ViewModelInstanceListItemBase, public DocumentHooks {
public:
    virtual std::shared_ptr<ViewModelInstanceList> list() const;
    virtual std::shared_ptr<ViewModelInstance> viewModelInstance() const;
    virtual std::shared_ptr<ViewModel> viewModel() const;
    bool hasValidDefinition() const;

    bool sendsToCoop() const { return sendsToCoop_; }
    void setSendsToCoop(bool sends) { sendsToCoop_ = sends; }

    // A copy in the list value `listId`, added to the document; with
    // `recursive` its instance is copied too.
    std::shared_ptr<ViewModelInstanceListItem> duplicate(const core::Id& listId, bool recursive,
                                                         bool sendsToCoop,
                                                         InstanceCopies& copies);

    bool validate() override;
    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void viewModelIdChanged(const core::Id& from, const core::Id& to) override;

private:
    bool sendsToCoop_ = true;
};

// An item the runtime made at playback: holds its instance, view model and
// list directly and never joins the list's own items.
class ViewModelInstanceListItemRuntime : public ViewModelInstanceListItem {
public:
    ViewModelInstanceListItemRuntime(std::shared_ptr<ViewModelInstance> instance,
                                     std::shared_ptr<ViewModel> viewModel,
                                     std::weak_ptr<ViewModelInstanceList> list);
    std::shared_ptr<ViewModelInstanceList> list() const override { return list_.lock(); }
    std::shared_ptr<ViewModelInstance> viewModelInstance() const override { return instance_; }
    std::shared_ptr<ViewModel> viewModel() const override { return viewModel_; }
    bool validate() override { return true; }

private:
    std::shared_ptr<ViewModelInstance> instance_;
    std::shared_ptr<ViewModel> viewModel_;
    std::weak_ptr<ViewModelInstanceList> list_;
};

using ListItemRef = std::shared_ptr<ViewModelInstanceListItem>;

class ViewModelListItems : public fractional::FractionallyIndexedList<ListItemRef> {
public:
    fractional::FractionalIndex orderOf(const ListItemRef& item) const override { return item->order(); }
    void setOrderOf(ListItemRef& item, const fractional::FractionalIndex& index) override {
        item->setOrder(index);
    }
};

// The items of a list property in one instance: the designed items, kept in
// order, and the items as playback sees them, in the order last given.
class ViewModelInstanceList : public ViewModelInstanceListBase {
public:
    static constexpr DataType dataType = DataType::list;
    static constexpr const char* itemBaseName = "List Item";

    const ViewModelListItems& listItems() const { return listItems_; }
    const std::vector<ListItemRef>& playbackListItems() const { return playbackListItems_; }
    utilities::ChangeNotifier& listItemsNotifier() { return listItemsNotifier_; }

    void addItem(const ListItemRef& item);
    bool removeItem(const ListItemRef& item);
    bool internalRemoveListItem(const ListItemRef& item);
    void updatePlaybackList(std::vector<ListItemRef> items);
    void updateList(std::vector<ListItemRef> items) { updatePlaybackList(std::move(items)); }
    void resetPlayback();
    void setListSourceBound(std::optional<core::Id> value);
    // Adds a new item "List Item <n>" pointing at `instance`, journaled.
    ListItemRef addListItem(const ViewModel& viewModel, const ViewModelInstance& instance);
    void replaceViewModelPropertyInstanceId(const core::Id& oldId, const core::Id& newId);

    using ViewModelInstanceValue::duplicate;
    std::shared_ptr<ViewModelInstanceValue> duplicate(const core::Id& instanceId, bool recursive,
                                                      bool sendsToCoop,
                                                      InstanceCopies& copies) override;
    void onRemoved() override;

private:
    void notifyOwnerPropertiesChanged() const;

    ViewModelListItems listItems_;
    std::vector<ListItemRef> playbackListItems_;
    utilities::ChangeNotifier listItemsNotifier_;
};

// The number after which a new item is named: the greatest trailing number
// among the names holding `base`; a name whose number does not fit counts as
// unnumbered.
int64_t nextListItemNumber(const std::vector<std::string>& names, std::string_view base);

}  // namespace kavo::model
