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
typedef struct KavoStateMachineInput KavoStateMachineInput;
typedef struct KavoEvent KavoEvent;
typedef struct KavoCustomProperty KavoCustomProperty;
typedef struct KavoGamepadInvocation KavoGamepadInvocation;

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

// State machines of an instance, in file order. The default is the one the
// artboard names, else the first. A state machine instance keeps the
// instance's store alive and plays on it.
KAVO_NATIVE_EXPORT KavoStateMachineInstance* kavoArtboardStateMachineDefault(
    KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT KavoStateMachineInstance* kavoArtboardStateMachineNamed(
    KavoArtboardInstance* artboard, const char* name);
KAVO_NATIVE_EXPORT uint64_t artboardStateMachineCount(KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT KavoStateMachineInstance* kavoArtboardStateMachineAt(
    KavoArtboardInstance* artboard, uint64_t index);

// An event the last advance reported: the event (the caller deletes it with
// deleteEvent), 4 bytes of the library's own (0), its core type key.
typedef struct KavoReportedEvent {
    KavoEvent* event;
    uint32_t reserved;
    uint16_t typeKey;
} KavoReportedEvent;

// A custom property of an event (deleted with deleteCustomProperty), its
// name (owned by the property) and its core type key.
typedef struct KavoCustomPropertyRecord {
    KavoCustomProperty* property;
    const char* name;
    uint16_t typeKey;
} KavoCustomPropertyRecord;

// Told (with the machine's handle) the index of an input that the machine
// itself changed while it advanced; called from inside the advance.
typedef void (*KavoInputChangedCallback)(void* machine, uint64_t index);
typedef void (*KavoDataBindChangedCallback)(void);

KAVO_NATIVE_EXPORT void deleteStateMachineInstance(KavoStateMachineInstance* machine);
// Caller-owned (freeString).
KAVO_NATIVE_EXPORT const char* stateMachineInstanceName(KavoStateMachineInstance* machine);
// One frame of the machine alone; a full frame handles the queued events
// first. True while the machine wants more frames.
KAVO_NATIVE_EXPORT bool stateMachineInstanceAdvance(KavoStateMachineInstance* machine,
                                                    float elapsed, bool newFrame);
// A full frame of the machine, then of its artboard.
KAVO_NATIVE_EXPORT bool stateMachineInstanceAdvanceAndApply(KavoStateMachineInstance* machine,
                                                            float elapsed);
// States entered by the last advance, in order; names are caller-owned.
KAVO_NATIVE_EXPORT uint64_t stateMachineInstanceStateChangedCount(KavoStateMachineInstance* machine);
KAVO_NATIVE_EXPORT const char* stateMachineInstanceStateChangedNameByIndex(
    KavoStateMachineInstance* machine, uint64_t index);
// Events reported by the last advance; each read makes a new event.
KAVO_NATIVE_EXPORT size_t stateMachineGetReportedEventCount(KavoStateMachineInstance* machine);
KAVO_NATIVE_EXPORT KavoReportedEvent stateMachineReportedEventAt(KavoStateMachineInstance* machine,
                                                                 size_t index);

// Pointer input answers the hit result ordinal: 0 none, 1 hit, 2 opaque.
KAVO_NATIVE_EXPORT uint8_t stateMachineInstancePointerDown(KavoStateMachineInstance* machine,
                                                           float x, float y, int32_t pointerId,
                                                           int32_t button);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstancePointerUp(KavoStateMachineInstance* machine,
                                                         float x, float y, int32_t pointerId,
                                                         int32_t button);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstancePointerMove(KavoStateMachineInstance* machine,
                                                           float x, float y, float timeStamp,
                                                           int32_t pointerId);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstancePointerExit(KavoStateMachineInstance* machine,
                                                           float x, float y, int32_t pointerId);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstancePointerScroll(KavoStateMachineInstance* machine,
                                                             float x, float y, float deltaX,
                                                             float deltaY, uint8_t phase,
                                                             uint8_t isTrackpad, float timeStamp,
                                                             int32_t reserved);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstanceDragStart(KavoStateMachineInstance* machine,
                                                         float x, float y, float timeStamp,
                                                         int32_t button);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstanceDragEnd(KavoStateMachineInstance* machine,
                                                       float x, float y, float timeStamp,
                                                       int32_t button);
KAVO_NATIVE_EXPORT bool stateMachineInstanceHitTest(KavoStateMachineInstance* machine, float x,
                                                    float y);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstanceWantsScroll(KavoStateMachineInstance* machine,
                                                           float x, float y, float deltaX,
                                                           float deltaY, uint8_t phase,
                                                           uint8_t isTrackpad);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstanceHasScrollTargetAt(KavoStateMachineInstance* machine,
                                                                 float x, float y);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstanceScrollOccludedAt(KavoStateMachineInstance* machine,
                                                                float x, float y);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstanceHasScrollLatch(KavoStateMachineInstance* machine);
KAVO_NATIVE_EXPORT void stateMachineInstanceCancelScroll(KavoStateMachineInstance* machine);
KAVO_NATIVE_EXPORT uint8_t stateMachineInstanceListensToButtonAt(KavoStateMachineInstance* machine,
                                                                 float x, float y, int32_t button);

// One decoded gamepad occurrence: kind 0 connected, 1 input event (with
// the change: kind 0 button, 1 axis; its index and new value), 2
// disconnected; mapping 0 is the standard layout. The values are copied
// during the call; null for an unknown kind. One invocation may be
// dispatched to any number of machines, then is deleted once.
KAVO_NATIVE_EXPORT KavoGamepadInvocation* makeGamepadInvocation(
    uint8_t kind, int32_t deviceId, uint64_t buttonMask, const float* buttons,
    uint64_t buttonCount, const float* axes, uint64_t axisCount, uint8_t mapping,
    uint8_t changeKind, uint8_t changeIndex, float changeValue);
KAVO_NATIVE_EXPORT void deleteGamepadInvocation(KavoGamepadInvocation* invocation);
// Hands the invocation to what the machine hosts (nested artboards).
KAVO_NATIVE_EXPORT void stateMachineInstanceDispatchGamepadInvocation(
    KavoStateMachineInstance* machine, void* invocation);

// The player has no focus manager yet: these answer absence.
KAVO_NATIVE_EXPORT void* stateMachineGetFocusManager(KavoStateMachineInstance* machine);
KAVO_NATIVE_EXPORT void stateMachineSetExternalFocusManager(KavoStateMachineInstance* machine,
                                                            void* focusManager);
// View models are not played yet: these do nothing.
KAVO_NATIVE_EXPORT void stateMachineBind(KavoStateMachineInstance* machine);
KAVO_NATIVE_EXPORT void stateMachineSetMainVMIRuntime(KavoStateMachineInstance* machine,
                                                      void* instance);
KAVO_NATIVE_EXPORT void stateMachineDataContext(KavoStateMachineInstance* machine,
                                                void* dataContext);
KAVO_NATIVE_EXPORT void setStateMachineInputChangedCallback(KavoStateMachineInstance* machine,
                                                            KavoInputChangedCallback callback);
KAVO_NATIVE_EXPORT void setStateMachineDataBindChangedCallback(
    KavoStateMachineInstance* machine, KavoDataBindChangedCallback callback);

// Inputs: each lookup makes a new input (deleteInput). An input outlives its
// machine as an object and then reads as default and ignores writes.
KAVO_NATIVE_EXPORT KavoStateMachineInput* stateMachineInput(KavoStateMachineInstance* machine,
                                                            uint64_t index);
// Top-level inputs of the kind only: a path (into nested artboards) finds none.
KAVO_NATIVE_EXPORT KavoStateMachineInput* stateMachineInstanceBoolean(
    KavoStateMachineInstance* machine, const char* name, const char* path);
KAVO_NATIVE_EXPORT KavoStateMachineInput* stateMachineInstanceNumber(
    KavoStateMachineInstance* machine, const char* name, const char* path);
KAVO_NATIVE_EXPORT KavoStateMachineInput* stateMachineInstanceTrigger(
    KavoStateMachineInstance* machine, const char* name, const char* path);
KAVO_NATIVE_EXPORT uint16_t stateMachineInputType(KavoStateMachineInput* input);
// Owned by the input.
KAVO_NATIVE_EXPORT const char* stateMachineInputName(KavoStateMachineInput* input);
KAVO_NATIVE_EXPORT bool getBooleanValue(KavoStateMachineInput* input);
KAVO_NATIVE_EXPORT void setBooleanValue(KavoStateMachineInput* input, bool value);
KAVO_NATIVE_EXPORT float getNumberValue(KavoStateMachineInput* input);
KAVO_NATIVE_EXPORT void setNumberValue(KavoStateMachineInput* input, float value);
KAVO_NATIVE_EXPORT void fireTrigger(KavoStateMachineInput* input);
KAVO_NATIVE_EXPORT void deleteInput(KavoStateMachineInput* input);

// Events and their custom properties; texts are owned by the event or the
// property.
KAVO_NATIVE_EXPORT const char* getEventName(KavoEvent* event);
KAVO_NATIVE_EXPORT const char* getOpenUrlEventUrl(KavoEvent* event);
KAVO_NATIVE_EXPORT uint32_t getOpenUrlEventTarget(KavoEvent* event);
KAVO_NATIVE_EXPORT uint32_t getAudioEventAssetId(KavoEvent* event);
KAVO_NATIVE_EXPORT const char* getAudioEventAssetName(KavoEvent* event);
KAVO_NATIVE_EXPORT float getAudioEventVolume(KavoEvent* event);
KAVO_NATIVE_EXPORT size_t getEventCustomPropertyCount(KavoEvent* event);
KAVO_NATIVE_EXPORT KavoCustomPropertyRecord getEventCustomProperty(KavoEvent* event, size_t index);
KAVO_NATIVE_EXPORT void deleteEvent(KavoEvent* event);
KAVO_NATIVE_EXPORT float getCustomPropertyNumber(KavoCustomProperty* property);
KAVO_NATIVE_EXPORT bool getCustomPropertyBoolean(KavoCustomProperty* property);
KAVO_NATIVE_EXPORT const char* getCustomPropertyString(KavoCustomProperty* property);
KAVO_NATIVE_EXPORT void deleteCustomProperty(KavoCustomProperty* property);

#ifdef __cplusplus
}
#endif
