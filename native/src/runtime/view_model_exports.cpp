// View-model entry points of the player: absence until view models play.
#include "kavo_native/kavo_view_model_abi.h"

namespace {

struct PlayerVmCallbacks {
    KavoVmNumberCallback number = nullptr;
    KavoVmBooleanCallback boolean = nullptr;
    KavoVmColorCallback color = nullptr;
    KavoVmStringCallback string = nullptr;
    KavoVmIntCallback trigger = nullptr;
    KavoVmIntCallback enumIndex = nullptr;
    KavoVmIntCallback symbolListIndex = nullptr;
    KavoVmIntCallback asset = nullptr;
    KavoVmIntCallback artboard = nullptr;
    KavoVmSignalCallback list = nullptr;
    KavoVmSignalCallback viewModel = nullptr;
};

PlayerVmCallbacks playerVmCallbacks;

}  // namespace

extern "C" {

void* kavoFileDefaultArtboardViewModelRuntime(KavoRuntimeFile*, KavoArtboardInstance*) {
    return nullptr;
}

void* kavoFileArtboardToBindNamed(KavoRuntimeFile*, const char*) {
    return nullptr;
}

void* kavoDataContextFromInstances(KavoRuntimeFile*, const uint64_t*, const uint64_t*, uint64_t) {
    return nullptr;
}

void* copyViewModelInstance(KavoRuntimeFile*, uint64_t, uint64_t) {
    return nullptr;
}

bool serializeViewModelInstanceByPointer(KavoRuntimeFile*, void*, KavoViewModelInstanceBuffer* out) {
    if (out != nullptr) *out = KavoViewModelInstanceBuffer{nullptr, 0};
    return false;
}

void freeViewModelInstanceSerializedData(KavoViewModelInstanceBuffer* record) {
    // Nothing is ever handed out, so there is nothing to free but the fields.
    if (record != nullptr) *record = KavoViewModelInstanceBuffer{nullptr, 0};
}

void clearRuntimeViewModelInstances(KavoRuntimeFile*) {}

void initBindingCallbacks(KavoVmNumberCallback number, KavoVmBooleanCallback boolean,
                          KavoVmColorCallback color, KavoVmStringCallback string,
                          KavoVmIntCallback trigger, KavoVmIntCallback enumIndex,
                          KavoVmIntCallback symbolListIndex, KavoVmIntCallback asset,
                          KavoVmIntCallback artboard, KavoVmSignalCallback list,
                          KavoVmSignalCallback viewModel) {
    playerVmCallbacks = {number, boolean, color, string, trigger, enumIndex, symbolListIndex,
                         asset, artboard, list, viewModel};
}

}  // extern "C"
