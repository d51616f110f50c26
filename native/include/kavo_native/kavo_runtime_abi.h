// The C interface of the runtime player in libkavo_native: decoded runtime
// files, artboard instances and animation instances. Same conventions as
// kavo_native_abi.h: opaque handles, 32-bit floats, texts as NUL-terminated
// UTF-8 (caller-owned ones are freed with freeString).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kavo_native/kavo_native_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KavoRuntimeFile KavoRuntimeFile;
typedef struct KavoArtboardInstance KavoArtboardInstance;
typedef struct KavoAnimationInstance KavoAnimationInstance;
typedef struct KavoStateMachineInstance KavoStateMachineInstance;
typedef struct KavoFileAsset KavoFileAsset;

// Called once for each asset met while decoding; true when the program
// supplied the asset's content itself.
typedef bool (*KavoAssetLoaderCallback)(KavoFileAsset* asset, const uint8_t* bytes,
                                        int32_t length);
// A scripted interpolator's curve: id and fraction in, fraction out.
typedef float (*KavoInterpolatorCallback)(uint32_t id, float fraction);

// Files. A file keeps its bytes; null when they cannot be decoded.
KAVO_NATIVE_EXPORT KavoRuntimeFile* loadKavoFile(const uint8_t* bytes, uint64_t length,
                                                 KavoFactory* factory,
                                                 KavoAssetLoaderCallback assetLoader,
                                                 void* scriptingMachine);
KAVO_NATIVE_EXPORT void deleteKavoFile(KavoRuntimeFile* file);
// Puts one artboard's records, as exported, in place of the artboard at the
// index: 1 when done, 0 (file unchanged) for empty or undecodable records or
// no such artboard. Instances made before keep what they were made from.
KAVO_NATIVE_EXPORT uint32_t kavoFileReplaceArtboard(KavoRuntimeFile* file, uint64_t index,
                                                    const uint8_t* bytes, uint64_t length);
KAVO_NATIVE_EXPORT KavoArtboardInstance* kavoFileArtboardNamed(KavoRuntimeFile* file,
                                                               const char* name,
                                                               bool frameOrigin);
KAVO_NATIVE_EXPORT KavoArtboardInstance* kavoFileArtboardByIndex(KavoRuntimeFile* file,
                                                                 uint32_t index, bool frameOrigin);
KAVO_NATIVE_EXPORT KavoArtboardInstance* kavoFileArtboardDefault(KavoRuntimeFile* file,
                                                                 bool frameOrigin);
KAVO_NATIVE_EXPORT void kavoFileSetScriptingVM(KavoRuntimeFile* file, void* scriptingMachine);
KAVO_NATIVE_EXPORT uint16_t kavoFileAssetCoreType(KavoFileAsset* asset);
KAVO_NATIVE_EXPORT const char* kavoFileAssetName(KavoFileAsset* asset);
KAVO_NATIVE_EXPORT bool kavoFileAssetSetRenderImage(KavoFileAsset* asset, KavoRenderImage* image);
KAVO_NATIVE_EXPORT bool kavoFileAssetSetFont(KavoFileAsset* asset, KavoFont* font);
KAVO_NATIVE_EXPORT void deleteFileAsset(KavoFileAsset* asset);
KAVO_NATIVE_EXPORT void initInterpolatorCallbacks(KavoInterpolatorCallback callback);
// Marks the start of a new frame of advances.
KAVO_NATIVE_EXPORT void kavoAdvanceFrameId(void);

// Artboard instances: each has a store of its own.
KAVO_NATIVE_EXPORT void deleteArtboardInstance(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT bool kavoArtboardAdvance(KavoArtboardInstance* artboard, float seconds,
                                            int32_t flags);
KAVO_NATIVE_EXPORT bool kavoArtboardUpdatePass(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT bool kavoArtboardHasComponentDirt(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT void artboardDraw(KavoArtboardInstance* artboard, KavoRenderer* renderer);
KAVO_NATIVE_EXPORT void artboardDrawInternal(KavoArtboardInstance* artboard,
                                             KavoRenderer* renderer);
// Boxes as min x, min y, max x, max y.
KAVO_NATIVE_EXPORT void artboardBounds(KavoArtboardInstance* artboard, float* out);
KAVO_NATIVE_EXPORT void artboardWorldBounds(KavoArtboardInstance* artboard, float* out);
KAVO_NATIVE_EXPORT void artboardLayoutBounds(KavoArtboardInstance* artboard, float* out);
KAVO_NATIVE_EXPORT const char* artboardName(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT void* artboardGetInnerPointer(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT bool artboardGetFrameOrigin(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT bool artboardSetFrameOrigin(KavoArtboardInstance* artboard, bool frameOrigin);
KAVO_NATIVE_EXPORT float kavoArtboardGetWidth(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT void kavoArtboardSetWidth(KavoArtboardInstance* artboard, float value);
KAVO_NATIVE_EXPORT void kavoArtboardSetHeight(KavoArtboardInstance* artboard, float value);
KAVO_NATIVE_EXPORT float kavoArtboardGetOriginalWidth(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT float kavoArtboardGetOriginalHeight(KavoArtboardInstance* artboard);

// Linear animations of an instance; an animation instance keeps the
// instance's store alive.
KAVO_NATIVE_EXPORT KavoAnimationInstance* artboardAnimationNamed(KavoArtboardInstance* artboard,
                                                                 const char* name);
KAVO_NATIVE_EXPORT uint64_t artboardAnimationCount(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT KavoAnimationInstance* artboardAnimationAt(KavoArtboardInstance* artboard,
                                                              uint64_t index);
KAVO_NATIVE_EXPORT void animationInstanceDelete(KavoAnimationInstance* animation);
// Caller-owned (freeString).
KAVO_NATIVE_EXPORT const char* animationInstanceName(KavoAnimationInstance* animation);
KAVO_NATIVE_EXPORT float animationInstanceGetTime(KavoAnimationInstance* animation);
KAVO_NATIVE_EXPORT void animationInstanceSetTime(KavoAnimationInstance* animation, float seconds);
KAVO_NATIVE_EXPORT float animationInstanceGetDuration(KavoAnimationInstance* animation);
KAVO_NATIVE_EXPORT float animationInstanceGetLocalSeconds(KavoAnimationInstance* animation,
                                                          float seconds);
KAVO_NATIVE_EXPORT bool animationInstanceAdvance(KavoAnimationInstance* animation, float elapsed);
KAVO_NATIVE_EXPORT void animationInstanceApply(KavoAnimationInstance* animation, float mix);
KAVO_NATIVE_EXPORT bool animationInstanceAdvanceAndApply(KavoAnimationInstance* animation,
                                                         float elapsed);

// State machines: the player runs none yet, so lookups answer null and 0.
KAVO_NATIVE_EXPORT KavoStateMachineInstance* kavoArtboardStateMachineDefault(
    KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT KavoStateMachineInstance* kavoArtboardStateMachineNamed(
    KavoArtboardInstance* artboard, const char* name);
KAVO_NATIVE_EXPORT uint64_t artboardStateMachineCount(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT KavoStateMachineInstance* kavoArtboardStateMachineAt(
    KavoArtboardInstance* artboard, uint64_t index);

#ifdef __cplusplus
}
#endif
