// The runtime player's native functions: files, artboard instances and
// animation instances, each looked up once on first use.
#pragma once

#include <cstdint>
#include <memory>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/ffi/render_bindings.hpp"

namespace kavo::native {

struct StateMachineBindings;
struct ViewModelBindings;

struct RuntimeBindings {
    explicit RuntimeBindings(SymbolSource& source);
    ~RuntimeBindings();
    // The instance over DynamicLibraryHelper::open().
    static RuntimeBindings& instance();

    using AssetLoader = bool (*)(NativeHandle, const uint8_t*, int32_t);
    using InterpolatorCallback = float (*)(uint32_t, float);

    SymbolSource& source;

    // Files and their assets.
    NativeFunction<NativeHandle(const uint8_t*, uint64_t, NativeHandle, AssetLoader, NativeHandle)>
        loadKavoFile;
    NativeFunction<void(NativeHandle)> deleteKavoFile;
    NativeFunction<NativeHandle(NativeHandle, const char*, bool)> fileArtboardNamed;
    NativeFunction<NativeHandle(NativeHandle, uint32_t, bool)> fileArtboardByIndex;
    NativeFunction<NativeHandle(NativeHandle, bool)> fileArtboardDefault;
    OptionalNativeFunction<uint32_t(NativeHandle, uint64_t, const uint8_t*, uint64_t)>
        fileReplaceArtboard;
    NativeFunction<void(NativeHandle, NativeHandle)> fileSetScriptingVM;
    NativeFunction<uint16_t(NativeHandle)> fileAssetCoreType;
    NativeFunction<const char*(NativeHandle)> fileAssetName;
    NativeFunction<bool(NativeHandle, NativeHandle)> fileAssetSetRenderImage;
    NativeFunction<bool(NativeHandle, NativeHandle)> fileAssetSetFont;
    NativeFunction<void(NativeHandle)> deleteFileAsset;
    NativeFunction<void(InterpolatorCallback)> initInterpolatorCallbacks;
    NativeFunction<void()> advanceFrameId;

    // Artboard instances.
    NativeFunction<void(NativeHandle)> deleteArtboardInstance;
    NativeFunction<bool(NativeHandle, float, int32_t)> artboardAdvance;
    NativeFunction<bool(NativeHandle)> artboardUpdatePass;
    NativeFunction<bool(NativeHandle)> artboardHasComponentDirt;
    NativeFunction<void(NativeHandle, NativeHandle)> artboardDraw;
    NativeFunction<void(NativeHandle, NativeHandle)> artboardDrawInternal;
    NativeFunction<void(NativeHandle, float*)> artboardBounds;
    NativeFunction<void(NativeHandle, float*)> artboardWorldBounds;
    NativeFunction<void(NativeHandle, float*)> artboardLayoutBounds;
    OptionalNativeFunction<void(NativeHandle, float*)> artboardSelfTransform;
    NativeFunction<const char*(NativeHandle)> artboardName;
    NativeFunction<NativeHandle(NativeHandle)> artboardGetInnerPointer;
    NativeFunction<bool(NativeHandle)> artboardGetFrameOrigin;
    NativeFunction<bool(NativeHandle, bool)> artboardSetFrameOrigin;
    NativeFunction<float(NativeHandle)> artboardGetWidth;
    NativeFunction<void(NativeHandle, float)> artboardSetWidth;
    NativeFunction<void(NativeHandle, float)> artboardSetHeight;
    NativeFunction<float(NativeHandle)> artboardGetOriginalWidth;
    NativeFunction<float(NativeHandle)> artboardGetOriginalHeight;

    // Animation instances.
    NativeFunction<NativeHandle(NativeHandle, const char*)> artboardAnimationNamed;
    NativeFunction<uint64_t(NativeHandle)> artboardAnimationCount;
    NativeFunction<NativeHandle(NativeHandle, uint64_t)> artboardAnimationAt;
    NativeFunction<void(NativeHandle)> animationInstanceDelete;
    NativeFunction<const char*(NativeHandle)> animationInstanceName;
    NativeFunction<float(NativeHandle)> animationInstanceGetTime;
    NativeFunction<void(NativeHandle, float)> animationInstanceSetTime;
    NativeFunction<float(NativeHandle)> animationInstanceGetDuration;
    NativeFunction<float(NativeHandle, float)> animationInstanceGetLocalSeconds;
    NativeFunction<bool(NativeHandle, float)> animationInstanceAdvance;
    NativeFunction<void(NativeHandle, float)> animationInstanceApply;
    NativeFunction<bool(NativeHandle, float)> animationInstanceAdvanceAndApply;

    // State machine lookups.
    NativeFunction<NativeHandle(NativeHandle)> artboardStateMachineDefault;
    NativeFunction<NativeHandle(NativeHandle, const char*)> artboardStateMachineNamed;
    NativeFunction<uint64_t(NativeHandle)> artboardStateMachineCount;
    NativeFunction<NativeHandle(NativeHandle, uint64_t)> artboardStateMachineAt;

    NativeFunction<void(const char*)> freeString;

    // The state machine family, over the same source.
    std::unique_ptr<StateMachineBindings> stateMachines;
    // The view-model family, over the same source.
    std::unique_ptr<ViewModelBindings> viewModels;
};

}  // namespace kavo::native
