#include "kavo_core/data_bind/converters/data_converter_group.hpp"

#include <algorithm>

#include "core/store/core_context.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

// ---- Item ----

DataConverterGroupItem::DataConverterGroupItem() = default;
DataConverterGroupItem::~DataConverterGroupItem() = default;

std::shared_ptr<DataConverterGroup> DataConverterGroupItem::parent() const {
    if (auto group = group_.lock()) return group;
    const core::CoreContext* file = nullableContext();
    return file != nullptr ? file->resolve<DataConverterGroup>(groupId()) : nullptr;
}

bool DataConverterGroupItem::formsCycle() const {
    const auto group = parent();
    const auto converter = converter_.lock();
    if (!converter || !group) return false;
    if (converter == group) return true;
    const auto* named = dynamic_cast<const DataConverterGroup*>(converter.get());
    return named != nullptr && named->reaches(*group);
}

void DataConverterGroupItem::updateConverter() {
    if (formsCycle()) {
        // Announcing only the step into the cycle keeps a cycle of groups
        // from notifying without end.
        if (inCycle_) return;
        inCycle_ = true;
        copy_.reset();
        utilities::Logger::get("DataConverterGroup")
            .warning("Group item " + id().toString() + " names a group that holds it: it runs nothing");
    } else {
        inCycle_ = false;
        const auto converter = converter_.lock();
        copy_ = converter ? converter->cloneConverter() : nullptr;
    }
    changes_.notifyListeners();
}

void DataConverterGroupItem::follow(std::shared_ptr<DataConverter> converter) {
    converterChanges_.cancel();
    converterValidity_.cancel();
    if (auto previous = converter_.lock(); previous && onConverterRemoved_) {
        previous->cancelWhenRemoved(onConverterRemoved_);
    }
    converter_ = converter;
    if (!converter) return;
    converterChanges_ = converter->changes().listen([this] { updateConverter(); });
    converterValidity_ = converter->validity().listen([this] { changes_.notifyListeners(); });
    if (!onConverterRemoved_) {
        // The hook may outlive the item: it holds it weakly.
        onConverterRemoved_ = core::makeRemovedCallback(
            [weak = std::weak_ptr<core::Core>(weak_from_this())] {
                auto self = std::static_pointer_cast<DataConverterGroupItem>(weak.lock());
                if (!self) return;
                self->follow(nullptr);
                self->updateConverter();
            });
    }
    converter->whenRemoved(onConverterRemoved_);
}

std::shared_ptr<DataConverterGroupItem> DataConverterGroupItem::detachedCopy() const {
    auto copy = clone<DataConverterGroupItem>();
    if (!copy) return nullptr;
    copy->setContext(nullableContext());
    copy->converter_ = converter_;
    // Only a step that runs here runs in the copy: a cyclic one stays empty.
    const auto converter = converter_.lock();
    if (copy_ && converter) copy->copy_ = converter->cloneConverter();
    return copy;
}

void DataConverterGroupItem::onAddedDirty() {
    if (auto group = parent()) {
        group_ = group;
        group->addItem(std::static_pointer_cast<DataConverterGroupItem>(shared_from_this()));
    }
}

void DataConverterGroupItem::onAdded() {
    const core::CoreContext* file = nullableContext();
    follow(file != nullptr ? file->resolve<DataConverter>(converterId()) : nullptr);
    updateConverter();
}

void DataConverterGroupItem::converterIdChanged(const core::Id& /*from*/, const core::Id& to) {
    const core::CoreContext* file = nullableContext();
    follow(file != nullptr ? file->resolve<DataConverter>(to) : nullptr);
    updateConverter();
}

void DataConverterGroupItem::onRemoved() {
    follow(nullptr);
    auto held = std::static_pointer_cast<DataConverterGroupItem>(shared_from_this());
    if (const core::CoreContext* file = nullableContext()) {
        if (auto group = file->resolve<DataConverterGroup>(groupId())) group->removeItem(held);
    }
    group_.reset();
    DataConverterGroupItemBase::onRemoved();
}

// ---- Group ----

DataConverterGroup::DataConverterGroup() = default;
DataConverterGroup::~DataConverterGroup() = default;

void DataConverterGroup::itemChanged() {
    setValidity(isValid());
    changes().notifyListeners();
}

void DataConverterGroup::addItem(const GroupItemRef& item) {
    if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
    items_.add(item);
    itemChanges_[item.get()] = item->changes().listen([this] { itemChanged(); });
    items_.sortFractional();
    itemsNotifier_.notifyListeners();
    setValidity(isValid());
}

void DataConverterGroup::removeItem(const GroupItemRef& item) {
    if (!items_.remove(item)) return;
    itemChanges_.erase(item.get());
    itemsNotifier_.notifyListeners();
    setValidity(isValid());
    changes().notifyListeners();
}

bool DataConverterGroup::reaches(const DataConverter& converter) const {
    std::unordered_set<const DataConverter*> visited;
    return reaches(converter, visited);
}

bool DataConverterGroup::reaches(const DataConverter& converter,
                                 std::unordered_set<const DataConverter*>& visited) const {
    if (!visited.insert(this).second) return false;
    for (const auto& item : items_) {
        const DataConverter* named = item->converter();
        if (named == &converter) return true;
        const auto* nested = dynamic_cast<const DataConverterGroup*>(named);
        if (nested != nullptr && nested->reaches(converter, visited)) return true;
    }
    return false;
}

std::vector<GroupItemRef> DataConverterGroup::exportedItems() const {
    std::vector<GroupItemRef> exported;
    for (const auto& item : items_) {
        if (item->converterCopy() != nullptr) exported.push_back(item);
    }
    return exported;
}

std::shared_ptr<DataValue> DataConverterGroup::convert(const std::shared_ptr<DataValue>& value,
                                                       DataBind* dataBind) {
    auto current = value;
    for (const auto& item : items_) {
        if (DataConverter* copy = item->converterCopy()) {
            if (auto next = copy->convert(current, dataBind)) current = std::move(next);
        }
    }
    return current;
}

std::shared_ptr<DataValue> DataConverterGroup::reverseConvert(const std::shared_ptr<DataValue>& value,
                                                              DataBind* dataBind) {
    auto current = value;
    for (std::size_t i = items_.length(); i-- > 0;) {
        if (DataConverter* copy = items_[i]->converterCopy()) {
            if (auto next = copy->reverseConvert(current, dataBind)) current = std::move(next);
        }
    }
    return current;
}

bool DataConverterGroup::advance(double elapsedSeconds) {
    bool changing = false;
    for (const auto& item : items_) {
        if (DataConverter* copy = item->converterCopy()) changing = copy->advance(elapsedSeconds) || changing;
    }
    return changing;
}

void DataConverterGroup::reset() {
    for (const auto& item : items_) {
        if (DataConverter* copy = item->converterCopy()) copy->reset();
    }
}

void DataConverterGroup::update() {
    for (const auto& item : items_) {
        if (DataConverter* copy = item->converterCopy()) copy->update();
    }
}

void DataConverterGroup::bindFromContext(DataContext* dataContext, DataBind* dataBind) {
    for (const auto& item : items_) {
        if (DataConverter* copy = item->converterCopy()) copy->bindFromContext(dataContext, dataBind);
    }
}

bool DataConverterGroup::isValid() {
    if (items_.empty()) return true;
    DataType current = DataType::none;
    bool first = true;
    for (const auto& item : items_) {
        DataConverter* copy = item->converterCopy();
        if (copy == nullptr || !copy->isValid()) return false;
        if (!first && current != DataType::input && !copy->accepts(current)) return false;
        const DataType out = copy->outputType();
        if (first || out != DataType::input) current = out;
        first = false;
    }
    return true;
}

DataType DataConverterGroup::outputType() const {
    if (items_.empty() || items_[items_.length() - 1]->converterCopy() == nullptr) return DataType::none;
    for (std::size_t i = items_.length(); i-- > 0;) {
        const DataConverter* copy = items_[i]->converterCopy();
        if (copy != nullptr && copy->outputType() != DataType::input) return copy->outputType();
    }
    return DataType::none;
}

std::vector<DataType> DataConverterGroup::inputTypes() const {
    const DataConverter* first = items_.empty() ? nullptr : items_[0]->converterCopy();
    return first != nullptr ? first->inputTypes() : std::vector<DataType>{outputType()};
}

bool DataConverterGroup::accepts(DataType type) const {
    const DataConverter* first = items_.empty() ? nullptr : items_[0]->converterCopy();
    return first != nullptr && first->accepts(type);
}

void DataConverterGroup::onRemoved() {
    const auto items = items_.values();
    for (const auto& item : items) {
        if (item->nullableContext() != nullptr && item->isValidated()) item->remove();
    }
    DataConverterGroupBase::onRemoved();
}

void DataConverterGroup::cloneParts(DataConverter& copy) const {
    auto& group = static_cast<DataConverterGroup&>(copy);
    for (const auto& item : items_) {
        if (auto itemCopy = item->detachedCopy()) {
            itemCopy->group_ = std::static_pointer_cast<DataConverterGroup>(group.shared_from_this());
            group.addItem(itemCopy);
        }
    }
}

}  // namespace kavo::model
