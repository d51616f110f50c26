#include "kavo_core/data_bind/data_bind_context.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/data_bind/context/context_value.hpp"
#include "kavo_core/data_bind/converters/data_converter.hpp"
#include "kavo_core/data_bind/data_context.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
#include "kavo_core/viewmodel/view_model_property.hpp"
#include "kavo_core/generated/view_model_property_view_model.hpp"

namespace kavo::model {

namespace {

template <class Kind>
bool restorePlayback(ViewModelInstanceValue& source) {
    auto* kind = dynamic_cast<Kind*>(&source);
    if (kind == nullptr) return false;
    kind->setPlaybackValue(kind->propertyValue());
    return true;
}

DataType sourceTypeOfProperty(core::TypeKey type) {
    switch (type) {
        case 431: case 578: return DataType::number;
        case 443: case 581: return DataType::string;
        case 509: case 439: case 511: case 580: case 628: return DataType::enumType;
        case 440: case 582: return DataType::color;
        case 448: case 583: return DataType::boolean;
        case 434: case 609: return DataType::list;
        case 502: case 579: return DataType::trigger;
        case 564: case 607: return DataType::attributeListIndex;
        case 585: case 608: return DataType::assetImage;
        case 1034: case 1036: return DataType::assetFont;
        case 1043: case 1045: return DataType::assetBlob;
        case 598: case 610: return DataType::artboard;
        case 436: return DataType::viewModel;
        default: return DataType::none;
    }
}

}  // namespace

DataBindContext::DataBindContext() = default;
DataBindContext::~DataBindContext() = default;

void DataBindContext::bindFromContext(DataContext& dataContext) {
    dataContext_ = dataContext.weak_from_this();
    const auto& path = sourcePathIds();
    auto value = isNameBased() ? dataContext.getRelativeViewModelProperty(path)
                               : dataContext.getViewModelProperty(path);
    if (value) {
        const bool differs = value != source();
        // A bind follows one value: the one it leaves must not dirty it later.
        if (differs) releaseSource();
        if (!bindsOnce()) {
            value->addDataBindContextDependent(
                std::static_pointer_cast<ViewModelValueDependent>(sharedBind()));
        }
        setSource(value);
        bind(differs);
    } else if (source()) {
        unbind();
        if (auto* object = bindTarget()) object->resetBinded(targetPropertyKey());
    }
    if (DataConverter* copy = converter()) copy->bindFromContext(&dataContext, this);
}

void DataBindContext::releaseSource() {
    if (const auto& previous = source()) previous->removeDependent(*this);
}

void DataBindContext::unbind() {
    releaseSource();
    setSource(nullptr);
    DataBind::unbind();
}

bool DataBindContext::validatePath() const {
    const auto& path = sourcePathIds();
    if (path.empty()) return true;
    core::CoreContext* file = nullableContext();
    if (file == nullptr) return false;
    auto viewModel = file->resolve<ViewModel>(path.front());
    if (!viewModel) return false;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == core::Id()) return false;
        auto property = file->resolve<ViewModelProperty>(path[i]);
        if (!property || property->viewModelId() != viewModel->id()) return false;
        auto* nested = dynamic_cast<ViewModelPropertyViewModel*>(property.get());
        if (nested == nullptr) {
            if (i + 1 != path.size()) return false;
            continue;
        }
        viewModel = file->resolve<ViewModel>(nested->viewModelReferenceId());
        if (!viewModel) return false;
    }
    return true;
}

bool DataBindContext::isValid() {
    if (sourcePathIds().empty() || !validatePath()) return false;
    return bindIsValid();
}

std::shared_ptr<core::Core> DataBindContext::lastPathObject() const {
    core::CoreContext* file = nullableContext();
    if (file == nullptr || sourcePathIds().empty()) return nullptr;
    return file->resolve(sourcePathIds().back());
}

DataType DataBindContext::sourceDataType() const {
    const auto& path = sourcePathIds();
    if (path.empty()) return DataType::none;
    if (path.size() == 1 && targetDataType() == DataType::viewModel) return DataType::viewModel;
    const auto last = lastPathObject();
    return last ? sourceTypeOfProperty(last->coreType()) : DataType::none;
}

DataType DataBindContext::targetDataType() const {
    const DataType type = DataBind::targetDataType();
    if (type != DataType::assetImage || target() == nullptr || target()->coreType() != 588 ||
        sourcePathIds().empty()) {
        return type;
    }
    const auto last = lastPathObject();
    const core::TypeKey lastType = last ? last->coreType() : 0;
    if (lastType == 1034 || lastType == 1036) return DataType::assetFont;
    if (lastType == 1043 || lastType == 1045) return DataType::assetBlob;
    return type;
}

void DataBindContext::resetPlayback() {
    if (const auto& value = source()) {
        restorePlayback<ViewModelInstanceTrigger>(*value) ||
            restorePlayback<ViewModelInstanceString>(*value) ||
            restorePlayback<ViewModelInstanceNumber>(*value) ||
            restorePlayback<ViewModelInstanceEnum>(*value) ||
            restorePlayback<ViewModelInstanceColor>(*value) ||
            restorePlayback<ViewModelInstanceBoolean>(*value) ||
            restorePlayback<ViewModelInstanceAsset>(*value);
    }
    DataBind::resetPlayback();
}

void DataBindContext::sourcePathIdsChanged(const core::IdList& /*from*/,
                                           const core::IdList& /*to*/) {
    announceValidity();
    changeNotifier().notifyListeners();
    updateTargetStatus();
}

void DataBindContext::onAddedDirty() {
    DataBind::onAddedDirty();
    if (target() == nullptr) return;
    if (!targetListener_) {
        // The target may outlive the bind: the listener holds it weakly.
        targetListener_ = core::makeListener(
            [weak = std::weak_ptr<core::Core>(weak_from_this())](const core::CoreValue& /*from*/,
                                                                 const core::CoreValue& /*to*/) {
                if (auto self = std::static_pointer_cast<DataBindContext>(weak.lock())) {
                    self->onTargetPropertyChanged();
                }
            });
    }
    listenedTarget_ = target();
    listenedTarget_->addListener(targetPropertyKey(), targetListener_);
}

void DataBindContext::onRemoved() {
    if (listenedTarget_ != nullptr && target() == listenedTarget_) {
        listenedTarget_->removeListener(targetPropertyKey(), targetListener_);
    }
    listenedTarget_ = nullptr;
    releaseSource();
    DataBind::onRemoved();
}

void DataBindContext::onTargetPropertyChanged() {
    auto* file = dynamic_cast<KavoFile*>(nullableContext());
    if (file == nullptr || !file->backboard().dataBindDesignActive()) return;
    if (!toSource() || contextValue() == nullptr) return;
    contextValue()->applyToSource();
}

}  // namespace kavo::model
