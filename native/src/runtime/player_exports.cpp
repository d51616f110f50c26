// The runtime player's C exports: argument checks and conversion only.
#include <string>

#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/linear_animation_instance.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_native/kavo_runtime_abi.h"
#include "runtime/export_guards.hpp"
#include "runtime/player.hpp"
#include "runtime/state_machine_player.hpp"

namespace player = kavo::native::player;

using kavo::native::player::guarded;
using kavo::native::player::callerText;

extern "C" {

KavoRuntimeFile* loadKavoFile(const uint8_t* bytes, uint64_t length, KavoFactory*,
                              KavoAssetLoaderCallback, void*) {
    if (bytes == nullptr || length == 0) return nullptr;
    return guarded<KavoRuntimeFile*>(
        nullptr, [&] { return player::loadFile({bytes, static_cast<std::size_t>(length)}); });
}

void deleteKavoFile(KavoRuntimeFile* file) {
    delete file;
}

uint32_t kavoFileReplaceArtboard(KavoRuntimeFile* file, uint64_t index, const uint8_t* bytes,
                                 uint64_t length) {
    if (file == nullptr || bytes == nullptr || length == 0) return 0;
    return guarded<uint32_t>(0, [&] {
        return player::replaceArtboard(*file, static_cast<std::size_t>(index),
                                       {bytes, static_cast<std::size_t>(length)})
                   ? 1u
                   : 0u;
    });
}

KavoArtboardInstance* kavoFileArtboardNamed(KavoRuntimeFile* file, const char* name,
                                            bool frameOrigin) {
    if (file == nullptr || name == nullptr) return nullptr;
    const auto index = player::indexNamed(*file, name);
    return index ? kavoFileArtboardByIndex(file, static_cast<uint32_t>(*index), frameOrigin)
                 : nullptr;
}

KavoArtboardInstance* kavoFileArtboardByIndex(KavoRuntimeFile* file, uint32_t index,
                                              bool frameOrigin) {
    if (file == nullptr) return nullptr;
    return guarded<KavoArtboardInstance*>(
        nullptr, [&] { return player::instanceAt(*file, index, frameOrigin); });
}

KavoArtboardInstance* kavoFileArtboardDefault(KavoRuntimeFile* file, bool frameOrigin) {
    return kavoFileArtboardByIndex(file, 0, frameOrigin);
}

// No script machine runs the file's scripts yet.
void kavoFileSetScriptingVM(KavoRuntimeFile*, void*) {}

// The player meets no file assets yet: whatever reaches these is unknown.
uint16_t kavoFileAssetCoreType(KavoFileAsset*) {
    return 0;
}

const char* kavoFileAssetName(KavoFileAsset*) {
    return "";
}

bool kavoFileAssetSetRenderImage(KavoFileAsset*, KavoRenderImage*) {
    return false;
}

bool kavoFileAssetSetFont(KavoFileAsset*, KavoFont*) {
    return false;
}

void deleteFileAsset(KavoFileAsset*) {}

void initInterpolatorCallbacks(KavoInterpolatorCallback callback) {
    player::setInterpolatorCallback(callback);
}

void kavoAdvanceFrameId(void) {
    player::nextFrame();
}

void deleteArtboardInstance(KavoArtboardInstance* artboard) {
    delete artboard;
}

bool kavoArtboardAdvance(KavoArtboardInstance* artboard, float seconds, int32_t flags) {
    return artboard != nullptr &&
           guarded(false, [&] { return player::advance(*artboard, seconds, flags); });
}

bool kavoArtboardUpdatePass(KavoArtboardInstance* artboard) {
    return artboard != nullptr && guarded(false, [&] { return player::updatePass(*artboard); });
}

bool kavoArtboardHasComponentDirt(KavoArtboardInstance* artboard) {
    return artboard != nullptr && player::hasComponentDirt(*artboard);
}

void artboardDraw(KavoArtboardInstance* artboard, KavoRenderer* renderer) {
    if (artboard != nullptr) guarded([&] { player::draw(*artboard, renderer, false); });
}

void artboardDrawInternal(KavoArtboardInstance* artboard, KavoRenderer* renderer) {
    if (artboard != nullptr) guarded([&] { player::draw(*artboard, renderer, true); });
}

void artboardBounds(KavoArtboardInstance* artboard, float* out) {
    if (artboard != nullptr && out != nullptr) player::bounds(*artboard, out);
}

// No layout or host transform yet: the world and layout boxes are the frame.
void artboardWorldBounds(KavoArtboardInstance* artboard, float* out) {
    artboardBounds(artboard, out);
}

void artboardLayoutBounds(KavoArtboardInstance* artboard, float* out) {
    artboardBounds(artboard, out);
}

const char* artboardName(KavoArtboardInstance* artboard) {
    return artboard == nullptr ? nullptr : callerText(player::name(*artboard));
}

void* artboardGetInnerPointer(KavoArtboardInstance* artboard) {
    return artboard == nullptr ? nullptr : artboard->artboard;
}

bool artboardGetFrameOrigin(KavoArtboardInstance* artboard) {
    return artboard != nullptr && artboard->frameOrigin;
}

bool artboardSetFrameOrigin(KavoArtboardInstance* artboard, bool frameOrigin) {
    if (artboard == nullptr) return false;
    const bool changed = artboard->frameOrigin != frameOrigin;
    artboard->frameOrigin = frameOrigin;
    return changed;
}

float kavoArtboardGetWidth(KavoArtboardInstance* artboard) {
    return artboard == nullptr ? 0.0f : static_cast<float>(artboard->artboard->width());
}

void kavoArtboardSetWidth(KavoArtboardInstance* artboard, float value) {
    if (artboard != nullptr) guarded([&] { artboard->artboard->setWidth(value); });
}

void kavoArtboardSetHeight(KavoArtboardInstance* artboard, float value) {
    if (artboard != nullptr) guarded([&] { artboard->artboard->setHeight(value); });
}

float kavoArtboardGetOriginalWidth(KavoArtboardInstance* artboard) {
    return artboard == nullptr ? 0.0f : static_cast<float>(artboard->originalWidth);
}

float kavoArtboardGetOriginalHeight(KavoArtboardInstance* artboard) {
    return artboard == nullptr ? 0.0f : static_cast<float>(artboard->originalHeight);
}

KavoAnimationInstance* artboardAnimationNamed(KavoArtboardInstance* artboard, const char* name) {
    if (artboard == nullptr || name == nullptr) return nullptr;
    const auto index = player::animationNamed(*artboard, name);
    return index ? artboardAnimationAt(artboard, *index) : nullptr;
}

uint64_t artboardAnimationCount(KavoArtboardInstance* artboard) {
    return artboard == nullptr ? 0 : artboard->animations.size();
}

KavoAnimationInstance* artboardAnimationAt(KavoArtboardInstance* artboard, uint64_t index) {
    if (artboard == nullptr) return nullptr;
    return guarded<KavoAnimationInstance*>(
        nullptr, [&] { return player::animationAt(*artboard, static_cast<std::size_t>(index)); });
}

void animationInstanceDelete(KavoAnimationInstance* animation) {
    delete animation;
}

const char* animationInstanceName(KavoAnimationInstance* animation) {
    return animation == nullptr ? nullptr : callerText(player::name(*animation));
}

float animationInstanceGetTime(KavoAnimationInstance* animation) {
    return animation == nullptr ? 0.0f : static_cast<float>(animation->instance->time());
}

void animationInstanceSetTime(KavoAnimationInstance* animation, float seconds) {
    if (animation != nullptr) animation->instance->setTime(seconds);
}

float animationInstanceGetDuration(KavoAnimationInstance* animation) {
    return animation == nullptr
               ? 0.0f
               : static_cast<float>(animation->instance->animation().durationSeconds());
}

float animationInstanceGetLocalSeconds(KavoAnimationInstance* animation, float seconds) {
    return animation == nullptr ? seconds
                                : static_cast<float>(player::localSeconds(*animation, seconds));
}

bool animationInstanceAdvance(KavoAnimationInstance* animation, float elapsed) {
    return animation != nullptr &&
           guarded(false, [&] { return animation->instance->advance(elapsed); });
}

void animationInstanceApply(KavoAnimationInstance* animation, float mix) {
    if (animation != nullptr) guarded([&] { player::apply(*animation, mix); });
}

bool animationInstanceAdvanceAndApply(KavoAnimationInstance* animation, float elapsed) {
    if (animation == nullptr) return false;
    return guarded(false, [&] {
        const bool keepGoing = animation->instance->advance(elapsed);
        player::apply(*animation, 1.0);
        return keepGoing;
    });
}

KavoStateMachineInstance* kavoArtboardStateMachineDefault(KavoArtboardInstance* artboard) {
    if (artboard == nullptr) return nullptr;
    const auto index = player::defaultStateMachine(*artboard);
    return index ? kavoArtboardStateMachineAt(artboard, *index) : nullptr;
}

KavoStateMachineInstance* kavoArtboardStateMachineNamed(KavoArtboardInstance* artboard,
                                                        const char* name) {
    if (artboard == nullptr || name == nullptr) return nullptr;
    const auto index = player::stateMachineNamed(*artboard, name);
    return index ? kavoArtboardStateMachineAt(artboard, *index) : nullptr;
}

uint64_t artboardStateMachineCount(KavoArtboardInstance* artboard) {
    return artboard == nullptr ? 0 : artboard->stateMachines.size();
}

KavoStateMachineInstance* kavoArtboardStateMachineAt(KavoArtboardInstance* artboard,
                                                     uint64_t index) {
    if (artboard == nullptr) return nullptr;
    return guarded<KavoStateMachineInstance*>(nullptr, [&] {
        return player::stateMachineAt(*artboard, static_cast<std::size_t>(index));
    });
}

}  // extern "C"
