#include "kavo_native/runtime/internal_view_model.hpp"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/ffi/native_memory.hpp"

namespace kavo::native {

namespace {

std::unordered_map<uint64_t, FFIInternalViewModelInstanceValueBase*>& internalValueRegistry() {
    static auto* registry = new std::unordered_map<uint64_t, FFIInternalViewModelInstanceValueBase*>();
    return *registry;
}

// A heap block freed on every path out of the call that uses it.
template <class T>
struct InternalVmArray {
    explicit InternalVmArray(std::size_t count)
        : data(count == 0 ? nullptr : static_cast<T*>(std::calloc(count, sizeof(T)))) {
        if (count != 0 && data == nullptr) throw std::bad_alloc();
    }
    ~InternalVmArray() { std::free(data); }
    InternalVmArray(const InternalVmArray&) = delete;
    InternalVmArray& operator=(const InternalVmArray&) = delete;
    T* data;
};

constexpr uint32_t kNoRuntimeIndex = 0xFFFFFFFFu;

}  // namespace

// Instances and data contexts.

FFIKavoInternalViewModelInstance::~FFIKavoInternalViewModelInstance() {
    releaseFromDestructor([&] { dispose(); });
}

std::string FFIKavoInternalViewModelInstance::uniqueId() const {
    return std::to_string(reinterpret_cast<uintptr_t>(handle_));
}

NativeHandle FFIKavoInternalViewModelInstance::propertyValuePointer(uint64_t index,
                                                                    std::string_view name,
                                                                    uint32_t typeKey) const {
    const std::string copy(name);
    return bindings_.viewModelInstancePropertyValue(handle_, index, copy.c_str(), typeKey);
}

void FFIKavoInternalViewModelInstance::pruneToProperties(std::span<const uint32_t> indices) {
    if (handle_ == nullptr) return;
    InternalVmArray<uint32_t> array(indices.size());
    if (!indices.empty()) std::memcpy(array.data, indices.data(), indices.size_bytes());
    bindings_.pruneToProperties(handle_, array.data, indices.size());
}

void FFIKavoInternalViewModelInstance::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    bindings_.deleteViewModelInstance(handle);
}

FFIKavoInternalDataContext::~FFIKavoInternalDataContext() {
    releaseFromDestructor([&] { dispose(); });
}

std::unique_ptr<FFIKavoInternalViewModelInstance> FFIKavoInternalDataContext::instanceAt(
    uint64_t index) const {
    NativeHandle instance = bindings_.dataContextInstanceAt(handle_, index);
    if (instance == nullptr) return nullptr;
    return std::make_unique<FFIKavoInternalViewModelInstance>(bindings_, instance);
}

void FFIKavoInternalDataContext::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    bindings_.deleteDataContext(handle);
}

// Values.

FFIInternalViewModelInstanceValueBase::FFIInternalViewModelInstanceValueBase(
    ViewModelBindings& bindings, NativeHandle handle, InternalValueKind kind)
    : bindings_(bindings), handle_(handle), kind_(kind) {}

FFIInternalViewModelInstanceValueBase::~FFIInternalViewModelInstanceValueBase() {
    *alive_ = false;
    releaseFromDestructor([&] { dispose(); });
}

void FFIInternalViewModelInstanceValueBase::registerCallback(
    const NativeFunction<NativeHandle(NativeHandle)>& getInstancePointer) {
    if (handle_ == nullptr) return;
    callbackId_ = reinterpret_cast<uintptr_t>(getInstancePointer(handle_));
    if (callbackId_ != 0) ViewModelCallbacks::registerValue(callbackId_, this);
}

void FFIInternalViewModelInstanceValueBase::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    ViewModelCallbacks::unregisterValue(callbackId_, this);
    bindings_.deleteViewModelInstanceValue(handle);
}

bool FFIInternalViewModelInstanceValueBase::whileSyncing(const std::function<void()>& body) {
    if (isSyncing_) return false;
    const std::shared_ptr<bool> alive = alive_;
    isSyncing_ = true;
    try {
        body();
    } catch (...) {
        if (*alive) isSyncing_ = false;
        throw;
    }
    if (*alive) isSyncing_ = false;
    return true;
}

template <InternalValueKind Kind, class T>
FFIInternalViewModelInstanceScalar<Kind, T>::FFIInternalViewModelInstanceScalar(
    ViewModelBindings& bindings, NativeHandle handle)
    : FFIInternalViewModelInstanceValue<T>(bindings, handle, Kind) {
    switch (Kind) {
        case InternalValueKind::number:
            this->registerCallback(bindings.numberCallback);
            break;
        case InternalValueKind::string:
            this->registerCallback(bindings.stringCallback);
            break;
        case InternalValueKind::boolean:
            this->registerCallback(bindings.booleanCallback);
            break;
        case InternalValueKind::color:
            this->registerCallback(bindings.colorCallback);
            break;
        case InternalValueKind::enumIndex:
            this->registerCallback(bindings.enumCallback);
            break;
        case InternalValueKind::symbolListIndex:
            this->registerCallback(bindings.symbolListIndexCallback);
            break;
        case InternalValueKind::asset:
            this->registerCallback(bindings.assetCallback);
            break;
        case InternalValueKind::artboard:
            this->registerCallback(bindings.artboardCallback);
            break;
        default:
            break;
    }
}

template <InternalValueKind Kind, class T>
void FFIInternalViewModelInstanceScalar<Kind, T>::applyValue(const T& value) {
    ViewModelBindings& b = this->bindings_;
    NativeHandle h = this->handle_;
    if constexpr (Kind == InternalValueKind::number) {
        b.setNumberValue(h, static_cast<float>(value));
    } else if constexpr (Kind == InternalValueKind::string) {
        const std::string copy = value;
        b.setStringValue(h, copy.c_str());
    } else if constexpr (Kind == InternalValueKind::boolean) {
        b.setBooleanValue(h, value);
    } else if constexpr (Kind == InternalValueKind::color) {
        b.setColorValue(h, static_cast<uint64_t>(static_cast<uint32_t>(value)));
    } else if constexpr (Kind == InternalValueKind::enumIndex) {
        b.setEnumValue(h, static_cast<uint32_t>(value));
    } else if constexpr (Kind == InternalValueKind::symbolListIndex) {
        b.setSymbolListIndexValue(h, static_cast<uint32_t>(value));
    } else if constexpr (Kind == InternalValueKind::asset) {
        b.setAssetValue(h, static_cast<uint32_t>(value));
    } else {
        b.setArtboardValue(h, static_cast<uint32_t>(value));
    }
}

template class FFIInternalViewModelInstanceScalar<InternalValueKind::number, double>;
template class FFIInternalViewModelInstanceScalar<InternalValueKind::string, std::string>;
template class FFIInternalViewModelInstanceScalar<InternalValueKind::boolean, bool>;
template class FFIInternalViewModelInstanceScalar<InternalValueKind::color, int64_t>;
template class FFIInternalViewModelInstanceScalar<InternalValueKind::enumIndex, int64_t>;
template class FFIInternalViewModelInstanceScalar<InternalValueKind::symbolListIndex, int64_t>;
template class FFIInternalViewModelInstanceScalar<InternalValueKind::asset, int64_t>;
template class FFIInternalViewModelInstanceScalar<InternalValueKind::artboard, int64_t>;

FFIInternalViewModelInstanceTrigger::FFIInternalViewModelInstanceTrigger(ViewModelBindings& bindings,
                                                                         NativeHandle handle)
    : FFIInternalViewModelInstanceValue<int64_t>(bindings, handle, kKind) {
    registerCallback(bindings.triggerCallback);
}

void FFIInternalViewModelInstanceTrigger::fire(uint32_t count) {
    whileSyncing([&] { bindings_.fireTrigger(handle_, count); });
}

FFIKavoInternalViewModelInstanceList::FFIKavoInternalViewModelInstanceList(
    ViewModelBindings& bindings, NativeHandle handle)
    : FFIInternalViewModelInstanceValue<InternalInstanceList>(bindings, handle, kKind) {
    registerCallback(bindings.listCallback);
}

std::size_t FFIKavoInternalViewModelInstanceList::size() const {
    return bindings_.listSize(handle_);
}

std::unique_ptr<FFIKavoInternalViewModelInstance> FFIKavoInternalViewModelInstanceList::itemAt(
    uint64_t index) const {
    NativeHandle item = bindings_.listItemViewModel(handle_, index);
    if (item == nullptr) return nullptr;
    return std::make_unique<FFIKavoInternalViewModelInstance>(bindings_, item);
}

void FFIKavoInternalViewModelInstanceList::applyValue(const InternalInstanceList& items) {
    if (items.empty()) {
        bindings_.setListValue(handle_, nullptr, 0);
        return;
    }
    viewModelPointerBuffer().use(items.size(), [&](void** slots) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            slots[i] = items[i] == nullptr ? nullptr : items[i]->handle();
        }
        bindings_.setListValue(handle_, slots, items.size());
    });
}

FFIKavoInternalViewModelInstanceViewModel::FFIKavoInternalViewModelInstanceViewModel(
    ViewModelBindings& bindings, NativeHandle handle)
    : FFIInternalViewModelInstanceValue<const FFIKavoInternalViewModelInstance*>(bindings, handle,
                                                                                  kKind) {
    registerCallback(bindings.viewModelCallback);
}

std::unique_ptr<FFIKavoInternalViewModelInstance>
FFIKavoInternalViewModelInstanceViewModel::referenceViewModelInstance() const {
    return std::make_unique<FFIKavoInternalViewModelInstance>(bindings_,
                                                              bindings_.referenceViewModel(handle_));
}

void FFIKavoInternalViewModelInstanceViewModel::applyValue(
    const FFIKavoInternalViewModelInstance* const& instance) {
    if (instance == nullptr) return;
    bindings_.setViewModelValue(handle_, instance->handle());
}

// The registry and the report entry points.

void ViewModelCallbacks::registerValue(uint64_t callbackId,
                                       FFIInternalViewModelInstanceValueBase* value) {
    if (callbackId == 0 || value == nullptr) return;
    internalValueRegistry()[callbackId] = value;
}

void ViewModelCallbacks::unregisterValue(uint64_t callbackId,
                                         const FFIInternalViewModelInstanceValueBase* value) {
    auto& registry = internalValueRegistry();
    auto it = registry.find(callbackId);
    if (it != registry.end() && it->second == value) registry.erase(it);
}

FFIInternalViewModelInstanceValueBase* ViewModelCallbacks::find(uint64_t callbackId) {
    auto& registry = internalValueRegistry();
    auto it = registry.find(callbackId);
    return it == registry.end() ? nullptr : it->second;
}

std::size_t ViewModelCallbacks::registeredCount() {
    return internalValueRegistry().size();
}

void ViewModelCallbacks::install(ViewModelBindings& bindings) {
    if (!bindings.initBindingCallbacks.available()) return;
    bindings.initBindingCallbacks(&numberCallback, &booleanCallback, &colorCallback,
                                  &stringCallback, &triggerCallback, &enumCallback,
                                  &symbolListIndexCallback, &assetCallback, &artboardCallback,
                                  &listCallback, &viewModelCallback);
}

namespace {

// The registered value of exactly this class, null otherwise.
template <class Value>
Value* reportedValue(uint64_t id) {
    auto* value = ViewModelCallbacks::find(id);
    if (value == nullptr || value->kind() != Value::kKind) return nullptr;
    return static_cast<Value*>(value);
}

// Called from inside the library: nothing may escape into its frames.
template <class Value, class Arg>
void deliverReport(uint64_t id, Arg&& value) noexcept {
    try {
        if (auto* target = reportedValue<Value>(id)) target->deliver(std::forward<Arg>(value));
    } catch (...) {
    }
}

}  // namespace

void ViewModelCallbacks::numberCallback(uint64_t id, float value) noexcept {
    deliverReport<FFIInternalViewModelInstanceNumber>(id, std::optional<double>(value));
}

void ViewModelCallbacks::booleanCallback(uint64_t id, bool value) noexcept {
    deliverReport<FFIInternalViewModelInstanceBoolean>(id, std::optional<bool>(value));
}

void ViewModelCallbacks::colorCallback(uint64_t id, uint32_t value) noexcept {
    deliverReport<FFIInternalViewModelInstanceColor>(id, std::optional<int64_t>(value));
}

void ViewModelCallbacks::stringCallback(uint64_t id, const char* value) noexcept {
    deliverReport<FFIInternalViewModelInstanceString>(id, std::optional<std::string>(safeString(value)));
}

void ViewModelCallbacks::triggerCallback(uint64_t id, int32_t value) noexcept {
    deliverReport<FFIInternalViewModelInstanceTrigger>(id, std::optional<int64_t>(value));
}

void ViewModelCallbacks::enumCallback(uint64_t id, int32_t value) noexcept {
    deliverReport<FFIInternalViewModelInstanceEnum>(id, std::optional<int64_t>(value));
}

void ViewModelCallbacks::symbolListIndexCallback(uint64_t id, int32_t value) noexcept {
    deliverReport<FFIInternalViewModelInstanceSymbolListIndex>(id, std::optional<int64_t>(value));
}

void ViewModelCallbacks::assetCallback(uint64_t id, int32_t value) noexcept {
    deliverReport<FFIInternalViewModelInstanceAsset>(id, std::optional<int64_t>(value));
}

void ViewModelCallbacks::artboardCallback(uint64_t id, int32_t value) noexcept {
    deliverReport<FFIInternalViewModelInstanceArtboard>(id, std::optional<int64_t>(value));
}

void ViewModelCallbacks::listCallback(uint64_t id) noexcept {
    deliverReport<FFIKavoInternalViewModelInstanceList>(id, std::optional<InternalInstanceList>());
}

void ViewModelCallbacks::viewModelCallback(uint64_t id) noexcept {
    deliverReport<FFIKavoInternalViewModelInstanceViewModel>(
        id, std::optional<const FFIKavoInternalViewModelInstance*>());
}

// File-level operations.

std::unique_ptr<FFIKavoInternalDataContext> FFIKavoFileViewModels::dataContextFromInstances(
    std::span<const uint64_t> viewModelIndices, std::span<const uint64_t> instanceIndices) {
    const std::size_t n = viewModelIndices.size();
    if (n == 0) return nullptr;
    if (instanceIndices.size() < n) {
        throw RangeError("index: Invalid value: Not in inclusive range 0.." +
                         std::to_string(static_cast<int64_t>(instanceIndices.size()) - 1) + ": " +
                         std::to_string(instanceIndices.size()));
    }
    InternalVmArray<uint64_t> viewModels(n);
    InternalVmArray<uint64_t> instances(n);
    std::memcpy(viewModels.data, viewModelIndices.data(), n * sizeof(uint64_t));
    std::memcpy(instances.data, instanceIndices.data(), n * sizeof(uint64_t));
    NativeHandle context = bindings_.dataContextFromInstances(file_, viewModels.data, instances.data, n);
    if (context == nullptr) return nullptr;
    return std::make_unique<FFIKavoInternalDataContext>(bindings_, context);
}

std::unique_ptr<FFIKavoInternalDataContext> FFIKavoFileViewModels::dataContextFromNativeInstances(
    std::span<const FFIKavoInternalViewModelInstance* const> instances,
    const FFIKavoInternalDataContext* parent) {
    const std::size_t n = instances.size();
    if (n == 0) return nullptr;
    InternalVmArray<NativeHandle> array(n);
    for (std::size_t i = 0; i < n; ++i) {
        array.data[i] = instances[i] == nullptr ? nullptr : instances[i]->handle();
    }
    NativeHandle context = bindings_.dataContextFromInstancePointers(
        array.data, n, parent == nullptr ? nullptr : parent->handle());
    if (context == nullptr) return nullptr;
    return std::make_unique<FFIKavoInternalDataContext>(bindings_, context);
}

std::unique_ptr<FFIKavoInternalViewModelInstance> FFIKavoFileViewModels::copyViewModelInstance(
    uint64_t viewModelIndex, uint64_t instanceIndex) {
    NativeHandle copy = bindings_.copyViewModelInstance(file_, viewModelIndex, instanceIndex);
    if (copy == nullptr) return nullptr;
    return std::make_unique<FFIKavoInternalViewModelInstance>(bindings_, copy);
}

std::optional<std::vector<uint8_t>> FFIKavoFileViewModels::requestSerializedViewModelInstance(
    const FFIKavoInternalViewModelInstance& instance) {
    InternalVmArray<ViewModelInstanceBufferResponse> record(1);
    // The library's buffer is released however this ends.
    struct Release {
        ViewModelBindings& bindings;
        ViewModelInstanceBufferResponse* record;
        ~Release() {
            releaseFromDestructor([&] { bindings.freeSerializedData(record); });
        }
    } release{bindings_, record.data};
    const bool ok = bindings_.serializeInstance(file_, instance.handle(), record.data);
    const ViewModelInstanceBufferResponse response = *record.data;
    // A negative size is a fault of the library, never a length to copy.
    if (!ok || response.buffer == nullptr || response.bufferSize <= 0) return std::nullopt;
    return std::vector<uint8_t>(response.buffer,
                                response.buffer + static_cast<std::size_t>(response.bufferSize));
}

void FFIKavoFileViewModels::clearViewModelInstances() {
    bindings_.clearRuntimeViewModelInstances(file_);
}

std::optional<uint32_t> FFIKavoFileViewModels::resolveAssetImageRuntimeIndex(uint64_t callbackId) {
    if (callbackId == 0) return std::nullopt;
    const uint32_t index = bindings_.assetImageResolveRuntimeIndex(
        file_, reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(callbackId)));
    if (index == kNoRuntimeIndex) return std::nullopt;
    return index;
}

std::optional<uint32_t> FFIKavoFileViewModels::resolveAssetFontRuntimeIndex(uint64_t callbackId) {
    if (callbackId == 0) return std::nullopt;
    const uint32_t index = bindings_.assetFontResolveRuntimeIndex(
        file_, reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(callbackId)));
    if (index == kNoRuntimeIndex) return std::nullopt;
    return index;
}

NativeHandle FFIKavoFileViewModels::assetRenderImage(uint64_t callbackId) {
    if (callbackId == 0) return nullptr;
    return bindings_.assetImageRenderImage(reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(callbackId)));
}

}  // namespace kavo::native
