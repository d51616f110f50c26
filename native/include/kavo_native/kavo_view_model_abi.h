// The C interface of view models in libkavo_native. The player does not play
// view models yet: the entry points that hand out view models, instances and
// data contexts answer absence, and serialization answers none.
#pragma once

#include <stdint.h>

#include "kavo_native/kavo_runtime_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

// What serializeViewModelInstanceByPointer fills: bytes owned by the library
// until freeViewModelInstanceSerializedData, and their count.
typedef struct KavoViewModelInstanceBuffer {
    uint8_t* buffer;
    int64_t bufferSize;
} KavoViewModelInstanceBuffer;

typedef void (*KavoVmNumberCallback)(uint64_t id, float value);
typedef void (*KavoVmBooleanCallback)(uint64_t id, bool value);
typedef void (*KavoVmColorCallback)(uint64_t id, uint32_t argb);
typedef void (*KavoVmStringCallback)(uint64_t id, const char* value);
typedef void (*KavoVmIntCallback)(uint64_t id, int32_t value);
typedef void (*KavoVmSignalCallback)(uint64_t id);

KAVO_NATIVE_EXPORT void* kavoFileDefaultArtboardViewModelRuntime(KavoRuntimeFile* file,
                                                                  KavoArtboardInstance* artboard);
KAVO_NATIVE_EXPORT void* kavoFileArtboardToBindNamed(KavoRuntimeFile* file, const char* name);
KAVO_NATIVE_EXPORT void* kavoDataContextFromInstances(KavoRuntimeFile* file,
                                                      const uint64_t* viewModelIndices,
                                                      const uint64_t* instanceIndices,
                                                      uint64_t count);
KAVO_NATIVE_EXPORT void* copyViewModelInstance(KavoRuntimeFile* file, uint64_t viewModelIndex,
                                               uint64_t instanceIndex);
KAVO_NATIVE_EXPORT bool serializeViewModelInstanceByPointer(KavoRuntimeFile* file, void* instance,
                                                            KavoViewModelInstanceBuffer* out);
KAVO_NATIVE_EXPORT void freeViewModelInstanceSerializedData(KavoViewModelInstanceBuffer* record);
KAVO_NATIVE_EXPORT void clearRuntimeViewModelInstances(KavoRuntimeFile* file);
// The eleven value-change reports, in this order; the last set is kept.
KAVO_NATIVE_EXPORT void initBindingCallbacks(
    KavoVmNumberCallback number, KavoVmBooleanCallback boolean, KavoVmColorCallback color,
    KavoVmStringCallback string, KavoVmIntCallback trigger, KavoVmIntCallback enumIndex,
    KavoVmIntCallback symbolListIndex, KavoVmIntCallback asset, KavoVmIntCallback artboard,
    KavoVmSignalCallback list, KavoVmSignalCallback viewModel);

#ifdef __cplusplus
}
#endif
