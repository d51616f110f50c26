// The editor's own view-model instances mirrored into the runtime file it
// plays: instances, their values, data contexts, copies and serialized
// instances, and the reports of values the running content changed.
// UI thread only; reports arrive synchronously inside the editor's calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavo_native/runtime/view_model_bindings.hpp"

namespace kavo::native {

// A native view-model instance; whoever obtains one owns and releases it.
class FFIKavoInternalViewModelInstance {
public:
    FFIKavoInternalViewModelInstance(ViewModelBindings& bindings, NativeHandle handle)
        : bindings_(bindings), handle_(handle) {}
    ~FFIKavoInternalViewModelInstance();
    FFIKavoInternalViewModelInstance(const FFIKavoInternalViewModelInstance&) = delete;
    FFIKavoInternalViewModelInstance& operator=(const FFIKavoInternalViewModelInstance&) = delete;

    // The handle's address in decimal: two wrappers of one instance agree.
    std::string uniqueId() const;
    // The value handle of a property: its position in the view model (all
    // bits set when unknown), its name and its type key; null when none.
    NativeHandle propertyValuePointer(uint64_t index, std::string_view name, uint32_t typeKey) const;
    // Keeps only the properties at these runtime indices.
    void pruneToProperties(std::span<const uint32_t> indices);
    void dispose();
    NativeHandle handle() const { return handle_; }

private:
    ViewModelBindings& bindings_;
    NativeHandle handle_;
};

// The instances an artboard's data binds resolve against; owns its handle.
class FFIKavoInternalDataContext {
public:
    FFIKavoInternalDataContext(ViewModelBindings& bindings, NativeHandle handle)
        : bindings_(bindings), handle_(handle) {}
    ~FFIKavoInternalDataContext();
    FFIKavoInternalDataContext(const FFIKavoInternalDataContext&) = delete;
    FFIKavoInternalDataContext& operator=(const FFIKavoInternalDataContext&) = delete;

    // The instance at a position, in the order the context was built from;
    // null when there is none.
    std::unique_ptr<FFIKavoInternalViewModelInstance> instanceAt(uint64_t index) const;
    void dispose();
    NativeHandle handle() const { return handle_; }

private:
    ViewModelBindings& bindings_;
    NativeHandle handle_;
};

// The value classes; a report reaches a value only when its class is the
// one the report's callback accepts.
enum class InternalValueKind {
    number,
    string,
    boolean,
    color,
    enumIndex,
    trigger,
    symbolListIndex,
    asset,
    artboard,
    list,
    viewModel,
};

// One property value of a native instance, registered under the address
// the library reports its changes with.
class FFIInternalViewModelInstanceValueBase {
public:
    virtual ~FFIInternalViewModelInstanceValueBase();
    FFIInternalViewModelInstanceValueBase(const FFIInternalViewModelInstanceValueBase&) = delete;
    FFIInternalViewModelInstanceValueBase& operator=(const FFIInternalViewModelInstanceValueBase&) =
        delete;

    InternalValueKind kind() const { return kind_; }
    uint64_t callbackId() const { return callbackId_; }
    bool isSyncing() const { return isSyncing_; }
    NativeHandle handle() const { return handle_; }
    // Unregisters (only its own entry) and releases the value, once.
    void dispose();

protected:
    FFIInternalViewModelInstanceValueBase(ViewModelBindings& bindings, NativeHandle handle,
                                          InternalValueKind kind);
    // Reads the callback address and registers; called by each kind's
    // constructor, once the object is complete enough to be reported to.
    void registerCallback(const NativeFunction<NativeHandle(NativeHandle)>& getInstancePointer);
    // Runs `body` with the syncing flag set, unless it is set already.
    // False when skipped. The flag is cleared however the body ends; a body
    // that destroys this value is told apart and nothing is touched after.
    bool whileSyncing(const std::function<void()>& body);

    ViewModelBindings& bindings_;
    NativeHandle handle_;

private:
    InternalValueKind kind_;
    uint64_t callbackId_ = 0;
    bool isSyncing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A value of type T: pushes the editor's value and hands reported ones to
// its handler.
template <class T>
class FFIInternalViewModelInstanceValue : public FFIInternalViewModelInstanceValueBase {
public:
    using Handler = std::function<void(const std::optional<T>&)>;

    // Pushes the value unless a value is passing already (no echo).
    void setValue(const T& value) {
        whileSyncing([&] { applyValue(value); });
    }
    // A reported value: to the handler, unless one is passing already.
    void deliver(const std::optional<T>& value) {
        if (isSyncing() || !nativeChangeCallback) return;
        // A copy: the handler may replace itself or dispose the value.
        const Handler handler = nativeChangeCallback;
        whileSyncing([&] { handler(value); });
    }

    Handler nativeChangeCallback;

protected:
    using FFIInternalViewModelInstanceValueBase::FFIInternalViewModelInstanceValueBase;
    virtual void applyValue(const T& value) = 0;
};

// One kind: its class tag, value type, callback-address lookup and push.
template <InternalValueKind Kind, class T>
class FFIInternalViewModelInstanceScalar final : public FFIInternalViewModelInstanceValue<T> {
public:
    static constexpr InternalValueKind kKind = Kind;
    FFIInternalViewModelInstanceScalar(ViewModelBindings& bindings, NativeHandle handle);

protected:
    void applyValue(const T& value) override;
};

using FFIInternalViewModelInstanceNumber =
    FFIInternalViewModelInstanceScalar<InternalValueKind::number, double>;
using FFIInternalViewModelInstanceString =
    FFIInternalViewModelInstanceScalar<InternalValueKind::string, std::string>;
using FFIInternalViewModelInstanceBoolean =
    FFIInternalViewModelInstanceScalar<InternalValueKind::boolean, bool>;
// 32-bit ARGB.
using FFIInternalViewModelInstanceColor =
    FFIInternalViewModelInstanceScalar<InternalValueKind::color, int64_t>;
// Index of the selected value in the enum's value list.
using FFIInternalViewModelInstanceEnum =
    FFIInternalViewModelInstanceScalar<InternalValueKind::enumIndex, int64_t>;
using FFIInternalViewModelInstanceSymbolListIndex =
    FFIInternalViewModelInstanceScalar<InternalValueKind::symbolListIndex, int64_t>;
// Runtime index of a file asset (image, font and blob alike).
using FFIInternalViewModelInstanceAsset =
    FFIInternalViewModelInstanceScalar<InternalValueKind::asset, int64_t>;
// Runtime index of an artboard.
using FFIInternalViewModelInstanceArtboard =
    FFIInternalViewModelInstanceScalar<InternalValueKind::artboard, int64_t>;

// Fired from the editor with a count; reported firings carry the library's
// integer.
class FFIInternalViewModelInstanceTrigger final : public FFIInternalViewModelInstanceValue<int64_t> {
public:
    static constexpr InternalValueKind kKind = InternalValueKind::trigger;
    FFIInternalViewModelInstanceTrigger(ViewModelBindings& bindings, NativeHandle handle);
    // Fires `count` times at once, unless a value is passing already.
    void fire(uint32_t count);

protected:
    void applyValue(const int64_t&) override {}
};

using InternalInstanceList = std::vector<const FFIKavoInternalViewModelInstance*>;

// A list of nested instances; reports carry no value.
class FFIKavoInternalViewModelInstanceList final
    : public FFIInternalViewModelInstanceValue<InternalInstanceList> {
public:
    static constexpr InternalValueKind kKind = InternalValueKind::list;
    FFIKavoInternalViewModelInstanceList(ViewModelBindings& bindings, NativeHandle handle);
    std::size_t size() const;
    // The item at the index; the caller owns it.
    std::unique_ptr<FFIKavoInternalViewModelInstance> itemAt(uint64_t index) const;

protected:
    void applyValue(const InternalInstanceList& items) override;
};

// A property referring to another instance; reports carry no value.
class FFIKavoInternalViewModelInstanceViewModel final
    : public FFIInternalViewModelInstanceValue<const FFIKavoInternalViewModelInstance*> {
public:
    static constexpr InternalValueKind kKind = InternalValueKind::viewModel;
    FFIKavoInternalViewModelInstanceViewModel(ViewModelBindings& bindings, NativeHandle handle);
    // The instance referred to now (a wrapper even over a null handle).
    std::unique_ptr<FFIKavoInternalViewModelInstance> referenceViewModelInstance() const;

protected:
    void applyValue(const FFIKavoInternalViewModelInstance* const& instance) override;
};

// The process-wide registry of values by callback address, and the
// library's eleven report entry points.
class ViewModelCallbacks {
public:
    // Sets the entry; a later value under the same address replaces it.
    static void registerValue(uint64_t callbackId, FFIInternalViewModelInstanceValueBase* value);
    // Clears the entry only while it still holds `value`: an address the
    // library reused belongs to the newer value.
    static void unregisterValue(uint64_t callbackId, const FFIInternalViewModelInstanceValueBase* value);
    static FFIInternalViewModelInstanceValueBase* find(uint64_t callbackId);
    static std::size_t registeredCount();
    // Hands the entry points to the library (when it takes them).
    static void install(ViewModelBindings& bindings);

    static void numberCallback(uint64_t id, float value) noexcept;
    static void booleanCallback(uint64_t id, bool value) noexcept;
    static void colorCallback(uint64_t id, uint32_t value) noexcept;
    static void stringCallback(uint64_t id, const char* value) noexcept;
    static void triggerCallback(uint64_t id, int32_t value) noexcept;
    static void enumCallback(uint64_t id, int32_t value) noexcept;
    static void symbolListIndexCallback(uint64_t id, int32_t value) noexcept;
    static void assetCallback(uint64_t id, int32_t value) noexcept;
    static void artboardCallback(uint64_t id, int32_t value) noexcept;
    static void listCallback(uint64_t id) noexcept;
    static void viewModelCallback(uint64_t id) noexcept;
};

// The file-level operations of the editor's bridge over one runtime file.
class FFIKavoFileViewModels {
public:
    FFIKavoFileViewModels(ViewModelBindings& bindings, NativeHandle file)
        : bindings_(bindings), file_(file) {}

    // Entry i names instance instanceIndices[i] of view model
    // viewModelIndices[i]. Null for none; RangeError when the second list is
    // shorter than the first.
    std::unique_ptr<FFIKavoInternalDataContext> dataContextFromInstances(
        std::span<const uint64_t> viewModelIndices, std::span<const uint64_t> instanceIndices);
    std::unique_ptr<FFIKavoInternalDataContext> dataContextFromNativeInstances(
        std::span<const FFIKavoInternalViewModelInstance* const> instances,
        const FFIKavoInternalDataContext* parent);
    std::unique_ptr<FFIKavoInternalViewModelInstance> copyViewModelInstance(uint64_t viewModelIndex,
                                                                           uint64_t instanceIndex);
    // The instance's bytes copied out of the library (which releases its
    // buffer in every case); nothing when it gave none.
    std::optional<std::vector<uint8_t>> requestSerializedViewModelInstance(
        const FFIKavoInternalViewModelInstance& instance);
    void clearViewModelInstances();
    // Nothing for callback id 0 or when the value holds no asset of the file.
    std::optional<uint32_t> resolveAssetImageRuntimeIndex(uint64_t callbackId);
    std::optional<uint32_t> resolveAssetFontRuntimeIndex(uint64_t callbackId);
    // The image the value holds now; null when none. The caller owns it.
    NativeHandle assetRenderImage(uint64_t callbackId);

private:
    ViewModelBindings& bindings_;
    NativeHandle file_;
};

}  // namespace kavo::native
