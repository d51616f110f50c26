// The runtime player: decodes runtime files into detached stores of the
// document model and plays them with the model's own update, timeline and
// drawing code. Every instance imports the file into a store of its own, so
// instances never share objects. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavo_native/kavo_runtime_abi.h"

namespace kavo::model {
class Artboard;
class KavoFile;
class LinearAnimation;
class LinearAnimationInstance;
class StateMachine;
}  // namespace kavo::model

namespace kavo::native::player {

// A decoded store and what the import read, in stream order.
struct DecodedStore {
    std::shared_ptr<model::KavoFile> store;
    std::vector<model::Artboard*> artboards;
    std::vector<model::LinearAnimation*> animations;
    std::vector<model::StateMachine*> stateMachines;
    // Where each artboard's records begin in the bytes.
    std::vector<std::size_t> artboardStarts;
};

// Imports the bytes into a fresh store; nothing when they are not a
// runtime file the importer reads.
std::optional<DecodedStore> decodeStore(std::span<const uint8_t> bytes);

}  // namespace kavo::native::player

struct KavoRuntimeFile {
    std::vector<uint8_t> bytes;
    // Runtime order; the first is the default artboard.
    std::vector<std::string> artboardNames;
    // Where each artboard's records begin in `bytes`.
    std::vector<std::size_t> artboardStarts;
};

struct KavoArtboardInstance {
    std::shared_ptr<kavo::model::KavoFile> store;
    kavo::model::Artboard* artboard = nullptr;
    std::vector<kavo::model::LinearAnimation*> animations;
    std::vector<kavo::model::StateMachine*> stateMachines;
    bool frameOrigin = true;
    // The size as designed, before any override.
    double originalWidth = 0;
    double originalHeight = 0;
};

struct KavoAnimationInstance {
    // Keeps the artboard's store alive after the instance is deleted.
    std::shared_ptr<kavo::model::KavoFile> store;
    std::unique_ptr<kavo::model::LinearAnimationInstance> instance;
    ~KavoAnimationInstance();
};

namespace kavo::native::player {

KavoRuntimeFile* loadFile(std::span<const uint8_t> bytes);
// Puts `records` (one artboard's records, as exported) in place of the
// artboard at the index. False, with the file unchanged, when there is no
// such artboard or the file would not decode with the same artboard count.
// Instances already made keep what they were made from.
bool replaceArtboard(KavoRuntimeFile& file, std::size_t index, std::span<const uint8_t> records);
// A new instance of the artboard at the runtime index, null when absent.
KavoArtboardInstance* instanceAt(const KavoRuntimeFile& file, std::size_t index, bool frameOrigin);
std::optional<std::size_t> indexNamed(const KavoRuntimeFile& file, const std::string& name);

bool advance(KavoArtboardInstance& instance, double seconds, int flags);
bool updatePass(KavoArtboardInstance& instance);
bool hasComponentDirt(const KavoArtboardInstance& instance);
void draw(KavoArtboardInstance& instance, KavoRenderer* renderer, bool internal);
// min x, min y, max x, max y of the frame in the instance's space.
void bounds(const KavoArtboardInstance& instance, float* out);
std::string name(const KavoArtboardInstance& instance);

KavoAnimationInstance* animationAt(KavoArtboardInstance& instance, std::size_t index);
std::optional<std::size_t> animationNamed(const KavoArtboardInstance& instance,
                                          const std::string& name);
std::string name(const KavoAnimationInstance& animation);
double localSeconds(const KavoAnimationInstance& animation, double seconds);
void apply(KavoAnimationInstance& animation, double mix);

// The interpolator callback the program registered, null before.
KavoInterpolatorCallback interpolatorCallback();
void setInterpolatorCallback(KavoInterpolatorCallback callback);
uint64_t frameId();
void nextFrame();

}  // namespace kavo::native::player
