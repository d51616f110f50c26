#include "runtime/player.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/linear_animation_instance.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "kavo_core/shapes/paint/native_path_effects.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/ffi/symbol_source.hpp"
#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "utilities/async/fake_timers.hpp"

KavoAnimationInstance::~KavoAnimationInstance() = default;

namespace kavo::native::player {

namespace {

// The library's own exports, found through its own handle: the model draws
// through the same render calls the application makes.
class PlayerSymbolSource : public SymbolSource {
public:
    PlayerSymbolSource() {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&loadKavoFile), &info) != 0 &&
            info.dli_fname != nullptr) {
            handle_ = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
        }
    }
    void* lookup(const char* name) override {
        return handle_ == nullptr ? nullptr : dlsym(handle_, name);
    }

private:
    // The library holds itself open for the process: it never unloads while in use.
    void* handle_ = nullptr;
};

// Debounced notifications of the detached stores never reach a person;
// they wait here and are dropped, so no Qt event loop is needed.
utilities::FakeTimers& playerTimers() {
    static auto* timers = new utilities::FakeTimers();
    return *timers;
}

struct PlayerRenderContext {
    PlayerSymbolSource source;
    RenderBindings bindings{source};
    std::shared_ptr<FFIFactory> factory =
        std::make_shared<FFIFactory>(bindings, static_cast<NativeHandle>(kavoFactory()));
    // Dashes and trims of the played files, through the same library.
    model::NativePathEffectEngine pathEffects{bindings};
};

// Made on first use and kept: stores and their paths refer to it for the
// life of the process.
PlayerRenderContext& playerRenderContext() {
    static auto* context = [] {
        auto* made = new PlayerRenderContext();
        model::setPathRenderFactory(made->factory.get());
        model::setPathEffectEngine(&made->pathEffects);
        utilities::setTimerSource(&playerTimers());
        return made;
    }();
    return *context;
}

KavoInterpolatorCallback installedInterpolatorCallback = nullptr;
uint64_t currentFrameId = 0;

}  // namespace

std::optional<DecodedStore> decodeStore(std::span<const uint8_t> bytes) {
    playerRenderContext();
    DecodedStore decoded;
    decoded.store = std::make_shared<model::KavoFile>();
    try {
        auto importer = model::RuntimeImporter::makeRightVersion(*decoded.store, bytes);
        if (!importer || !importer->import(bytes)) return std::nullopt;
        if (auto* v7 = dynamic_cast<model::RuntimeImporterV7*>(importer.get()))
            decoded.artboardStarts = v7->artboardRecordStarts();
        for (const auto& object : importer->importedObjects()) {
            if (auto* artboard = dynamic_cast<model::Artboard*>(object.get())) {
                decoded.artboards.push_back(artboard);
            } else if (auto* animation = dynamic_cast<model::LinearAnimation*>(object.get())) {
                decoded.animations.push_back(animation);
            } else if (auto* machine = dynamic_cast<model::StateMachine*>(object.get())) {
                decoded.stateMachines.push_back(machine);
            }
        }
        decoded.store->cleanDirt();
    } catch (const std::exception&) {
        // Not a runtime file we read: the caller answers null.
        return std::nullopt;
    }
    return decoded;
}

KavoRuntimeFile* loadFile(std::span<const uint8_t> bytes) {
    auto decoded = decodeStore(bytes);
    if (!decoded) return nullptr;
    auto* file = new KavoRuntimeFile();
    file->bytes.assign(bytes.begin(), bytes.end());
    for (auto* artboard : decoded->artboards) file->artboardNames.push_back(artboard->name());
    file->artboardStarts = std::move(decoded->artboardStarts);
    return file;
}

bool replaceArtboard(KavoRuntimeFile& file, std::size_t index, std::span<const uint8_t> records) {
    // Only a stream whose artboards were all located can be cut apart.
    if (records.empty() || index >= file.artboardNames.size() ||
        file.artboardStarts.size() != file.artboardNames.size())
        return false;
    auto start = file.artboardStarts[index];
    auto end = index + 1 < file.artboardStarts.size() ? file.artboardStarts[index + 1]
                                                      : file.bytes.size();
    if (start > end || end > file.bytes.size()) return false;
    std::vector<uint8_t> spliced;
    spliced.reserve(file.bytes.size() - (end - start) + records.size());
    spliced.insert(spliced.end(), file.bytes.begin(), file.bytes.begin() + static_cast<long>(start));
    spliced.insert(spliced.end(), records.begin(), records.end());
    spliced.insert(spliced.end(), file.bytes.begin() + static_cast<long>(end), file.bytes.end());
    auto decoded = decodeStore(spliced);
    if (!decoded || decoded->artboards.size() != file.artboardNames.size() ||
        decoded->artboardStarts.size() != decoded->artboards.size())
        return false;
    file.bytes = std::move(spliced);
    file.artboardNames.clear();
    for (auto* artboard : decoded->artboards) file.artboardNames.push_back(artboard->name());
    file.artboardStarts = std::move(decoded->artboardStarts);
    return true;
}

KavoArtboardInstance* instanceAt(const KavoRuntimeFile& file, std::size_t index,
                                 bool frameOrigin) {
    if (index >= file.artboardNames.size()) return nullptr;
    auto decoded = decodeStore(file.bytes);
    if (!decoded || index >= decoded->artboards.size()) return nullptr;
    auto* instance = new KavoArtboardInstance();
    instance->store = decoded->store;
    instance->artboard = decoded->artboards[index];
    instance->frameOrigin = frameOrigin;
    instance->originalWidth = instance->artboard->width();
    instance->originalHeight = instance->artboard->height();
    for (auto* animation : decoded->animations) {
        if (animation->artboardId() == instance->artboard->id()) {
            instance->animations.push_back(animation);
        }
    }
    for (auto* machine : decoded->stateMachines) {
        if (machine->artboardId() == instance->artboard->id()) {
            instance->stateMachines.push_back(machine);
        }
    }
    // Ready to draw before the first advance.
    instance->artboard->updatePass(false);
    return instance;
}

std::optional<std::size_t> indexNamed(const KavoRuntimeFile& file, const std::string& name) {
    for (std::size_t i = 0; i < file.artboardNames.size(); ++i) {
        if (file.artboardNames[i] == name) return i;
    }
    return std::nullopt;
}

bool advance(KavoArtboardInstance& instance, double seconds, int flags) {
    return instance.artboard->advance(seconds, flags);
}

bool updatePass(KavoArtboardInstance& instance) {
    return instance.artboard->updatePass(false);
}

bool hasComponentDirt(const KavoArtboardInstance& instance) {
    for (auto* component : instance.artboard->dependencyOrder()) {
        if (component != nullptr && component->dirt() != 0) return true;
    }
    return instance.artboard->dirt() != 0;
}

void draw(KavoArtboardInstance& instance, KavoRenderer* renderer, bool internal) {
    if (renderer == nullptr) return;
    auto& context = playerRenderContext();
    FFIKavoRenderer target(context.factory, renderer);
    model::Artboard& artboard = *instance.artboard;
    target.save();
    if (internal) {
        artboard.renderDrawables(target, artboard.firstDrawable(), &artboard, nullptr);
    } else {
        if (!instance.frameOrigin) {
            const Vec2D o = artboard.origin();
            target.translate(-o.x, -o.y);
        }
        artboard.render(target);
    }
    target.restore();
}

void bounds(const KavoArtboardInstance& instance, float* out) {
    const model::Artboard& artboard = *instance.artboard;
    const Vec2D o = instance.frameOrigin ? Vec2D{0, 0} : artboard.origin();
    out[0] = static_cast<float>(-o.x);
    out[1] = static_cast<float>(-o.y);
    out[2] = static_cast<float>(artboard.actualWidth() - o.x);
    out[3] = static_cast<float>(artboard.actualHeight() - o.y);
}

std::string name(const KavoArtboardInstance& instance) {
    return instance.artboard->name();
}

KavoAnimationInstance* animationAt(KavoArtboardInstance& instance, std::size_t index) {
    if (index >= instance.animations.size()) return nullptr;
    auto* animation = instance.animations[index];
    auto shared = std::static_pointer_cast<model::LinearAnimation>(animation->shared_from_this());
    auto* out = new KavoAnimationInstance();
    out->store = instance.store;
    out->instance = std::make_unique<model::LinearAnimationInstance>(std::move(shared));
    return out;
}

std::optional<std::size_t> animationNamed(const KavoArtboardInstance& instance,
                                          const std::string& name) {
    for (std::size_t i = 0; i < instance.animations.size(); ++i) {
        if (instance.animations[i]->name() == name) return i;
    }
    return std::nullopt;
}

std::string name(const KavoAnimationInstance& animation) {
    return animation.instance->animation().name();
}

double localSeconds(const KavoAnimationInstance& animation, double seconds) {
    const model::LinearAnimation& timeline = animation.instance->animation();
    const double start = timeline.startSeconds();
    const double duration = timeline.durationSeconds();
    if (!(duration > 0)) return start;
    switch (timeline.loop()) {
        case model::Loop::oneShot:
            return std::clamp(start + seconds, start, start + duration);
        case model::Loop::loop:
            return start + (seconds - duration * std::floor(seconds / duration));
        case model::Loop::pingPong: {
            const double cycle = seconds - 2 * duration * std::floor(seconds / (2 * duration));
            return start + (cycle <= duration ? cycle : 2 * duration - cycle);
        }
    }
    return start;
}

void apply(KavoAnimationInstance& animation, double mix) {
    animation.instance->apply(*animation.store, mix);
}

KavoInterpolatorCallback interpolatorCallback() {
    return installedInterpolatorCallback;
}

void setInterpolatorCallback(KavoInterpolatorCallback callback) {
    installedInterpolatorCallback = callback;
}

uint64_t frameId() {
    return currentFrameId;
}

void nextFrame() {
    ++currentFrameId;
}

}  // namespace kavo::native::player
