// One recording function per native symbol of the runtime player bindings.
#include "fake_symbol_source.hpp"
#include "kavo_native/runtime/runtime_bindings.hpp"

namespace kavo::native::testing {

void FakeSymbolSource::addRuntimeSymbols() {
    using N = NativeHandle;
    add<"loadKavoFile", N(const uint8_t*, uint64_t, N, RuntimeBindings::AssetLoader, N)>();
    add<"deleteKavoFile", void(N)>();
    add<"kavoFileArtboardNamed", N(N, const char*, bool)>();
    add<"kavoFileArtboardByIndex", N(N, uint32_t, bool)>();
    add<"kavoFileArtboardDefault", N(N, bool)>();
    add<"kavoFileReplaceArtboard", uint32_t(N, uint64_t, const uint8_t*, uint64_t)>();
    add<"kavoFileSetScriptingVM", void(N, N)>();
    add<"kavoFileAssetCoreType", uint16_t(N)>();
    add<"kavoFileAssetName", const char*(N)>();
    add<"kavoFileAssetSetRenderImage", bool(N, N)>();
    add<"kavoFileAssetSetFont", bool(N, N)>();
    add<"deleteFileAsset", void(N)>();
    add<"initInterpolatorCallbacks", void(RuntimeBindings::InterpolatorCallback)>();
    add<"kavoAdvanceFrameId", void()>();
    add<"deleteArtboardInstance", void(N)>();
    add<"kavoArtboardAdvance", bool(N, float, int32_t)>();
    add<"kavoArtboardUpdatePass", bool(N)>();
    add<"kavoArtboardHasComponentDirt", bool(N)>();
    add<"artboardDraw", void(N, N)>();
    add<"artboardDrawInternal", void(N, N)>();
    add<"artboardBounds", void(N, float*)>();
    add<"artboardWorldBounds", void(N, float*)>();
    add<"artboardLayoutBounds", void(N, float*)>();
    add<"artboardSelfTransform", void(N, float*)>();
    add<"artboardName", const char*(N)>();
    add<"artboardGetInnerPointer", N(N)>();
    add<"artboardGetFrameOrigin", bool(N)>();
    add<"artboardSetFrameOrigin", bool(N, bool)>();
    add<"kavoArtboardGetWidth", float(N)>();
    add<"kavoArtboardSetWidth", void(N, float)>();
    add<"kavoArtboardSetHeight", void(N, float)>();
    add<"kavoArtboardGetOriginalWidth", float(N)>();
    add<"kavoArtboardGetOriginalHeight", float(N)>();
    add<"artboardAnimationNamed", N(N, const char*)>();
    add<"artboardAnimationCount", uint64_t(N)>();
    add<"artboardAnimationAt", N(N, uint64_t)>();
    add<"animationInstanceDelete", void(N)>();
    add<"animationInstanceName", const char*(N)>();
    add<"animationInstanceGetTime", float(N)>();
    add<"animationInstanceSetTime", void(N, float)>();
    add<"animationInstanceGetDuration", float(N)>();
    add<"animationInstanceGetLocalSeconds", float(N, float)>();
    add<"animationInstanceAdvance", bool(N, float)>();
    add<"animationInstanceApply", void(N, float)>();
    add<"animationInstanceAdvanceAndApply", bool(N, float)>();
    add<"kavoArtboardStateMachineDefault", N(N)>();
    add<"kavoArtboardStateMachineNamed", N(N, const char*)>();
    add<"artboardStateMachineCount", uint64_t(N)>();
    add<"kavoArtboardStateMachineAt", N(N, uint64_t)>();

    add<"deleteStateMachineInstance", void(N)>();
    add<"stateMachineInstanceName", const char*(N)>();
    add<"stateMachineInstanceAdvance", bool(N, float, bool)>();
    add<"stateMachineInstanceAdvanceAndApply", bool(N, float)>();
    add<"stateMachineInstanceStateChangedCount", uint64_t(N)>();
    add<"stateMachineInstanceStateChangedNameByIndex", const char*(N, uint64_t)>();
    add<"stateMachineGetReportedEventCount", std::size_t(N)>();
    add<"stateMachineInstancePointerDown", uint8_t(N, float, float, int32_t, int32_t)>();
    add<"stateMachineInstancePointerUp", uint8_t(N, float, float, int32_t, int32_t)>();
    add<"stateMachineInstancePointerMove", uint8_t(N, float, float, float, int32_t)>();
    add<"stateMachineInstancePointerExit", uint8_t(N, float, float, int32_t)>();
    add<"stateMachineInstanceHitTest", bool(N, float, float)>();
    add<"stateMachineInstancePointerScroll",
        uint8_t(N, float, float, float, float, uint8_t, uint8_t, float, int32_t)>();
    add<"stateMachineInstanceDragStart", uint8_t(N, float, float, float, int32_t)>();
    add<"stateMachineInstanceDragEnd", uint8_t(N, float, float, float, int32_t)>();
    add<"stateMachineInstanceWantsScroll", uint8_t(N, float, float, float, float, uint8_t, uint8_t)>();
    add<"stateMachineInstanceHasScrollTargetAt", uint8_t(N, float, float)>();
    add<"stateMachineInstanceScrollOccludedAt", uint8_t(N, float, float)>();
    add<"stateMachineInstanceHasScrollLatch", uint8_t(N)>();
    add<"stateMachineInstanceCancelScroll", void(N)>();
    add<"stateMachineInstanceListensToButtonAt", uint8_t(N, float, float, int32_t)>();
    add<"stateMachineBind", void(N)>();
    add<"stateMachineGetFocusManager", N(N)>();
    add<"stateMachineInstanceDispatchGamepadInvocation", void(N, N)>();
    add<"makeGamepadInvocation", N(uint8_t, int32_t, uint64_t, const float*, uint64_t, const float*,
                                   uint64_t, uint8_t, uint8_t, uint8_t, float)>();
    add<"deleteGamepadInvocation", void(N)>();
    add<"setStateMachineInputChangedCallback", void(N, void (*)(void*, uint64_t))>();
    add<"setStateMachineDataBindChangedCallback", void(N, void (*)())>();
    add<"stateMachineInput", N(N, uint64_t)>();
    add<"stateMachineInstanceBoolean", N(N, const char*, N)>();
    add<"stateMachineInstanceNumber", N(N, const char*, N)>();
    add<"stateMachineInstanceTrigger", N(N, const char*, N)>();
    add<"stateMachineInputType", uint16_t(N)>();
    add<"stateMachineInputName", const char*(N)>();
    add<"getBooleanValue", bool(N)>();
    add<"setBooleanValue", void(N, bool)>();
    add<"getNumberValue", float(N)>();
    add<"setNumberValue", void(N, float)>();
    add<"fireTrigger", void(N)>();
    add<"deleteInput", void(N)>();
    add<"getEventName", const char*(N)>();
    add<"getOpenUrlEventUrl", const char*(N)>();
    add<"getOpenUrlEventTarget", uint32_t(N)>();
    add<"getAudioEventAssetId", uint32_t(N)>();
    add<"getAudioEventAssetName", const char*(N)>();
    add<"getAudioEventVolume", float(N)>();
    add<"getEventCustomPropertyCount", std::size_t(N)>();
    add<"deleteEvent", void(N)>();
    add<"getCustomPropertyNumber", float(N)>();
    add<"getCustomPropertyBoolean", bool(N)>();
    add<"getCustomPropertyString", const char*(N)>();
    add<"deleteCustomProperty", void(N)>();
}

}  // namespace kavo::native::testing
