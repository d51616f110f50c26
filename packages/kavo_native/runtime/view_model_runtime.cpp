#include "kavo_native/runtime/view_model_runtime.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/runtime/ffi_kavo_artboard.hpp"
#include "kavo_native/runtime/ffi_state_machine.hpp"

namespace kavo::native {

namespace {

uint32_t vmRuntimeChannel(double component) {
    const double clamped = std::clamp(component, 0.0, 1.0);
    return static_cast<uint32_t>(std::lround(clamped * 255.0));
}

}  // namespace

RuntimeColor RuntimeColor::fromArgb(uint32_t argb) {
    return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
            ((argb >> 24) & 0xFF) / 255.0};
}

uint32_t RuntimeColor::toArgb() const {
    return vmRuntimeChannel(alpha) << 24 | vmRuntimeChannel(red) << 16 |
           vmRuntimeChannel(green) << 8 | vmRuntimeChannel(blue);
}

// Values.

FFIViewModelInstanceValueRuntime::FFIViewModelInstanceValueRuntime(
    ViewModelBindings& bindings, NativeHandle handle,
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root)
    : bindings_(bindings), handle_(handle), root_(std::move(root)) {}

FFIViewModelInstanceValueRuntime::~FFIViewModelInstanceValueRuntime() {
    releaseFromDestructor([&] { FFIViewModelInstanceValueRuntime::dispose(); });
}

void FFIViewModelInstanceValueRuntime::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    bindings_.deleteVMIValueRuntime(handle);
}

template <class T>
FFIViewModelInstanceObservableValueRuntime<T>::~FFIViewModelInstanceObservableValueRuntime() {
    // The root must not keep a value that is gone.
    leaveRoot();
}

template <class T>
void FFIViewModelInstanceObservableValueRuntime<T>::setValue(const T& value) {
    setNativeValue(value);
    root_->requestAdvance();
}

template <class T>
bool FFIViewModelInstanceObservableValueRuntime<T>::hasChanged() const {
    return handle_ != nullptr && bindings_.vmiValueHasChanged(handle_);
}

template <class T>
void FFIViewModelInstanceObservableValueRuntime<T>::clearChanges() {
    if (handle_ != nullptr) bindings_.vmiValueClearChanges(handle_);
}

template <class T>
void FFIViewModelInstanceObservableValueRuntime<T>::addListener(const Listener& listener) {
    if (!listener || listeners_.contains(listener)) return;
    const bool first = listeners_.empty();
    listeners_.add(listener);
    if (!first) return;
    // A change made before anyone listened is not news to the first listener.
    clearChanges();
    root_->addCallback(this->shared_from_this());
}

template <class T>
void FFIViewModelInstanceObservableValueRuntime<T>::removeListener(const Listener& listener) {
    listeners_.remove(listener);
    if (listeners_.empty()) leaveRoot();
}

template <class T>
void FFIViewModelInstanceObservableValueRuntime<T>::clearListeners() {
    listeners_.clear();
    leaveRoot();
}

template <class T>
void FFIViewModelInstanceObservableValueRuntime<T>::leaveRoot() {
    if (root_) root_->removeCallback(this);
}

template <class T>
void FFIViewModelInstanceObservableValueRuntime<T>::handleListeners() {
    if (!hasChanged()) return;
    const T value = nativeValue();
    clearChanges();
    for (const auto& listener : listeners_.snapshot()) (*listener)(value);
}

template <class T>
void FFIViewModelInstanceObservableValueRuntime<T>::dispose() {
    clearListeners();
    FFIViewModelInstanceValueRuntime::dispose();
}

template class FFIViewModelInstanceObservableValueRuntime<double>;
template class FFIViewModelInstanceObservableValueRuntime<std::string>;
template class FFIViewModelInstanceObservableValueRuntime<bool>;
template class FFIViewModelInstanceObservableValueRuntime<RuntimeColor>;

double FFIViewModelInstanceNumberRuntime::nativeValue() const {
    return bindings_.getVMINumber(handle_);
}

void FFIViewModelInstanceNumberRuntime::setNativeValue(const double& value) {
    bindings_.setVMINumber(handle_, static_cast<float>(value));
}

std::string FFIViewModelInstanceStringRuntime::nativeValue() const {
    return safeString(bindings_.getVMIString(handle_));
}

void FFIViewModelInstanceStringRuntime::setNativeValue(const std::string& value) {
    const std::string copy = value;
    bindings_.setVMIString(handle_, copy.c_str());
}

bool FFIViewModelInstanceBooleanRuntime::nativeValue() const {
    return bindings_.getVMIBoolean(handle_);
}

void FFIViewModelInstanceBooleanRuntime::setNativeValue(const bool& value) {
    bindings_.setVMIBoolean(handle_, value);
}

RuntimeColor FFIViewModelInstanceColorRuntime::nativeValue() const {
    return RuntimeColor::fromArgb(static_cast<uint32_t>(bindings_.getVMIColor(handle_)));
}

void FFIViewModelInstanceColorRuntime::setNativeValue(const RuntimeColor& value) {
    bindings_.setVMIColor(handle_, static_cast<int32_t>(value.toArgb()));
}

std::string FFIViewModelInstanceEnumRuntime::nativeValue() const {
    const char* text = bindings_.getVMIEnum(handle_);
    return safeString(text, text == nullptr ? nullptr : bindings_.freeString.resolve());
}

void FFIViewModelInstanceEnumRuntime::setNativeValue(const std::string& value) {
    const std::string copy = value;
    bindings_.setVMIEnum(handle_, copy.c_str());
}

void FFIViewModelInstanceTriggerRuntime::setNativeValue(const bool& value) {
    if (value) bindings_.triggerVMI(handle_);
}

void FFIViewModelInstanceTriggerRuntime::trigger() {
    root_->requestAdvance();
    bindings_.triggerVMI(handle_);
}

std::size_t FFIViewModelInstanceListRuntime::length() const {
    return bindings_.vmiListSize(handle_);
}

std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> FFIViewModelInstanceListRuntime::instanceAt(
    int64_t index) const {
    if (index < 0) {
        throw RangeError("index: Invalid value: Not greater than or equal to 0: " +
                         std::to_string(index));
    }
    const std::size_t size = length();
    if (static_cast<uint64_t>(index) >= size) {
        const std::size_t again = length();
        throw RangeError("index: Invalid value: Not in inclusive range 0.." +
                         std::to_string(static_cast<int64_t>(again) - 1) + ": " +
                         std::to_string(index));
    }
    NativeHandle item = bindings_.vmiListInstanceAt(handle_, static_cast<int32_t>(index));
    if (item == nullptr) throw KavoError("Null Native Pointer, object may be disposed");
    return root_->wrap(item);
}

void FFIViewModelInstanceListRuntime::add(const FFIKavoViewModelInstanceRuntime& instance) {
    root_->requestAdvance();
    bindings_.vmiListAddInstance(handle_, instance.handle());
}

FFIBindableArtboard::~FFIBindableArtboard() {
    releaseFromDestructor([&] { dispose(); });
}

void FFIBindableArtboard::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    bindings_.deleteBindableArtboard(handle);
}

void FFIViewModelInstanceArtboardRuntime::setValue(const FFIBindableArtboard& artboard) {
    root_->requestAdvance();
    bindings_.setVMIArtboard(handle_, artboard.handle(), nullptr);
}

// Instances.

FFIKavoViewModelInstanceRuntime::FFIKavoViewModelInstanceRuntime(
    ViewModelBindings& bindings, NativeHandle handle,
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root)
    : bindings_(bindings), handle_(handle), root_(std::move(root)) {}

FFIKavoViewModelInstanceRuntime::~FFIKavoViewModelInstanceRuntime() {
    releaseFromDestructor([&] { dispose(); });
}

std::string FFIKavoViewModelInstanceRuntime::name() const {
    return safeString(bindings_.vmiRuntimeName(handle_));
}

template <class Value>
std::shared_ptr<Value> FFIKavoViewModelInstanceRuntime::find(
    const NativeFunction<NativeHandle(NativeHandle, const char*)>& lookup, std::string_view path) {
    const std::string copy(path);
    NativeHandle property = lookup(handle_, copy.c_str());
    if (property == nullptr) return nullptr;
    return std::make_shared<Value>(bindings_, property, sharedRoot());
}

std::shared_ptr<FFIViewModelInstanceNumberRuntime> FFIKavoViewModelInstanceRuntime::number(
    std::string_view path) {
    return find<FFIViewModelInstanceNumberRuntime>(bindings_.vmiNumberProperty, path);
}

std::shared_ptr<FFIViewModelInstanceStringRuntime> FFIKavoViewModelInstanceRuntime::string(
    std::string_view path) {
    return find<FFIViewModelInstanceStringRuntime>(bindings_.vmiStringProperty, path);
}

std::shared_ptr<FFIViewModelInstanceBooleanRuntime> FFIKavoViewModelInstanceRuntime::boolean(
    std::string_view path) {
    return find<FFIViewModelInstanceBooleanRuntime>(bindings_.vmiBooleanProperty, path);
}

std::shared_ptr<FFIViewModelInstanceColorRuntime> FFIKavoViewModelInstanceRuntime::color(
    std::string_view path) {
    return find<FFIViewModelInstanceColorRuntime>(bindings_.vmiColorProperty, path);
}

std::shared_ptr<FFIViewModelInstanceEnumRuntime> FFIKavoViewModelInstanceRuntime::enumerator(
    std::string_view path) {
    return find<FFIViewModelInstanceEnumRuntime>(bindings_.vmiEnumProperty, path);
}

std::shared_ptr<FFIViewModelInstanceTriggerRuntime> FFIKavoViewModelInstanceRuntime::trigger(
    std::string_view path) {
    return find<FFIViewModelInstanceTriggerRuntime>(bindings_.vmiTriggerProperty, path);
}

std::shared_ptr<FFIViewModelInstanceListRuntime> FFIKavoViewModelInstanceRuntime::list(
    std::string_view path) {
    return find<FFIViewModelInstanceListRuntime>(bindings_.vmiListProperty, path);
}

std::shared_ptr<FFIViewModelInstanceArtboardRuntime> FFIKavoViewModelInstanceRuntime::artboard(
    std::string_view path) {
    return find<FFIViewModelInstanceArtboardRuntime>(bindings_.vmiArtboardProperty, path);
}

uint64_t FFIKavoViewModelInstanceRuntime::nativeInstanceIdentity() const {
    if (handle_ == nullptr) return 0;
    return reinterpret_cast<uintptr_t>(bindings_.vmiRuntimeNativeInstance(handle_));
}

void FFIKavoViewModelInstanceRuntime::handleCallbacks() {
    const auto pass = callbacks_;
    for (const auto& entry : pass) {
        // A value destroyed by an earlier listener of this pass is skipped.
        if (auto value = entry.weak.lock()) value->handleListeners();
    }
}

void FFIKavoViewModelInstanceRuntime::addCallback(
    const std::shared_ptr<ViewModelInstanceObservableValue>& value) {
    if (!value) return;
    for (const auto& entry : callbacks_) {
        if (entry.value == value.get()) return;
    }
    callbacks_.push_back({value.get(), value});
}

void FFIKavoViewModelInstanceRuntime::removeCallback(const ViewModelInstanceObservableValue* value) {
    auto it = std::find_if(callbacks_.begin(), callbacks_.end(),
                           [&](const Observed& entry) { return entry.value == value; });
    if (it != callbacks_.end()) callbacks_.erase(it);
}

void FFIKavoViewModelInstanceRuntime::clearCallbacks() {
    auto values = std::move(callbacks_);
    callbacks_.clear();
    for (const auto& entry : values) {
        if (auto value = entry.weak.lock()) value->clearListeners();
    }
}

void FFIKavoViewModelInstanceRuntime::dispose() {
    clearCallbacks();
    removeAllAdvanceRequestListeners();
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    bindings_.deleteVMIRuntime(handle);
}

FFIKavoBindableViewModelInstanceRuntime::FFIKavoBindableViewModelInstanceRuntime(
    ViewModelBindings& bindings, NativeHandle handle,
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root)
    : FFIKavoViewModelInstanceRuntime(bindings, handle, std::move(root)) {}

std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> FFIKavoBindableViewModelInstanceRuntime::make(
    ViewModelBindings& bindings, NativeHandle handle,
    std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> root) {
    if (handle == nullptr) return nullptr;
    return std::make_shared<FFIKavoBindableViewModelInstanceRuntime>(bindings, handle,
                                                                     std::move(root));
}

std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> FFIKavoBindableViewModelInstanceRuntime::wrap(
    NativeHandle handle) {
    return make(bindings_, handle, sharedRoot());
}

FFIKavoBindableViewModelInstanceRuntime& FFIKavoBindableViewModelInstanceRuntime::rootInstance() {
    return root_ ? *root_ : *this;
}

std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime>
FFIKavoBindableViewModelInstanceRuntime::sharedRoot() {
    return root_ ? root_ : shared_from_this();
}

// View models and the file's entry points.

FFIKavoViewModelRuntime::~FFIKavoViewModelRuntime() {
    releaseFromDestructor([&] { dispose(); });
}

std::string FFIKavoViewModelRuntime::name() const {
    return safeString(bindings_.viewModelRuntimeName(handle_));
}

std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime> FFIKavoViewModelRuntime::createInstance() {
    return FFIKavoBindableViewModelInstanceRuntime::make(bindings_, bindings_.createVMIRuntime(handle_));
}

std::shared_ptr<FFIKavoBindableViewModelInstanceRuntime>
FFIKavoViewModelRuntime::createDefaultInstance() {
    return FFIKavoBindableViewModelInstanceRuntime::make(bindings_,
                                                         bindings_.createDefaultVMIRuntime(handle_));
}

void FFIKavoViewModelRuntime::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    bindings_.deleteViewModelRuntime(handle);
}

std::unique_ptr<FFIKavoViewModelRuntime> defaultArtboardViewModel(ViewModelBindings& bindings,
                                                                  NativeHandle file,
                                                                  const FFIKavoArtboard& artboard) {
    NativeHandle handle = bindings.fileDefaultArtboardViewModel(file, artboard.handle());
    if (handle == nullptr) return nullptr;
    return std::make_unique<FFIKavoViewModelRuntime>(bindings, handle);
}

std::unique_ptr<FFIBindableArtboard> artboardToBind(ViewModelBindings& bindings, NativeHandle file,
                                                    std::string_view name) {
    const std::string copy(name);
    NativeHandle handle = bindings.fileArtboardToBindNamed(file, copy.c_str());
    if (handle == nullptr) return nullptr;
    return std::make_unique<FFIBindableArtboard>(bindings, handle);
}

void bindViewModelInstance(ViewModelBindings& bindings, const FFIKavoArtboard& artboard,
                           const FFIKavoBindableViewModelInstanceRuntime& instance) {
    bindings.artboardSetVMIRuntime(artboard.handle(), instance.handle());
}

void bindViewModelInstance(ViewModelBindings& bindings, const FFIStateMachine& machine,
                           const FFIKavoBindableViewModelInstanceRuntime& instance) {
    bindings.stateMachineSetMainVMIRuntime(machine.handle(), instance.handle());
}

}  // namespace kavo::native
