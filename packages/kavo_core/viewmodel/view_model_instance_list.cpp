#include "kavo_core/viewmodel/view_model_instance_list.hpp"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <charconv>

#include "core/store/core_context.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"

namespace kavo::model {

// ---- Items ----

std::shared_ptr<ViewModelInstanceList> ViewModelInstanceListItem::list() const {
    return context().resolve<ViewModelInstanceList>(instanceListId());
}

std::shared_ptr<ViewModelInstance> ViewModelInstanceListItem::viewModelInstance() const {
    return context().resolve<ViewModelInstance>(viewModelInstanceId());
}

std::shared_ptr<ViewModel> ViewModelInstanceListItem::viewModel() const {
    return context().resolve<ViewModel>(viewModelId());
}

bool ViewModelInstanceListItem::hasValidDefinition() const {
    return viewModel() != nullptr && viewModelInstance() != nullptr;
}

// A play-only item generated from a number belongs to no list.
bool ViewModelInstanceListItem::validate() { return list() != nullptr || !sendsToCoop(); }

void ViewModelInstanceListItem::onAddedDirty() {
    // Always by id: a runtime item's list reference is not a membership.
    if (auto owner = context().resolve<ViewModelInstanceList>(instanceListId()))
        owner->addItem(std::static_pointer_cast<ViewModelInstanceListItem>(shared_from_this()));
}

void ViewModelInstanceListItem::onRemoved() {
    if (auto owner = list())
        owner->internalRemoveListItem(std::static_pointer_cast<ViewModelInstanceListItem>(shared_from_this()));
    ViewModelInstanceListItemBase::onRemoved();
}

void ViewModelInstanceListItem::viewModelIdChanged(const core::Id&, const core::Id&) {
    if (auto owner = list())
        if (auto instance = owner->instance()) instance->propertiesChanged().notifyListeners();
}

std::shared_ptr<ViewModelInstanceListItem> ViewModelInstanceListItem::duplicate(
    const core::Id& listId, bool recursive, bool sendsToCoop, InstanceCopies& copies) {
    auto copy = std::dynamic_pointer_cast<ViewModelInstanceListItem>(context().makeCoreInstance(typeKey));
    copy->copy(*this);
    copy->setSendsToCoop(sendsToCoop);
    copy->setInstanceListId(listId);
    context().addObject(copy);
    auto target = recursive ? viewModelInstance() : nullptr;
    if (target == nullptr) return copy;
    auto targetCopy = target->duplicate(std::nullopt, recursive, sendsToCoop, copies);
    copy->setViewModelInstanceId(targetCopy->id());
    return copy;
}

ViewModelInstanceListItemRuntime::ViewModelInstanceListItemRuntime(
    std::shared_ptr<ViewModelInstance> instance, std::shared_ptr<ViewModel> viewModel,
    std::weak_ptr<ViewModelInstanceList> list)
    : instance_(std::move(instance)), viewModel_(std::move(viewModel)), list_(std::move(list)) {}

// ---- List value ----

void ViewModelInstanceList::notifyOwnerPropertiesChanged() const {
    if (auto owner = instance()) owner->propertiesChanged().notifyListeners();
}

void ViewModelInstanceList::addItem(const ListItemRef& item) {
    if (std::find(listItems_.begin(), listItems_.end(), item) == listItems_.end()) listItems_.add(item);
    notifyOwnerPropertiesChanged();
    listItems_.sortFractional();
    listItemsNotifier_.notifyListeners();
}

bool ViewModelInstanceList::removeItem(const ListItemRef& item) { return listItems_.remove(item); }

bool ViewModelInstanceList::internalRemoveListItem(const ListItemRef& item) {
    if (!removeItem(item)) return false;
    notifyOwnerPropertiesChanged();
    listItemsNotifier_.notifyListeners();
    return true;
}

void ViewModelInstanceList::updatePlaybackList(std::vector<ListItemRef> items) {
    playbackListItems_ = std::move(items);
    addDirt(bindingsDirt);
    if (changeCallback) changeCallback();
    listItemsNotifier_.notifyListeners();
}

void ViewModelInstanceList::resetPlayback() { playbackListItems_ = listItems_.values(); }

void ViewModelInstanceList::setListSourceBound(std::optional<core::Id> value) {
    if (!value.has_value()) updatePlaybackList(listItems_.values());
    listSourceBind(value);
}

int64_t nextListItemNumber(const std::vector<std::string>& names, std::string_view base) {
    static const QRegularExpression lastNumber(QStringLiteral("(\\d+)(?!.*\\d)"));
    int64_t greatest = 0;
    for (const auto& name : names) {
        if (name.find(base) == std::string::npos) continue;
        const auto match = lastNumber.match(QString::fromStdString(name));
        if (!match.hasMatch()) continue;
        const std::string digits = match.captured(1).toStdString();
        int64_t number = 0;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // A number too large to hold counts as no number.
        if (parsed.ec != std::errc()) continue;
        greatest = std::max(greatest, number);
    }
    return greatest == INT64_MAX ? greatest : greatest + 1;
}

ListItemRef ViewModelInstanceList::addListItem(const ViewModel& viewModel,
                                               const ViewModelInstance& instance) {
    std::vector<std::string> names;
    for (const auto& item : listItems_) names.push_back(item->name());
    const int64_t number = nextListItemNumber(names, itemBaseName);
    auto item = std::dynamic_pointer_cast<ViewModelInstanceListItem>(
        context().makeCoreInstance(ViewModelInstanceListItem::typeKey));
    item->setName(std::string(itemBaseName) + " " + std::to_string(number));
    item->setSendsToCoop(true);
    item->setViewModelId(viewModel.id());
    context().batchSyncAndCapture([&] {
        item->setViewModelInstanceId(instance.id());
        item->setOrder(listItems_.nextFractionalIndex());
        item->setInstanceListId(id());
        context().addObject(item);
    });
    return item;
}

void ViewModelInstanceList::replaceViewModelPropertyInstanceId(const core::Id& oldId,
                                                               const core::Id& newId) {
    const auto items = listItems_.values();
    for (const auto& item : items)
        if (item->viewModelInstanceId() == oldId) item->setViewModelInstanceId(newId);
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstanceList::duplicate(
    const core::Id& instanceId, bool recursive, bool sendsToCoop, InstanceCopies& copies) {
    auto copy = std::static_pointer_cast<ViewModelInstanceList>(
        ViewModelInstanceValue::duplicate(instanceId, recursive, sendsToCoop, copies));
    const auto& items = listItems_.values();
    const auto size = items.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (items.size() != size) throw fractional::ConcurrentModificationError();
        copy->addItem(items[i]->duplicate(copy->id(), recursive, sendsToCoop, copies));
    }
    return copy;
}

void ViewModelInstanceList::onRemoved() {
    ViewModelInstanceValue::onRemoved();
    const auto items = listItems_.values();
    for (const auto& item : items)
        if (context().isHolding(*item)) item->remove();
}

}  // namespace kavo::model
