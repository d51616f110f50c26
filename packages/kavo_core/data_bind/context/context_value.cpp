#include "kavo_core/data_bind/context/context_value.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kavo_core/component/solo.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/data_bind/bindable_property_view_model.hpp"
#include "kavo_core/data_bind/converters/data_converter.hpp"
#include "kavo_core/data_bind/data_bind.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/viewmodel/data_enum.hpp"
#include "kavo_core/viewmodel/data_enum_value.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
#include "kavo_core/viewmodel/view_model_instance_list.hpp"
#include "kavo_core/viewmodel/view_model_instance_view_model.hpp"
#include "kavo_core/viewmodel/view_model_property_enum_custom.hpp"

namespace kavo::model {

namespace {

using Ctx = KavoCoreContext;

constexpr core::PropertyKey soloActiveComponentKey = 296;
constexpr core::PropertyKey nestedViewModelValueKey = 577;

std::optional<FieldKind> contextFieldOf(core::PropertyKey key) {
    const PropertyDefinition* definition = findPropertyDefinition(key);
    if (definition == nullptr) return std::nullopt;
    return definition->field;
}

template <class T>
const T* asDataValue(const DataValue* value) {
    return dynamic_cast<const T*>(value);
}

// The instance a nested value or a bindable view-model property stands for.
std::shared_ptr<ViewModelInstance> contextNestedInstance(const core::Core* object) {
    if (const auto* nested = dynamic_cast<const ViewModelInstanceViewModel*>(object)) {
        if (auto playback = nested->playbackInstance()) return playback;
        return nested->referencedInstance();
    }
    if (const auto* bindable = dynamic_cast<const BindablePropertyViewModel*>(object)) {
        if (auto current = bindable->currentInstance()) return current;
        return bindable->referencedInstance();
    }
    return nullptr;
}

void selectChildByIndex(core::Core& target, int64_t index) {
    const int clamped = static_cast<int>(std::clamp<int64_t>(index, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
    if (auto* solo = dynamic_cast<Solo*>(&target)) solo->updateBindByIndex(clamped);
    else if (auto* selector = dynamic_cast<DataBindChildSelector*>(&target)) {
        selector->updateBindByIndex(clamped);
    }
}

void selectChildByName(core::Core& target, const std::string& name) {
    if (auto* solo = dynamic_cast<Solo*>(&target)) solo->updateBindByName(name);
    else if (auto* selector = dynamic_cast<DataBindChildSelector*>(&target)) {
        selector->updateBindByName(name);
    }
}

std::optional<int64_t> integerKindValue(const DataValue* value) {
    if (const auto* integer = asDataValue<DataValueInteger>(value)) return integer->value;
    return std::nullopt;
}

}  // namespace

// ---- Construction ----

std::unique_ptr<ContextValue> ContextValue::make(DataType outputType, DataBind& bind) {
    if (outputType == DataType::none || outputType == DataType::input) return nullptr;
    if (!bind.source()) return nullptr;
    return std::make_unique<ContextValue>(outputType, bind);
}

ContextValue::ContextValue(DataType type, DataBind& bind) : type_(type), bind_(bind) {
    targetValue_.initialize(bind);
    const auto& source = bind.source();
    switch (source ? source->coreType() : 0) {
        case 442: dataValue_ = std::make_shared<DataValueNumber>(); break;
        case 444: dataValue_ = std::make_shared<DataValueViewModel>(); break;
        case 449: dataValue_ = std::make_shared<DataValueBoolean>(); break;
        case 433: dataValue_ = std::make_shared<DataValueString>(); break;
        case 441: dataValue_ = std::make_shared<DataValueList>(); break;
        case 432: {
            std::shared_ptr<DataEnum> dataEnum;
            if (auto property = std::dynamic_pointer_cast<ViewModelPropertyEnumCustom>(
                    source->viewModelProperty())) {
                dataEnum = property->dataEnum();
            }
            dataValue_ = std::make_shared<DataValueEnum>(core::Id(), dataEnum);
            break;
        }
        case 426: dataValue_ = std::make_shared<DataValueColor>(); break;
        case 501: dataValue_ = std::make_shared<DataValueTrigger>(); break;
        case 566: dataValue_ = std::make_shared<DataValueSymbolListIndex>(); break;
        case 587: case 1035: case 1044: dataValue_ = std::make_shared<DataValueAsset>(); break;
        case 599: dataValue_ = std::make_shared<DataValueArtboard>(); break;
        default: dataValue_ = std::make_shared<DataValue>(); break;
    }
}

ContextValue::~ContextValue() = default;

// ---- Shared machinery ----

std::optional<int64_t> ContextValue::toInteger(double value, bool isUnsigned, bool truncate) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = truncate ? std::trunc(value) : std::round(value);
    if (isUnsigned) {
        // 2^63 is the first double past the range; casting it or more is undefined.
        if (whole >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
        return whole < 0 ? 0 : static_cast<int64_t>(whole);
    }
    // Int properties hold 32 bits.
    return static_cast<int64_t>(std::clamp(whole, static_cast<double>(INT32_MIN),
                                           static_cast<double>(INT32_MAX)));
}

bool ContextValue::mainDirection(bool toSource) const {
    return toSource == bind_.isMainToSource();
}

std::shared_ptr<DataValue> ContextValue::calculateValue(const std::shared_ptr<DataValue>& value,
                                                        bool isMainDirection, DataType type) {
    std::shared_ptr<DataValue> result = value;
    if (DataConverter* converter = bind_.converter()) {
        result = isMainDirection ? converter->convert(value, &bind_)
                                 : converter->reverseConvert(value, &bind_);
    }
    if (validateType(result.get(), type)) return result;
    return dataValueFactory(type);
}

bool ContextValue::validateType(const DataValue* value, DataType type) {
    if (type == DataType::any) return true;
    if (value == nullptr) return false;
    switch (type) {
        case DataType::number: return asDataValue<DataValueNumber>(value) != nullptr;
        case DataType::string: return asDataValue<DataValueString>(value) != nullptr;
        case DataType::boolean: return asDataValue<DataValueBoolean>(value) != nullptr;
        case DataType::color: return asDataValue<DataValueColor>(value) != nullptr;
        case DataType::list: return asDataValue<DataValueList>(value) != nullptr;
        case DataType::viewModel: return asDataValue<DataValueViewModel>(value) != nullptr;
        case DataType::attributeListIndex:
            return asDataValue<DataValueSymbolListIndex>(value) != nullptr;
        case DataType::trigger:
        case DataType::integer: return asDataValue<DataValueInteger>(value) != nullptr;
        case DataType::enumType:
        case DataType::assetImage:
        case DataType::assetFont:
        case DataType::assetBlob:
        case DataType::artboard: return asDataValue<DataValueId>(value) != nullptr;
        default: return false;
    }
}

std::shared_ptr<DataValue> ContextValue::dataValueFactory(DataType type) {
    switch (type) {
        case DataType::number: return std::make_shared<DataValueNumber>();
        case DataType::string: return std::make_shared<DataValueString>();
        case DataType::boolean: return std::make_shared<DataValueBoolean>();
        case DataType::color: return std::make_shared<DataValueColor>();
        case DataType::enumType: return std::make_shared<DataValueEnum>();
        case DataType::trigger: return std::make_shared<DataValueTrigger>();
        case DataType::integer: return std::make_shared<DataValueInteger>();
        case DataType::attributeListIndex: return std::make_shared<DataValueSymbolListIndex>();
        case DataType::assetImage:
        case DataType::assetFont:
        case DataType::assetBlob: return std::make_shared<DataValueAsset>();
        case DataType::artboard: return std::make_shared<DataValueArtboard>();
        case DataType::viewModel: return std::make_shared<DataValueViewModel>();
        default: return std::make_shared<DataValue>();
    }
}

void ContextValue::syncSourceValue() {
    ViewModelInstanceValue* source = bind_.source().get();
    if (source == nullptr) return;
    DataValue* value = dataValue_.get();
    if (auto* number = dynamic_cast<ViewModelInstanceNumber*>(source)) {
        if (auto* into = dynamic_cast<DataValueNumber*>(value)) into->value = number->playbackValue();
    } else if (auto* string = dynamic_cast<ViewModelInstanceString*>(source)) {
        if (auto* into = dynamic_cast<DataValueString*>(value)) into->value = string->playbackValue();
    } else if (auto* boolean = dynamic_cast<ViewModelInstanceBoolean*>(source)) {
        if (auto* into = dynamic_cast<DataValueBoolean*>(value)) into->value = boolean->playbackValue();
    } else if (auto* color = dynamic_cast<ViewModelInstanceColor*>(source)) {
        if (auto* into = dynamic_cast<DataValueColor*>(value)) {
            into->value = static_cast<uint32_t>(color->playbackValue());
        }
    } else if (auto* enumValue = dynamic_cast<ViewModelInstanceEnum*>(source)) {
        if (auto* into = dynamic_cast<DataValueId*>(value)) into->value = enumValue->playbackValue();
    } else if (auto* trigger = dynamic_cast<ViewModelInstanceTrigger*>(source)) {
        if (auto* into = dynamic_cast<DataValueInteger*>(value)) into->value = trigger->playbackValue();
    } else if (auto* index = dynamic_cast<ViewModelInstanceSymbolListIndex*>(source)) {
        if (auto* into = dynamic_cast<DataValueInteger*>(value)) into->value = index->playbackValue();
    } else if (auto* asset = dynamic_cast<ViewModelInstanceAsset*>(source)) {
        if (auto* into = dynamic_cast<DataValueId*>(value)) into->value = asset->playbackValue();
    } else if (auto* artboard = dynamic_cast<ViewModelInstanceArtboard*>(source)) {
        if (auto* into = dynamic_cast<DataValueId*>(value)) into->value = artboard->playbackValue();
    } else if (auto* list = dynamic_cast<ViewModelInstanceList*>(source)) {
        if (auto* into = dynamic_cast<DataValueList*>(value)) {
            into->value.assign(list->listItems().begin(), list->listItems().end());
        }
    } else if (dynamic_cast<ViewModelInstanceViewModel*>(source) != nullptr) {
        if (auto* into = dynamic_cast<DataValueViewModel*>(value)) {
            into->value = contextNestedInstance(source);
        }
    }
}

// ---- Source to target ----

void ContextValue::apply() {
    syncSourceValue();
    const auto converted = calculateValue(dataValue_, mainDirection(false), type_);
    core::Core* target = bind_.target();
    if (target == nullptr) return;
    const auto key = bind_.targetPropertyKey();
    const auto field = contextFieldOf(key);
    const DataValue* v = converted.get();
    auto* object = dynamic_cast<ModelObject*>(target);
    const bool hasKey = object != nullptr && object->hasProperty(key);
    const bool selector = DataBind::isChildSelectorKey(target, key);
    switch (type_) {
        case DataType::number: {
            const double number = asDataValue<DataValueNumber>(v)->value;
            if (!hasKey || !field) return;
            if (*field == FieldKind::doubleValue) {
                Ctx::bindDouble(*target, key, number);
            } else if (*field == FieldKind::uint) {
                if (auto integer = toInteger(number, true)) Ctx::bindUint(*target, key, *integer);
            } else if (*field == FieldKind::intValue) {
                if (auto integer = toInteger(number, false)) Ctx::bindInt(*target, key, *integer);
            } else if (*field == FieldKind::id && selector) {
                if (auto integer = toInteger(number, false)) selectChildByIndex(*target, *integer);
            }
            return;
        }
        case DataType::string: {
            const auto& text = asDataValue<DataValueString>(v)->value;
            if (!hasKey || !field) return;
            if (*field == FieldKind::id) {
                if (selector) selectChildByName(*target, text);
            } else if (*field == FieldKind::string) {
                Ctx::bindString(*target, key, text);
            }
            return;
        }
        case DataType::boolean:
            if (hasKey && field == FieldKind::boolean) {
                Ctx::bindBool(*target, key, asDataValue<DataValueBoolean>(v)->value);
            }
            return;
        case DataType::color:
            if (hasKey && field == FieldKind::color) {
                Ctx::bindColor(*target, key, asDataValue<DataValueColor>(v)->value);
            }
            return;
        case DataType::enumType: {
            const auto* enumValue = asDataValue<DataValueId>(v);
            if (!hasKey || field != FieldKind::id) return;
            if (!selector) {
                Ctx::bindId(*target, key, enumValue->value);
                return;
            }
            const auto* withEnum = asDataValue<DataValueEnum>(v);
            if (withEnum == nullptr || !withEnum->dataEnum) return;
            for (const auto& each : withEnum->dataEnum->enumValues().values()) {
                if (each && each->id() == enumValue->value) {
                    selectChildByName(*target, each->key());
                    return;
                }
            }
            return;
        }
        case DataType::trigger:
        case DataType::integer:
            if (hasKey && field == FieldKind::uint) {
                Ctx::bindUint(*target, key, std::max<int64_t>(0, asDataValue<DataValueInteger>(v)->value));
            }
            return;
        case DataType::attributeListIndex: {
            const int64_t index = asDataValue<DataValueInteger>(v)->value;
            if (!hasKey) return;
            if (field == FieldKind::doubleValue) Ctx::bindDouble(*target, key, static_cast<double>(index));
            else if (field == FieldKind::uint) Ctx::bindUint(*target, key, std::max<int64_t>(0, index));
            else if (field == FieldKind::intValue) Ctx::bindInt(*target, key, index);
            return;
        }
        case DataType::assetImage:
        case DataType::assetFont:
        case DataType::assetBlob:
            if (hasKey && field == FieldKind::id) Ctx::bindId(*target, key, asDataValue<DataValueId>(v)->value);
            return;
        case DataType::artboard: {
            if (dynamic_cast<ViewModelInstanceArtboard*>(bind_.source().get()) == nullptr) return;
            const core::Id id = asDataValue<DataValueId>(v)->value;
            auto* file = dynamic_cast<KavoFile*>(target->nullableContext());
            if (file == nullptr || !file->artboardResolver(id)) return;
            if (hasKey && field == FieldKind::id) Ctx::bindId(*target, key, id);
            return;
        }
        case DataType::list:
            if (auto* consumer = dynamic_cast<DataBindListItemConsumer*>(target)) {
                consumer->updateList(asDataValue<DataValueList>(v)->value);
            }
            return;
        case DataType::viewModel: {
            const auto& instance = asDataValue<DataValueViewModel>(v)->value;
            if (auto* nested = dynamic_cast<ViewModelInstanceViewModel*>(target)) {
                if (instance) nested->updateViewModel(instance);
            } else if (auto* bindable = dynamic_cast<BindablePropertyViewModel*>(target)) {
                bindable->setCurrentInstance(instance);
                bindable->setPropertyValue(instance ? instance->id() : core::Id());
            }
            return;
        }
        case DataType::any:
            break;
        default:
            return;
    }
    // Any: by the target's field type, with no formatting or parsing.
    if (!hasKey || !field) return;
    const auto* number = asDataValue<DataValueNumber>(v);
    const auto integer = integerKindValue(v);
    switch (*field) {
        case FieldKind::uint:
            if (number != nullptr) {
                if (auto whole = toInteger(number->value, true, true)) Ctx::bindUint(*target, key, *whole);
            } else if (integer) {
                Ctx::bindUint(*target, key, std::max<int64_t>(0, *integer));
            }
            return;
        case FieldKind::intValue:
            if (number != nullptr) {
                if (auto whole = toInteger(number->value, false)) Ctx::bindInt(*target, key, *whole);
            } else if (integer) {
                Ctx::bindInt(*target, key, *integer);
            }
            return;
        case FieldKind::string:
            if (const auto* text = asDataValue<DataValueString>(v)) Ctx::bindString(*target, key, text->value);
            return;
        case FieldKind::doubleValue:
            if (number != nullptr) Ctx::bindDouble(*target, key, number->value);
            else if (integer) Ctx::bindDouble(*target, key, static_cast<double>(*integer));
            return;
        case FieldKind::color:
            if (const auto* color = asDataValue<DataValueColor>(v)) Ctx::bindColor(*target, key, color->value);
            return;
        case FieldKind::boolean:
            if (const auto* flag = asDataValue<DataValueBoolean>(v)) Ctx::bindBool(*target, key, flag->value);
            return;
        case FieldKind::id:
            if (const auto* id = asDataValue<DataValueId>(v)) {
                Ctx::bindId(*target, key, id->value);
            } else if (selector) {
                if (const auto* text = asDataValue<DataValueString>(v)) selectChildByName(*target, text->value);
                else if (number != nullptr) {
                    if (auto whole = toInteger(number->value, false)) selectChildByIndex(*target, *whole);
                } else if (integer) {
                    selectChildByIndex(*target, *integer);
                }
            }
            return;
        default:
            return;
    }
}

// ---- Target to source ----

void ContextValue::applyToSource() {
    if (bind_.target() == nullptr) return;
    DataType type = DataType::none;
    switch (bind_.source() ? bind_.source()->coreType() : 0) {
        case 426: type = DataType::color; break;
        case 432: type = DataType::enumType; break;
        case 433: type = DataType::string; break;
        case 442: type = DataType::number; break;
        case 444: type = DataType::viewModel; break;
        case 449: type = DataType::boolean; break;
        case 501: type = DataType::trigger; break;
        case 566: type = DataType::attributeListIndex; break;
        case 587: type = DataType::assetImage; break;
        case 1035: type = DataType::assetFont; break;
        case 1044: type = DataType::assetBlob; break;
        case 599: type = DataType::artboard; break;
        default: return;
    }
    calculateValueAndApply(mainDirection(true), type);
}

void ContextValue::calculateValueAndApply(bool isMainDirection, DataType type) {
    const bool changed = targetValue_.syncTargetValue();
    if (!changed && hasWrittenSource) return;
    if (!targetValue_.lastValue || bind_.target() == nullptr) return;
    hasWrittenSource = true;
    const auto converted = calculateValue(targetValue_.lastValue, isMainDirection, type);
    bind_.setSuppressDirt(true);
    try {
        writeSource(*converted);
    } catch (...) {
        bind_.setSuppressDirt(false);
        throw;
    }
    bind_.setSuppressDirt(false);
}

void ContextValue::writeSource(const DataValue& value) {
    ViewModelInstanceValue* source = bind_.source().get();
    const auto* number = asDataValue<DataValueNumber>(&value);
    const auto integer = integerKindValue(&value);
    const auto* id = asDataValue<DataValueId>(&value);
    if (auto* target = dynamic_cast<ViewModelInstanceNumber*>(source)) {
        if (number != nullptr) target->setPlaybackValue(number->value);
    } else if (auto* string = dynamic_cast<ViewModelInstanceString*>(source)) {
        if (const auto* text = asDataValue<DataValueString>(&value)) string->setPlaybackValue(text->value);
    } else if (auto* boolean = dynamic_cast<ViewModelInstanceBoolean*>(source)) {
        if (const auto* flag = asDataValue<DataValueBoolean>(&value)) boolean->setPlaybackValue(flag->value);
    } else if (auto* color = dynamic_cast<ViewModelInstanceColor*>(source)) {
        if (const auto* c = asDataValue<DataValueColor>(&value)) color->setPlaybackValue(c->value);
    } else if (auto* enumValue = dynamic_cast<ViewModelInstanceEnum*>(source)) {
        if (id != nullptr) enumValue->setPlaybackValue(id->value);
    } else if (auto* trigger = dynamic_cast<ViewModelInstanceTrigger*>(source)) {
        if (integer) trigger->setPlaybackValue(*integer);
    } else if (auto* index = dynamic_cast<ViewModelInstanceSymbolListIndex*>(source)) {
        if (integer) index->setPlaybackValue(*integer);
    } else if (auto* asset = dynamic_cast<ViewModelInstanceAsset*>(source)) {
        if (id != nullptr) asset->setPlaybackValue(id->value);
    } else if (auto* artboard = dynamic_cast<ViewModelInstanceArtboard*>(source)) {
        if (id != nullptr) artboard->setPlaybackValue(id->value);
    } else if (auto* nested = dynamic_cast<ViewModelInstanceViewModel*>(source)) {
        const auto* instance = asDataValue<DataValueViewModel>(&value);
        if (instance != nullptr && instance->value != nested->playbackInstance()) {
            nested->setPlaybackInstance(instance->value);
        }
    }
}

// ---- Target value ----

void ContextTargetValue::initialize(DataBind& bind) {
    dataBind = &bind;
    lastValue.reset();
    const auto key = bind.targetPropertyKey();
    const auto field = contextFieldOf(key);
    if (!field) return;
    const DataType sourceType = bind.sourceOutputType();
    switch (*field) {
        case FieldKind::uint:
            lastValue = sourceType == DataType::number
                            ? std::shared_ptr<DataValue>(std::make_shared<DataValueNumber>())
                            : std::make_shared<DataValueInteger>();
            return;
        case FieldKind::intValue:
        case FieldKind::doubleValue: lastValue = std::make_shared<DataValueNumber>(); return;
        case FieldKind::id:
            if (key == soloActiveComponentKey) {
                if (sourceType == DataType::string) lastValue = std::make_shared<DataValueString>();
                else if (sourceType == DataType::number) lastValue = std::make_shared<DataValueNumber>();
                else if (sourceType == DataType::enumType) lastValue = std::make_shared<DataValueId>();
            } else if (key == nestedViewModelValueKey) {
                lastValue = std::make_shared<DataValueViewModel>();
            } else {
                lastValue = std::make_shared<DataValueId>();
            }
            return;
        case FieldKind::string: lastValue = std::make_shared<DataValueString>(); return;
        case FieldKind::color: lastValue = std::make_shared<DataValueColor>(); return;
        case FieldKind::boolean: lastValue = std::make_shared<DataValueBoolean>(); return;
        default: return;
    }
}

bool ContextTargetValue::syncTargetValue() {
    if (dataBind == nullptr || dataBind->target() == nullptr) return false;
    core::Core& target = *dataBind->target();
    const auto key = dataBind->targetPropertyKey();
    const auto field = contextFieldOf(key);
    auto* object = dynamic_cast<ModelObject*>(&target);
    if (!field || object == nullptr || !object->hasProperty(key)) return false;
    const bool lastIsNumber = asDataValue<DataValueNumber>(lastValue.get()) != nullptr;
    switch (*field) {
        case FieldKind::uint: {
            const int64_t read = dynamic_cast<ViewModelInstanceTrigger*>(&target) != nullptr
                                     ? static_cast<ViewModelInstanceTrigger&>(target).playbackValue()
                                     : Ctx::getUint(target, key);
            if (lastIsNumber) return updateValue(DataValueNumber(static_cast<double>(read)));
            return updateValue(DataValueInteger(read));
        }
        case FieldKind::string:
            if (auto* string = dynamic_cast<ViewModelInstanceString*>(&target)) {
                return updateValue(DataValueString(string->playbackValue()));
            }
            return updateValue(DataValueString(Ctx::getString(target, key)));
        case FieldKind::intValue:
            return updateValue(DataValueNumber(static_cast<double>(Ctx::getInt(target, key))));
        case FieldKind::id: {
            if (key == soloActiveComponentKey) {
                auto* solo = dynamic_cast<Solo*>(&target);
                if (solo == nullptr) return false;
                switch (dataBind->sourceOutputType()) {
                    case DataType::string: return updateValue(DataValueString(solo->getActiveChildName()));
                    case DataType::number:
                        if (lastIsNumber) return updateValue(DataValueNumber(solo->getActiveChildIndex()));
                        if (integerKindValue(lastValue.get())) {
                            return updateValue(DataValueInteger(solo->getActiveChildIndex()));
                        }
                        return false;
                    case DataType::enumType: {
                        auto property = std::dynamic_pointer_cast<ViewModelPropertyEnumCustom>(
                            dataBind->source() ? dataBind->source()->viewModelProperty() : nullptr);
                        auto dataEnum = property ? property->dataEnum() : nullptr;
                        if (!dataEnum) return false;
                        auto found = dataEnum->enumValueByName(solo->getActiveChildName());
                        if (!found) return false;
                        return updateValue(DataValueId(found->id()));
                    }
                    default: return false;
                }
            }
            if (auto* enumValue = dynamic_cast<ViewModelInstanceEnum*>(&target)) {
                return updateValue(DataValueId(enumValue->playbackValue()));
            }
            if (auto* artboard = dynamic_cast<ViewModelInstanceArtboard*>(&target)) {
                return updateValue(DataValueId(artboard->playbackValue()));
            }
            if (auto* asset = dynamic_cast<ViewModelInstanceAsset*>(&target)) {
                return updateValue(DataValueId(asset->playbackValue()));
            }
            if (dynamic_cast<BindablePropertyViewModel*>(&target) != nullptr ||
                dynamic_cast<ViewModelInstanceViewModel*>(&target) != nullptr) {
                DataValueViewModel read;
                read.value = contextNestedInstance(&target);
                return updateValue(read);
            }
            return updateValue(DataValueId(Ctx::getId(target, key)));
        }
        case FieldKind::doubleValue:
            if (auto* number = dynamic_cast<ViewModelInstanceNumber*>(&target)) {
                return updateValue(DataValueNumber(number->playbackValue()));
            }
            return updateValue(DataValueNumber(Ctx::getDouble(target, key)));
        case FieldKind::color:
            if (auto* color = dynamic_cast<ViewModelInstanceColor*>(&target)) {
                return updateValue(DataValueColor(static_cast<uint32_t>(color->playbackValue())));
            }
            return updateValue(DataValueColor(static_cast<uint32_t>(Ctx::getColor(target, key))));
        case FieldKind::boolean:
            if (auto* boolean = dynamic_cast<ViewModelInstanceBoolean*>(&target)) {
                return updateValue(DataValueBoolean(boolean->playbackValue()));
            }
            return updateValue(DataValueBoolean(Ctx::getBool(target, key)));
        default:
            return false;
    }
}

namespace {

// Stores `value` in `last` when both are of kind T and differ; none when
// `last` is not of kind T.
template <class T>
std::optional<bool> replaceWhenDiffering(DataValue* last, const DataValue& value) {
    auto* held = dynamic_cast<T*>(last);
    if (held == nullptr) return std::nullopt;
    const auto* next = dynamic_cast<const T*>(&value);
    // A NaN never equals itself: a number that is NaN always counts as a change.
    if (next == nullptr || next->value == held->value) return false;
    held->value = next->value;
    return true;
}

}  // namespace

bool ContextTargetValue::updateValue(const DataValue& value) {
    DataValue* last = lastValue.get();
    for (const auto& replace :
         {replaceWhenDiffering<DataValueBoolean>, replaceWhenDiffering<DataValueString>,
          replaceWhenDiffering<DataValueInteger>, replaceWhenDiffering<DataValueColor>,
          replaceWhenDiffering<DataValueNumber>, replaceWhenDiffering<DataValueId>,
          replaceWhenDiffering<DataValueViewModel>}) {
        if (const auto changed = replace(last, value)) return *changed;
    }
    // The plain value, or none: never a change.
    return false;
}

}  // namespace kavo::model
