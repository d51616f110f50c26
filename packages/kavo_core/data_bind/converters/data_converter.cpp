#include "kavo_core/data_bind/converters/data_converter.hpp"

#include <algorithm>

#include "core/store/core_context.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"

namespace kavo::model {

DataConverter::DataConverter() = default;
DataConverter::~DataConverter() = default;

std::shared_ptr<DataValue> DataConverter::convert(const std::shared_ptr<DataValue>& value,
                                                  DataBind* /*dataBind*/) {
    return value;
}

std::shared_ptr<DataValue> DataConverter::reverseConvert(const std::shared_ptr<DataValue>& value,
                                                         DataBind* /*dataBind*/) {
    return value;
}

void DataConverter::update() {
    // A bind's update may change the list: walk a snapshot.
    const auto binds = dataBinds_;
    for (const auto& bind : binds) {
        if (const int64_t dirt = bind->takeBindDirt(); dirt != 0) bind->update(dirt);
    }
}

void DataConverter::bindFromContext(DataContext* dataContext, DataBind* dataBind) {
    currentBind_ = dataBind != nullptr
                       ? std::dynamic_pointer_cast<DataBind>(dataBind->shared_from_this())
                       : std::shared_ptr<DataBind>();
    if (dataContext == nullptr) return;
    const auto binds = dataBinds_;
    for (const auto& bind : binds) {
        if (auto* context = dynamic_cast<DataBindContext*>(bind.get())) {
            context->bindFromContext(*dataContext);
        }
    }
}

DataType DataConverter::outputType() const {
    switch (coreType()) {
        case 489: case 500: case 514: case 515: case 516: case 517: case 519: case 536:
        case 591: case 617:
            return DataType::number;
        case 535:
            return DataType::boolean;
        case 526:
            return DataType::integer;
        case 504:
            return DataType::trigger;
        case 490: case 530: case 531: case 532:
            return DataType::string;
        case 568:
            return DataType::list;
        case 534:
            return DataType::input;
        default:
            return DataType::none;
    }
}

std::vector<DataType> DataConverter::inputTypes() const {
    switch (coreType()) {
        case 500: case 514: case 515: case 516: case 517:
            return {DataType::number, DataType::attributeListIndex};
        case 617:
            return {DataType::number, DataType::enumType, DataType::string, DataType::color,
                    DataType::boolean, DataType::attributeListIndex};
        case 591:
            return {DataType::list};
        case 526:
            return {DataType::enumType};
        case 490:
            return {DataType::string, DataType::number, DataType::enumType, DataType::color,
                    DataType::trigger, DataType::boolean, DataType::attributeListIndex};
        case 568:
            return {DataType::number, DataType::list};
        case 534:
            return {DataType::number, DataType::color};
        default:
            return {outputType()};
    }
}

bool DataConverter::accepts(DataType type) const {
    const auto types = inputTypes();
    return std::find(types.begin(), types.end(), type) != types.end() ||
           std::find(types.begin(), types.end(), DataType::any) != types.end();
}

void DataConverter::markConverterDirty() {
    if (auto bind = currentBind_.lock()) {
        bind->addDirt(DataBindDirt::converter | DataBindDirt::apply, false);
    }
}

void DataConverter::addDataBind(const std::shared_ptr<DataBind>& bind) {
    if (!bind || std::find(dataBinds_.begin(), dataBinds_.end(), bind) != dataBinds_.end()) return;
    dataBinds_.push_back(bind);
    bindChanges_.push_back(bind->changeNotifier().listen([this] { changes_.notifyListeners(); }));
    changes_.notifyListeners();
}

void DataConverter::removeDataBind(const DataBind& bind) {
    const auto found = std::find_if(dataBinds_.begin(), dataBinds_.end(),
                                    [&](const auto& each) { return each.get() == &bind; });
    if (found == dataBinds_.end()) return;
    const auto index = static_cast<std::size_t>(found - dataBinds_.begin());
    dataBinds_.erase(found);
    bindChanges_.erase(bindChanges_.begin() + static_cast<std::ptrdiff_t>(index));
    changes_.notifyListeners();
}

std::shared_ptr<DataConverter> DataConverter::cloneConverter() const {
    auto copy = clone<DataConverter>();
    if (!copy) return nullptr;
    copy->setContext(nullableContext());
    for (const auto& bind : dataBinds_) {
        auto bindCopy = bind->clone<DataBind>();
        if (!bindCopy) continue;
        bindCopy->setContext(bind->nullableContext());
        bindCopy->setTarget(copy);
        copy->addDataBind(bindCopy);
    }
    cloneParts(*copy);
    return copy;
}

void DataConverter::orderChanged(const fractional::FractionalIndex& /*from*/,
                                 const fractional::FractionalIndex& /*to*/) {
    validity_.setValue(isValid());
    changes_.notifyListeners();
}

}  // namespace kavo::model
