#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/generated/data_converter_group_base.hpp"
#include "kavo_core/generated/data_converter_group_item_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class DataConverterGroup;

// One step of a group: runs a private copy of the converter it names, made
// again whenever that converter changes.
class DataConverterGroupItem : public DataConverterGroupItemBase, public DocumentHooks {
public:
    DataConverterGroupItem();
    ~DataConverterGroupItem() override;

    std::shared_ptr<DataConverterGroup> parent() const;
    DataConverter* converter() const { return converter_.lock().get(); }
    DataConverter* converterCopy() const { return copy_.get(); }
    utilities::ChangeNotifier& changes() { return changes_; }

    void updateConverter();
    // A copy of the item for a copy of its group, with its own converter copy.
    std::shared_ptr<DataConverterGroupItem> detachedCopy() const;

    void onAddedDirty() override;
    void onAdded() override;
    void onRemoved() override;

protected:
    void converterIdChanged(const core::Id& from, const core::Id& to) override;

private:
    friend class DataConverterGroup;
    void follow(std::shared_ptr<DataConverter> converter);
    // Naming its own group, or a group that holds it, would copy and notify
    // without end: such an item runs nothing.
    bool formsCycle() const;

    // The document holds the converter; a group naming itself must not keep
    // itself alive.
    std::weak_ptr<DataConverter> converter_;
    std::shared_ptr<DataConverter> copy_;
    core::RemovedCallbackRef onConverterRemoved_;
    bool inCycle_ = false;
    std::weak_ptr<DataConverterGroup> group_;
    utilities::Subscription converterChanges_;
    utilities::Subscription converterValidity_;
    utilities::ChangeNotifier changes_;
};

using GroupItemRef = std::shared_ptr<DataConverterGroupItem>;

class DataConverterItems : public fractional::FractionallyIndexedList<GroupItemRef> {
public:
    fractional::FractionalIndex orderOf(const GroupItemRef& item) const override { return item->order(); }
    void setOrderOf(GroupItemRef& item, const fractional::FractionalIndex& index) override {
        item->setOrder(index);
    }
};

// Chains its items' converters, first to last (last to first in reverse).
class DataConverterGroup : public DataConverterGroupBase {
public:
    DataConverterGroup();
    ~DataConverterGroup() override;

    const DataConverterItems& items() const { return items_; }
    utilities::ChangeNotifier& itemsNotifier() { return itemsNotifier_; }
    void addItem(const GroupItemRef& item);
    void removeItem(const GroupItemRef& item);
    // Whether `converter` is named by an item here or in a group nested below.
    bool reaches(const DataConverter& converter) const;
    // The items a runtime file carries: those running a copy.
    std::vector<GroupItemRef> exportedItems() const;

    std::shared_ptr<DataValue> convert(const std::shared_ptr<DataValue>& value,
                                       DataBind* dataBind) override;
    std::shared_ptr<DataValue> reverseConvert(const std::shared_ptr<DataValue>& value,
                                              DataBind* dataBind) override;
    bool advance(double elapsedSeconds) override;
    void reset() override;
    void update() override;
    void bindFromContext(DataContext* dataContext, DataBind* dataBind) override;
    DataType outputType() const override;
    std::vector<DataType> inputTypes() const override;
    bool accepts(DataType type) const override;
    bool isValid() override;
    void onRemoved() override;

protected:
    void cloneParts(DataConverter& copy) const override;

private:
    bool reaches(const DataConverter& converter,
                 std::unordered_set<const DataConverter*>& visited) const;
    void itemChanged();

    DataConverterItems items_;
    std::unordered_map<const DataConverterGroupItem*, utilities::Subscription> itemChanges_;
    utilities::ChangeNotifier itemsNotifier_;
};

}  // namespace kavo::model
