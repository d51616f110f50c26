#include "kavo_core/data_bind/data_bind_edits.hpp"

#include <cmath>
#include <string>

#include "kavo_core/data_bind/bindable_property.hpp"
#include "kavo_core/data_bind/bindable_property_view_model.hpp"
#include "kavo_core/data_bind/converters/data_converter_group.hpp"
#include "kavo_core/data_bind/converters/data_converter_interpolator.hpp"
#include "kavo_core/data_bind/converters/data_converter_number_to_list.hpp"
#include "kavo_core/data_bind/converters/data_converter_numbers.hpp"
#include "kavo_core/data_bind/converters/data_converter_operations.hpp"
#include "kavo_core/data_bind/converters/data_converter_range_mapper.hpp"
#include "kavo_core/data_bind/converters/data_converter_rounder.hpp"
#include "kavo_core/data_bind/converters/data_converter_text.hpp"
#include "kavo_core/data_bind/converters/formula/data_converter_formula.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/drawing/drawable.hpp"
#include "kavo_core/generated/bindable_property_artboard.hpp"
#include "kavo_core/generated/bindable_property_asset.hpp"
#include "kavo_core/generated/bindable_property_boolean.hpp"
#include "kavo_core/generated/bindable_property_color.hpp"
#include "kavo_core/generated/bindable_property_enum.hpp"
#include "kavo_core/generated/bindable_property_integer.hpp"
#include "kavo_core/generated/bindable_property_list.hpp"
#include "kavo_core/generated/bindable_property_number.hpp"
#include "kavo_core/generated/bindable_property_string.hpp"
#include "kavo_core/generated/bindable_property_trigger.hpp"
#include "kavo_core/shapes/paint/shape_paint.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_property.hpp"
#include "utilities/files/numbered_names.hpp"

namespace kavo::model {

namespace {

constexpr int64_t globalViewModelType = 2;
constexpr int64_t screenBlendMode = 3;
constexpr int64_t additiveBlendMode = 12;

// Binding an additive amount of an object in screen mode starts it from
// nothing in additive mode.
template <class T>
bool prepareAdditive(core::Core& target) {
    auto* object = dynamic_cast<T*>(&target);
    if (object == nullptr) return false;
    if (object->blendModeValue() == screenBlendMode) {
        object->setAdditiveAmount(0);
        object->setBlendModeValue(additiveBlendMode);
    }
    return true;
}

void prepareAdditiveAmount(core::Core& target, core::PropertyKey key) {
    if (key == 450) prepareAdditive<Drawable>(target);
    if (key == 452) prepareAdditive<ShapePaint>(target);
}

void setFlags(DataBind& bind, int64_t flags) {
    if (bind.flags() != flags) bind.setFlags(flags);
}

}  // namespace

std::shared_ptr<DataBind> DataBindEdits::findDataBind(const core::Id& targetId,
                                                      core::PropertyKey propertyKey) const {
    for (const auto& bind : host_.dataBinds()) {
        if (bind->targetId() == targetId && bind->propertyKey() == propertyKey) return bind;
    }
    return nullptr;
}

bool DataBindEdits::sourceRootIsGlobalViewModel(const core::IdList& path) const {
    KavoFile* file = host_.core();
    if (path.empty() || file == nullptr) return false;
    const auto root = file->resolve<ViewModel>(path.front());
    return root && root->viewModelType() == globalViewModelType;
}

bool DataBindEdits::isGlobalSource(const DataBindContext& context) const {
    return sourceRootIsGlobalViewModel(context.sourcePathIds());
}

void DataBindEdits::setSourcePathIds(DataBindContext& context, const core::IdList& path) const {
    const bool wasGlobal = isGlobalSource(context);
    context.setSourcePathIds(path);
    if (sourceRootIsGlobalViewModel(path)) {
        // One recorded change per step, as the inspector shows them.
        setFlags(context, context.flags() & ~(DataBindFlags::toSource | DataBindFlags::twoWay |
                                               DataBindFlags::once | DataBindFlags::sourceToTargetFirst));
        if (DataBind::targetToSourceOnly(static_cast<core::PropertyKey>(context.propertyKey()))) {
            setFlags(context, context.flags() | DataBindFlags::toSource);
        }
        setFlags(context, context.flags() | DataBindFlags::nameBased);
    } else if (wasGlobal) {
        setFlags(context, context.flags() & ~DataBindFlags::nameBased);
    }
}

std::shared_ptr<DataBindContext> DataBindEdits::createDataBindContext(core::PropertyKey propertyKey,
                                                                      const core::Id& targetId,
                                                                      int64_t flags,
                                                                      const core::IdList& sourcePathIds) const {
    KavoFile* file = host_.core();
    if (file == nullptr) return nullptr;
    if (host_.createRelativeDataBinds()) flags |= DataBindFlags::nameBased;
    const auto target = file->resolve(targetId);
    if (!target) return nullptr;
    prepareAdditiveAmount(*target, propertyKey);
    auto bind = std::make_shared<DataBindContext>();
    bind->setSourcePathIds(sourcePathIds);
    bind->setPropertyKey(propertyKey);
    bind->setTargetId(targetId);
    bind->setFlags(sourceRootIsGlobalViewModel(sourcePathIds) ? flags | DataBindFlags::nameBased : flags);
    file->addObject(bind);
    host_.addDataBind(bind);
    if (const auto kind = systemConverterForKey(propertyKey)) {
        if (auto converter = systemConverter(*kind)) bind->setConverterId(converter->id());
    }
    return bind;
}

void DataBindEdits::bindObjects(const std::vector<std::shared_ptr<core::Core>>& objects,
                                core::PropertyKey propertyKey, bool capture,
                                const ViewModelProperty* viewModelProperty, bool targetToSource,
                                bool twoWay) const {
    KavoFile* file = host_.core();
    auto work = [&] {
        const bool computed = DataBind::targetToSourceOnly(propertyKey);
        for (const auto& object : objects) {
            auto bind = std::dynamic_pointer_cast<DataBindContext>(findDataBind(object->id(), propertyKey));
            if (!bind) bind = createDataBindContext(propertyKey, object->id());
            if (!bind) continue;
            const auto model = viewModelProperty != nullptr ? viewModelProperty->viewModel() : nullptr;
            if (model) setSourcePathIds(*bind, {model->id(), viewModelProperty->id()});
            if (targetToSource) setFlags(*bind, DataBindFlags::toSource);
            if (twoWay && !computed) {
                setFlags(*bind, bind->flags() | DataBindFlags::twoWay | DataBindFlags::sourceToTargetFirst);
            }
        }
    };
    if (file != nullptr) {
        if (capture) {
            file->batchSyncAndCapture(work);
        } else {
            file->batchSync(work);
        }
    }
    host_.onBindsChanged();
}

// ---- Converters ----

std::shared_ptr<DataConverter> DataBindEdits::makeDataConverter(DataConverterType type) {
    switch (type) {
        case DataConverterType::rounder: return std::make_shared<DataConverterRounder>();
        case DataConverterType::operation: return std::make_shared<DataConverterOperationValue>();
        case DataConverterType::group: return std::make_shared<DataConverterGroup>();
        case DataConverterType::trigger: return std::make_shared<DataConverterTrigger>();
        case DataConverterType::rangeMapper: return std::make_shared<DataConverterRangeMapper>();
        case DataConverterType::stringPad: return std::make_shared<DataConverterStringPad>();
        case DataConverterType::stringTrim: return std::make_shared<DataConverterStringTrim>();
        case DataConverterType::convertToString: return std::make_shared<DataConverterToString>();
        case DataConverterType::removeZeros: return std::make_shared<DataConverterStringRemoveZeros>();
        case DataConverterType::interpolator:
        case DataConverterType::colorInterpolator: return std::make_shared<DataConverterInterpolator>();
        case DataConverterType::boolNegate: return std::make_shared<DataConverterBooleanNegate>();
        case DataConverterType::formula: return std::make_shared<DataConverterFormula>();
        case DataConverterType::numberToList: return std::make_shared<DataConverterNumberToList>();
        case DataConverterType::listToLength: return std::make_shared<DataConverterListToLength>();
        case DataConverterType::convertToNumber: return std::make_shared<DataConverterToNumber>();
    }
    return nullptr;
}

std::shared_ptr<DataConverter> DataBindEdits::addDataConverter(
    DataConverterType type, std::optional<fractional::FractionalIndex> order) const {
    KavoFile* file = host_.core();
    if (file == nullptr) return nullptr;
    std::shared_ptr<DataConverter> converter;
    file->batchSyncAndCapture([&] {
        converter = makeDataConverter(type);
        std::vector<std::string> names;
        fractional::FractionalIndex smallest = fractional::FractionalIndex::max();
        for (const auto& each : host_.dataConverters()) {
            names.push_back(each->name());
            if (each->order().isValid() && each->order() < smallest) smallest = each->order();
        }
        converter->setName(utilities::getNewComponentName(dataConverterDefaultName(type), names));
        // Before every listed converter unless an order is given.
        const fractional::FractionalIndex at =
            order ? *order : fractional::FractionalIndex::between(smallest, fractional::FractionalIndex::min());
        converter->setOrder(at);
        converter->setDisplayOrder(at);
        file->addObject(converter);
        host_.registerDataConverter(converter);
    });
    host_.onDataConvertersChanged();
    return converter;
}

std::shared_ptr<DataConverter> DataBindEdits::getOrCreateDataConverter(DataConverterType type) const {
    if (type == DataConverterType::trigger) {
        for (const auto& converter : host_.dataConverters()) {
            if (converter->coreType() == DataConverterTrigger::typeKey) return converter;
        }
    }
    return addDataConverter(type);
}

std::shared_ptr<DataConverter> DataBindEdits::systemConverter(SystemDataConverters kind) const {
    KavoFile* file = host_.core();
    if (file == nullptr) return nullptr;
    const double normalizeBy = kind == SystemDataConverters::normalize ? 0.01 : 2.55;
    for (const auto& converter : host_.dataConverters()) {
        switch (kind) {
            case SystemDataConverters::degsToRads:
                if (converter->coreType() == DataConverterSystemDegsToRads::typeKey) return converter;
                break;
            case SystemDataConverters::enumToUint:
                if (converter->coreType() == DataConverterEnumToUint::typeKey) return converter;
                break;
            case SystemDataConverters::normalize:
            case SystemDataConverters::percentToByte: {
                const auto* normalizer = dynamic_cast<const DataConverterSystemNormalizer*>(converter.get());
                if (normalizer != nullptr &&
                    normalizer->operationType() == static_cast<int64_t>(ArithmeticOperation::multiply) &&
                    normalizer->operationValue() == normalizeBy) {
                    return converter;
                }
                break;
            }
        }
    }
    std::shared_ptr<DataConverter> made;
    switch (kind) {
        case SystemDataConverters::degsToRads: {
            auto degrees = std::make_shared<DataConverterSystemDegsToRads>();
            degrees->setName("Degrees to Radians");
            degrees->setOperationType(static_cast<int64_t>(ArithmeticOperation::multiply));
            degrees->setOperationValue(0.017453292519943295);
            made = degrees;
            break;
        }
        case SystemDataConverters::normalize:
        case SystemDataConverters::percentToByte: {
            auto normalizer = std::make_shared<DataConverterSystemNormalizer>();
            normalizer->setName(kind == SystemDataConverters::normalize ? "Normalize" : "Percentage to 0-255");
            normalizer->setOperationType(static_cast<int64_t>(ArithmeticOperation::multiply));
            normalizer->setOperationValue(normalizeBy);
            made = normalizer;
            break;
        }
        case SystemDataConverters::enumToUint: {
            made = std::make_shared<DataConverterEnumToUint>();
            made->setName("System Enum to Uint");
            break;
        }
    }
    file->addObject(made);
    host_.registerDataConverter(made);
    return made;
}

// ---- Bindable properties ----

std::shared_ptr<BindableProperty> DataBindEdits::addBindableProperty(BindablePropertyType type, int64_t flags,
                                                                     const core::IdList& sourcePathIds) const {
    KavoFile* file = host_.core();
    if (file == nullptr) return nullptr;
    std::shared_ptr<BindableProperty> property;
    core::PropertyKey key = 0;
    switch (type) {
        case BindablePropertyType::number: property = std::make_shared<BindablePropertyNumber>(); key = 636; break;
        case BindablePropertyType::string: property = std::make_shared<BindablePropertyString>(); key = 635; break;
        case BindablePropertyType::boolean: property = std::make_shared<BindablePropertyBoolean>(); key = 634; break;
        case BindablePropertyType::enumerator: property = std::make_shared<BindablePropertyEnum>(); key = 637; break;
        case BindablePropertyType::color: {
            auto color = std::make_shared<BindablePropertyColor>();
            color->setPropertyValue(0xFF1D1D1D);
            property = color;
            key = 638;
            break;
        }
        case BindablePropertyType::trigger: property = std::make_shared<BindablePropertyTrigger>(); key = 686; break;
        case BindablePropertyType::integer: property = std::make_shared<BindablePropertyInteger>(); key = 686; break;
        case BindablePropertyType::asset: property = std::make_shared<BindablePropertyAsset>(); key = 823; break;
        case BindablePropertyType::list: property = std::make_shared<BindablePropertyList>(); key = 835; break;
        case BindablePropertyType::artboard: property = std::make_shared<BindablePropertyArtboard>(); key = 823; break;
        case BindablePropertyType::viewModel: property = std::make_shared<BindablePropertyViewModel>(); key = 577; break;
    }
    file->addObject(property);
    if (auto bind = createDataBindContext(key, property->id(), flags, sourcePathIds)) {
        property->setDataBindId(bind->id());
    }
    return property;
}

BindablePropertyType DataBindEdits::bindablePropertyTypeFor(core::TypeKey type) {
    switch (type) {
        case 443: case 581: return BindablePropertyType::string;
        case 448: case 583: return BindablePropertyType::boolean;
        case 440: case 582: return BindablePropertyType::color;
        case 509: case 439: case 511: case 580: return BindablePropertyType::enumerator;
        case 502: case 579: return BindablePropertyType::trigger;
        case 564: case 607: return BindablePropertyType::integer;
        case 585: case 608: case 1034: case 1036: case 1043: case 1045: return BindablePropertyType::asset;
        case 598: case 610: return BindablePropertyType::artboard;
        case 436: case 576: return BindablePropertyType::viewModel;
        default: return BindablePropertyType::number;
    }
}

std::shared_ptr<BindableProperty> DataBindEdits::bindablePropertyFromViewModelProp(
    const ViewModelProperty& viewModelProperty, int64_t flags, const core::IdList& sourcePathIds) const {
    return addBindableProperty(bindablePropertyTypeFor(viewModelProperty.coreType()), flags, sourcePathIds);
}

}  // namespace kavo::model
