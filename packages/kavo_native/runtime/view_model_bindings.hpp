// The runtime library's view-model functions: the public instances that
// small runtime files are driven through, the editor-side instances and
// data contexts, and the value-change callbacks. Each looked up on first use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/ffi/render_bindings.hpp"

namespace kavo::native {

// The record through which the library hands back serialized bytes; the
// caller allocates it zero-filled and the library owns `buffer`.
struct ViewModelInstanceBufferResponse {
    uint8_t* buffer;
    int64_t bufferSize;
};
static_assert(sizeof(ViewModelInstanceBufferResponse) == 16);

// The eleven value-change entry points, in the order the library takes them.
using VmNumberCallback = void (*)(uint64_t, float);
using VmBooleanCallback = void (*)(uint64_t, bool);
using VmColorCallback = void (*)(uint64_t, uint32_t);
using VmStringCallback = void (*)(uint64_t, const char*);
using VmIntCallback = void (*)(uint64_t, int32_t);
using VmSignalCallback = void (*)(uint64_t);

struct ViewModelBindings {
    explicit ViewModelBindings(SymbolSource& source);
    // The instance over DynamicLibraryHelper::open().
    static ViewModelBindings& instance();

    using N = NativeHandle;

    // Public view models and their instances.
    NativeFunction<N(N, N)> fileDefaultArtboardViewModel;
    NativeFunction<N(N, const char*)> fileArtboardToBindNamed;
    NativeFunction<void(N)> deleteViewModelRuntime;
    NativeFunction<const char*(N)> viewModelRuntimeName;
    NativeFunction<N(N)> createVMIRuntime;
    NativeFunction<N(N)> createDefaultVMIRuntime;
    NativeFunction<void(N)> deleteVMIRuntime;
    NativeFunction<const char*(N)> vmiRuntimeName;
    NativeFunction<N(N)> vmiRuntimeNativeInstance;
    NativeFunction<N(N, const char*)> vmiNumberProperty;
    NativeFunction<N(N, const char*)> vmiStringProperty;
    NativeFunction<N(N, const char*)> vmiBooleanProperty;
    NativeFunction<N(N, const char*)> vmiColorProperty;
    NativeFunction<N(N, const char*)> vmiEnumProperty;
    NativeFunction<N(N, const char*)> vmiTriggerProperty;
    NativeFunction<N(N, const char*)> vmiListProperty;
    NativeFunction<N(N, const char*)> vmiArtboardProperty;
    NativeFunction<void(N)> deleteVMIValueRuntime;
    NativeFunction<bool(N)> vmiValueHasChanged;
    NativeFunction<void(N)> vmiValueClearChanges;
    NativeFunction<float(N)> getVMINumber;
    NativeFunction<void(N, float)> setVMINumber;
    NativeFunction<const char*(N)> getVMIString;
    NativeFunction<void(N, const char*)> setVMIString;
    NativeFunction<bool(N)> getVMIBoolean;
    NativeFunction<void(N, bool)> setVMIBoolean;
    NativeFunction<int32_t(N)> getVMIColor;
    NativeFunction<void(N, int32_t)> setVMIColor;
    NativeFunction<const char*(N)> getVMIEnum;
    NativeFunction<void(N, const char*)> setVMIEnum;
    NativeFunction<void(N)> triggerVMI;
    NativeFunction<std::size_t(N)> vmiListSize;
    NativeFunction<N(N, int32_t)> vmiListInstanceAt;
    NativeFunction<void(N, N)> vmiListAddInstance;
    NativeFunction<void(N, N, N)> setVMIArtboard;
    NativeFunction<void(N)> deleteBindableArtboard;
    NativeFunction<void(N, N)> artboardSetVMIRuntime;
    NativeFunction<void(N, N)> stateMachineSetMainVMIRuntime;

    // Editor-side instances, values and data contexts.
    NativeFunction<void(N)> deleteViewModelInstance;
    NativeFunction<void(N)> deleteDataContext;
    NativeFunction<void(N)> deleteViewModelInstanceValue;
    NativeFunction<N(N, uint64_t, const char*, uint32_t)> viewModelInstancePropertyValue;
    NativeFunction<void(N, const uint32_t*, uint64_t)> pruneToProperties;
    NativeFunction<N(N, const uint64_t*, const uint64_t*, uint64_t)> dataContextFromInstances;
    NativeFunction<N(N*, uint64_t, N)> dataContextFromInstancePointers;
    NativeFunction<N(N, uint64_t)> dataContextInstanceAt;
    NativeFunction<N(N, uint64_t, uint64_t)> copyViewModelInstance;
    NativeFunction<bool(N, N, ViewModelInstanceBufferResponse*)> serializeInstance;
    NativeFunction<void(ViewModelInstanceBufferResponse*)> freeSerializedData;
    NativeFunction<void(N)> clearRuntimeViewModelInstances;

    NativeFunction<N(N)> numberCallback;
    NativeFunction<N(N)> stringCallback;
    NativeFunction<N(N)> booleanCallback;
    NativeFunction<N(N)> colorCallback;
    NativeFunction<N(N)> enumCallback;
    NativeFunction<N(N)> triggerCallback;
    NativeFunction<N(N)> symbolListIndexCallback;
    NativeFunction<N(N)> assetCallback;
    NativeFunction<N(N)> artboardCallback;
    NativeFunction<N(N)> listCallback;
    NativeFunction<N(N)> viewModelCallback;

    NativeFunction<void(N, float)> setNumberValue;
    NativeFunction<void(N, const char*)> setStringValue;
    NativeFunction<void(N, bool)> setBooleanValue;
    NativeFunction<void(N, uint64_t)> setColorValue;
    NativeFunction<void(N, uint32_t)> setEnumValue;
    NativeFunction<void(N, uint32_t)> fireTrigger;
    NativeFunction<void(N, uint32_t)> setSymbolListIndexValue;
    NativeFunction<void(N, uint32_t)> setAssetValue;
    NativeFunction<void(N, uint32_t)> setArtboardValue;
    NativeFunction<void(N, N*, uint64_t)> setListValue;
    NativeFunction<void(N, N)> setViewModelValue;
    NativeFunction<std::size_t(N)> listSize;
    NativeFunction<N(N, uint64_t)> listItemViewModel;
    NativeFunction<N(N)> referenceViewModel;

    // Value-change reports and the asset questions their handlers ask.
    OptionalNativeFunction<void(VmNumberCallback, VmBooleanCallback, VmColorCallback,
                                VmStringCallback, VmIntCallback, VmIntCallback, VmIntCallback,
                                VmIntCallback, VmIntCallback, VmSignalCallback, VmSignalCallback)>
        initBindingCallbacks;
    NativeFunction<uint32_t(N, N)> assetImageResolveRuntimeIndex;
    NativeFunction<uint32_t(N, N)> assetFontResolveRuntimeIndex;
    NativeFunction<N(N)> assetImageRenderImage;

    NativeFunction<void(const char*)> freeString;
};

}  // namespace kavo::native
