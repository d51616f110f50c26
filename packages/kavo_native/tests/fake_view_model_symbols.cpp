// One recording function per native symbol of the view-model bindings.
#include "fake_symbol_source.hpp"
#include "kavo_native/runtime/view_model_bindings.hpp"

namespace kavo::native::testing {

void FakeSymbolSource::addViewModelSymbols() {
    using N = NativeHandle;
    add<"kavoFileDefaultArtboardViewModelRuntime", N(N, N)>();
    add<"kavoFileArtboardToBindNamed", N(N, const char*)>();
    add<"deleteViewModelRuntime", void(N)>();
    add<"viewModelRuntimeName", const char*(N)>();
    add<"createVMIRuntime", N(N)>();
    add<"createDefaultVMIRuntime", N(N)>();
    add<"deleteVMIRuntime", void(N)>();
    add<"vmiRuntimeName", const char*(N)>();
    add<"vmiRuntimeNativeInstance", N(N)>();
    add<"vmiRuntimeGetNumberProperty", N(N, const char*)>();
    add<"vmiRuntimeGetStringProperty", N(N, const char*)>();
    add<"vmiRuntimeGetBooleanProperty", N(N, const char*)>();
    add<"vmiRuntimeGetColorProperty", N(N, const char*)>();
    add<"vmiRuntimeGetEnumProperty", N(N, const char*)>();
    add<"vmiRuntimeGetTriggerProperty", N(N, const char*)>();
    add<"vmiRuntimeGetListProperty", N(N, const char*)>();
    add<"vmiRuntimeGetArtboardProperty", N(N, const char*)>();
    add<"deleteVMIValueRuntime", void(N)>();
    add<"vmiValueRuntimeHasChanged", bool(N)>();
    add<"vmiValueRuntimeClearChanges", void(N)>();
    add<"getVMINumberRuntimeValue", float(N)>();
    add<"setVMINumberRuntimeValue", void(N, float)>();
    add<"getVMIStringRuntimeValue", const char*(N)>();
    add<"setVMIStringRuntimeValue", void(N, const char*)>();
    add<"getVMIBooleanRuntimeValue", bool(N)>();
    add<"setVMIBooleanRuntimeValue", void(N, bool)>();
    add<"getVMIColorRuntimeValue", int32_t(N)>();
    add<"setVMIColorRuntimeValue", void(N, int32_t)>();
    add<"getVMIEnumRuntimeValue", const char*(N)>();
    add<"setVMIEnumRuntimeValue", void(N, const char*)>();
    add<"triggerVMITriggerRuntime", void(N)>();
    add<"getVMIListRuntimeSize", std::size_t(N)>();
    add<"vmiListRuntimeInstanceAt", N(N, int32_t)>();
    add<"vmiListRuntimeAddInstance", void(N, N)>();
    add<"setVMIArtboardRuntimeValue", void(N, N, N)>();
    add<"deleteBindableArtboard", void(N)>();
    add<"artboardSetVMIRuntime", void(N, N)>();
    add<"stateMachineSetMainVMIRuntime", void(N, N)>();

    add<"deleteViewModelInstance", void(N)>();
    add<"deleteDataContext", void(N)>();
    add<"deleteViewModelInstanceValue", void(N)>();
    add<"viewModelInstancePropertyValue", N(N, uint64_t, const char*, uint32_t)>();
    add<"pruneViewModelInstanceToProperties", void(N, const uint32_t*, uint64_t)>();
    add<"kavoDataContextFromInstances", N(N, const uint64_t*, const uint64_t*, uint64_t)>();
    add<"dataContextFromViewModelInstancePointers", N(N*, uint64_t, N)>();
    add<"dataContextViewModelInstanceAt", N(N, uint64_t)>();
    add<"copyViewModelInstance", N(N, uint64_t, uint64_t)>();
    add<"serializeViewModelInstanceByPointer", bool(N, N, ViewModelInstanceBufferResponse*)>();
    add<"freeViewModelInstanceSerializedData", void(ViewModelInstanceBufferResponse*)>();
    add<"clearRuntimeViewModelInstances", void(N)>();
    add<"setViewModelInstanceNumberCallback", N(N)>();
    add<"setViewModelInstanceStringCallback", N(N)>();
    add<"setViewModelInstanceBooleanCallback", N(N)>();
    add<"setViewModelInstanceColorCallback", N(N)>();
    add<"setViewModelInstanceEnumCallback", N(N)>();
    add<"setViewModelInstanceTriggerCallback", N(N)>();
    add<"setViewModelInstanceSymbolListIndexCallback", N(N)>();
    add<"setViewModelInstanceAssetCallback", N(N)>();
    add<"setViewModelInstanceArtboardCallback", N(N)>();
    add<"setViewModelInstanceListCallback", N(N)>();
    add<"setViewModelInstanceViewModelCallback", N(N)>();
    add<"setViewModelInstanceNumberValue", void(N, float)>();
    add<"setViewModelInstanceStringValue", void(N, const char*)>();
    add<"setViewModelInstanceBooleanValue", void(N, bool)>();
    add<"setViewModelInstanceColorValue", void(N, uint64_t)>();
    add<"setViewModelInstanceEnumValue", void(N, uint32_t)>();
    add<"fireViewModelInstanceTrigger", void(N, uint32_t)>();
    add<"setViewModelInstanceSymbolListIndexValue", void(N, uint32_t)>();
    add<"setViewModelInstanceAssetValue", void(N, uint32_t)>();
    add<"setViewModelInstanceArtboardValue", void(N, uint32_t)>();
    add<"setViewModelInstanceListValue", void(N, N*, uint64_t)>();
    add<"setViewModelInstanceViewModelValue", void(N, N)>();
    add<"viewModelInstanceListSize", std::size_t(N)>();
    add<"viewModelInstanceListItemViewModel", N(N, uint64_t)>();
    add<"viewModelInstanceReferenceViewModel", N(N)>();
    add<"initBindingCallbacks", void(VmNumberCallback, VmBooleanCallback, VmColorCallback,
                                     VmStringCallback, VmIntCallback, VmIntCallback, VmIntCallback,
                                     VmIntCallback, VmIntCallback, VmSignalCallback,
                                     VmSignalCallback)>();
    add<"viewModelInstanceAssetImageResolveRuntimeIndex", uint32_t(N, N)>();
    add<"viewModelInstanceAssetFontResolveRuntimeIndex", uint32_t(N, N)>();
    add<"viewModelInstanceAssetImageRenderImage", N(N)>();
}

}  // namespace kavo::native::testing
