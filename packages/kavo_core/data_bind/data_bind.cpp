#include "kavo_core/data_bind/data_bind.hpp"

#include <algorithm>

#include "core/store/core_context.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/component.hpp"
#include "kavo_core/component/solo.hpp"
#include "kavo_core/data_bind/context/context_value.hpp"
#include "kavo_core/data_bind/converters/data_converter.hpp"
#include "kavo_core/definitions/model_tables.hpp"

namespace kavo::model {

namespace {

constexpr core::PropertyKey soloActiveKey = 296;
constexpr core::PropertyKey scriptedTransitionActiveKey = 273;
constexpr core::PropertyKey textRunListSourceKey = 932;

bool deliversNames(DataType type) { return type == DataType::string || type == DataType::enumType; }

void setChildSelectorByName(core::Core& target, bool byName) {
    if (auto* selector = dynamic_cast<DataBindChildSelector*>(&target)) selector->setBindsByName(byName);
}

Artboard* bindOwnerArtboard(core::Core* object) {
    auto* component = dynamic_cast<Component*>(object);
    return component != nullptr ? component->artboard() : nullptr;
}

}  // namespace

DataBind::DataBind() { addBindDirt(DataBindDirt::all); }
DataBind::~DataBind() = default;

std::shared_ptr<DataBind> DataBind::sharedBind() {
    return std::static_pointer_cast<DataBind>(shared_from_this());
}

ModelObject* DataBind::bindTarget() const { return dynamic_cast<ModelObject*>(target()); }

// ---- Converter ----

DataConverter* DataBind::converter() {
    if (dataConverter_ && !converterCopy_) {
        converterCopy_ = dataConverter_->cloneConverter();
        addDirt(DataBindDirt::converter, false);
    }
    return converterCopy_.get();
}

void DataBind::updateConverter() {
    converterCopy_.reset();
    updateTargetStatus();
}

void DataBind::listenToConverter() {
    converterChanges_.cancel();
    dataConverter_.reset();
    if (core::CoreContext* file = nullableContext()) {
        dataConverter_ = file->resolve<DataConverter>(converterId());
    }
    if (dataConverter_) {
        converterChanges_ = dataConverter_->changes().listen([this] { updateConverter(); });
    }
}

// ---- Operations ----

void DataBind::bind(bool resetConverter) {
    contextValue_.reset();
    contextValue_ = ContextValue::make(outputType(), *this);
    if (resetConverter) {
        if (DataConverter* copy = converter()) copy->reset();
    }
    addDirt(DataBindDirt::apply, true);
}

void DataBind::unbind() { contextValue_.reset(); }

void DataBind::update(int64_t dirt) {
    if ((dirt & DataBindDirt::converter) != 0) {
        if (DataConverter* copy = converter()) copy->update();
    }
    if ((dirt & DataBindDirt::apply) != 0 && toTarget() && contextValue_ && target() != nullptr) {
        contextValue_->apply();
    }
}

void DataBind::updateSourceBinding(bool invalidate) {
    if ((bindDirt() & DataBindDirt::converter) != 0) {
        if (DataConverter* copy = converter()) {
            addBindDirt(takeBindDirt() & ~DataBindDirt::converter);
            copy->update();
        }
    }
    if (!toSource() || !contextValue_) return;
    if (invalidate) contextValue_->hasWrittenSource = false;
    contextValue_->applyToSource();
}

bool DataBind::addDirt(int64_t value, bool /*recurse*/) {
    if (suppressDirt_) return false;
    if ((bindDirt() & value) == value) return false;
    addBindDirt(value);
    if (auto* converterTarget = dynamic_cast<DataConverter*>(target())) {
        converterTarget->markConverterDirty();
    } else if (auto* holder = dynamic_cast<DataBindHolder*>(target())) {
        holder->dataBindDirtied();
    } else if (auto* input = dynamic_cast<DataBindScriptInput*>(target())) {
        input->addScriptDirt(bindDirt());
    }
    if ((bindDirt() & DataBindDirt::converter) != 0 && contextValue_) {
        contextValue_->hasWrittenSource = false;
    }
    return true;
}

bool DataBind::isCollapsed() const {
    const auto* component = dynamic_cast<const Component*>(target());
    return component != nullptr && component->isCollapsed();
}

bool DataBind::canSkip() const {
    return isCollapsed() && targetPropertyKey() != layoutDisplayValueKey;
}

void DataBind::resetPlayback() { addDirt(DataBindDirt::all, false); }

// ---- Types ----

DataType DataBind::sourceOutputType() const {
    switch (source_ ? source_->coreType() : 0) {
        case 426: return DataType::color;
        case 432: return DataType::enumType;
        case 433: return DataType::string;
        case 441: return DataType::list;
        case 442: return DataType::number;
        case 444: return DataType::viewModel;
        case 449: return DataType::boolean;
        case 501: return DataType::trigger;
        case 566: return DataType::attributeListIndex;
        case 587: return DataType::assetImage;
        case 599: return DataType::artboard;
        case 1035: return DataType::assetFont;
        case 1044: return DataType::assetBlob;
        default: return DataType::none;
    }
}

DataType DataBind::outputType() {
    if (DataConverter* copy = converter()) {
        const DataType type = copy->outputType();
        if (type != DataType::input && type != DataType::none) return type;
    }
    return sourceOutputType();
}

DataType DataBind::targetDataType() const {
    return target() != nullptr ? dataTypeForProperty(target(), targetPropertyKey()) : DataType::none;
}

DataType DataBind::dataTypeForProperty(const core::Core* object, core::PropertyKey key) {
    const PropertyDefinition* definition = findPropertyDefinition(key);
    if (definition == nullptr) return DataType::none;
    switch (definition->field) {
        case FieldKind::string: return DataType::string;
        case FieldKind::intValue:
        case FieldKind::doubleValue: return DataType::number;
        case FieldKind::color: return DataType::color;
        case FieldKind::boolean: return DataType::boolean;
        case FieldKind::uint:
            switch (key) {
                case 118: case 125: case 136: case 158: case 210: case 218: case 743: case 765:
                case 1049: case 1050:
                    return DataType::number;
                default:
                    return DataType::integer;
            }
        case FieldKind::id: {
            const core::TypeKey type = object != nullptr ? object->coreType() : 0;
            switch (key) {
                case 197: case 846: case 847: return DataType::artboard;
                case 206: case 415: return DataType::assetImage;
                case 279: return DataType::assetFont;
                case 577: return DataType::viewModel;
                case 414: case 800: case 835: case 874: case 932: case 966: return DataType::list;
                case 823: return type == 597 ? DataType::artboard : DataType::assetImage;
                case 822: case 824:
                    return type == 1035 ? DataType::assetFont
                                        : type == 1044 ? DataType::assetBlob : DataType::assetImage;
                default: return DataType::enumType;
            }
        }
        default: return DataType::none;
    }
}

bool DataBind::isChildSelectorKey(const core::Core* object, core::PropertyKey key) {
    if (key == soloActiveKey && dynamic_cast<const Solo*>(object) != nullptr) return true;
    return dynamic_cast<const DataBindChildSelector*>(object) != nullptr;
}

bool DataBind::areCompatibleTypes(DataType a, DataType b, const core::Core* targetObject) {
    if (a == b || a == DataType::any || b == DataType::any) return true;
    if (a == DataType::attributeListIndex && (b == DataType::number || b == DataType::integer)) {
        return true;
    }
    if (a == DataType::trigger && b == DataType::integer) return true;
    if ((a == DataType::number && b == DataType::integer) ||
        (a == DataType::integer && b == DataType::number)) {
        return true;
    }
    const bool selector = dynamic_cast<const Solo*>(targetObject) != nullptr ||
                          dynamic_cast<const DataBindChildSelector*>(targetObject) != nullptr;
    return selector && (a == DataType::number || a == DataType::string);
}

bool DataBind::targetToSourceOnly(core::PropertyKey key) {
    static constexpr core::PropertyKey keys[] = {781, 806, 807, 808, 809, 810, 811, 864, 865};
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

bool DataBind::isValid() { return bindIsValid(); }

bool DataBind::bindIsValid() {
    if (target() == nullptr) return false;
    DataConverter* copy = converter();
    if (copy == nullptr || copy->outputType() == DataType::input) {
        return areCompatible(sourceDataType(), targetDataType());
    }
    if (!copy->isValid()) return false;
    if (isMainToSource()) {
        return copy->accepts(targetDataType()) && copy->outputType() == sourceDataType();
    }
    return copy->accepts(sourceDataType()) && areCompatible(copy->outputType(), targetDataType());
}

void DataBind::announceValidity() { validityNotifier_.notifyListeners(); }

void DataBind::updateTargetStatus() {
    core::Core* object = target();
    if (object == nullptr) return;
    const auto key = targetPropertyKey();
    const bool selector = (key == soloActiveKey && dynamic_cast<Solo*>(object) != nullptr) ||
                          (key == scriptedTransitionActiveKey &&
                           dynamic_cast<DataBindChildSelector*>(object) != nullptr);
    if (selector) {
        bool names = deliversNames(sourceDataType());
        if (DataConverter* copy = converter()) {
            const DataType out = copy->outputType();
            names = deliversNames(out) || out == DataType::any ||
                    (out == DataType::input && deliversNames(sourceDataType()));
        }
        setChildSelectorByName(*object, names);
    } else if (key == textRunListSourceKey) {
        if (auto* text = dynamic_cast<DataBindListSourceTarget*>(object)) text->setListSourceBound(true);
    }
}

// ---- Document life ----

void DataBind::resolveTarget() {
    core::CoreContext* file = nullableContext();
    auto resolved = file != nullptr ? file->resolve(targetId()) : nullptr;
    if (resolved.get() == target()) return;
    if (target() != nullptr && onTargetRemoved_) target()->cancelWhenRemoved(onTargetRemoved_);
    setTarget(resolved);
    if (!resolved) return;
    if (!onTargetRemoved_) {
        // The hook may outlive the bind: it holds it weakly.
        onTargetRemoved_ = core::makeRemovedCallback(
            [weak = std::weak_ptr<core::Core>(weak_from_this())] {
                auto self = weak.lock();
                if (self && self->isValidated()) self->remove();
            });
    }
    resolved->whenRemoved(onTargetRemoved_);
}

void DataBind::onAddedDirty() {
    resolveTarget();
    updateTargetStatus();
}

void DataBind::onAdded() {
    resolveTarget();
    registerWithOwner();
    listenToConverter();
    updateConverter();
}

void DataBind::registerWithOwner() {
    core::Core* object = target();
    if (object == nullptr) return;
    auto self = sharedBind();
    if (auto* input = dynamic_cast<DataBindScriptInput*>(object)) {
        if (Artboard* artboard = bindOwnerArtboard(input->scriptedObject())) artboard->addDataBind(self);
        input->setDataBind(this);
    } else if (Artboard* artboard = bindOwnerArtboard(object)) {
        artboard->addDataBind(self);
    } else if (auto* converterTarget = dynamic_cast<DataConverter*>(object)) {
        converterTarget->addDataBind(self);
    } else if (auto* holder = dynamic_cast<DataBindHolder*>(object)) {
        holder->holdDataBind(self);
    }
}

void DataBind::unregisterFromOwner() {
    core::Core* object = target();
    if (object == nullptr) return;
    const auto key = targetPropertyKey();
    if (auto* converterTarget = dynamic_cast<DataConverter*>(object)) {
        converterTarget->removeDataBind(*this);
    } else if (auto* holder = dynamic_cast<DataBindHolder*>(object)) {
        holder->releaseDataBind(*this);
    } else if (Artboard* artboard = bindOwnerArtboard(object)) {
        artboard->removeDataBind(*this);
    } else if (auto* input = dynamic_cast<DataBindScriptInput*>(object)) {
        if (Artboard* artboard = bindOwnerArtboard(input->scriptedObject())) artboard->removeDataBind(*this);
        input->setDataBind(nullptr);
    } else if (key == textRunListSourceKey) {
        if (auto* text = dynamic_cast<DataBindListSourceTarget*>(object)) text->setListSourceBound(false);
    } else if (key == soloActiveKey || key == scriptedTransitionActiveKey) {
        setChildSelectorByName(*object, false);
    }
}

void DataBind::onRemoved() {
    if (target() != nullptr && onTargetRemoved_) target()->cancelWhenRemoved(onTargetRemoved_);
    unregisterFromOwner();
    if (auto* object = dynamic_cast<ModelObject*>(target())) {
        object->resetBinded(targetPropertyKey());
    }
    setTarget(nullptr);
    converterChanges_.cancel();
    contextValue_.reset();
    DataBindBase::onRemoved();
}

void DataBind::targetIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) {
    resolveTarget();
    announceValidity();
}

void DataBind::converterIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) {
    listenToConverter();
    updateConverter();
    announceValidity();
}

void DataBind::propertyKeyChanged(int64_t /*from*/, int64_t /*to*/) { announceValidity(); }

}  // namespace kavo::model
