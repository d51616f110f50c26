#include "kavo_native/runtime/ffi_kavo_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "kavo_native/ffi/debug_print.hpp"
#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/runtime/ffi_kavo_artboard.hpp"
#include "kavo_native/runtime/internal_view_model.hpp"
#include "kavo_native/runtime/interpolator_callbacks.hpp"
#include "kavo_native/runtime/runtime_bindings.hpp"

namespace kavo::native {

namespace {

// The loader of the decode in progress: the native callback carries no
// context of its own. Decodes nest (a loader may decode), so each one puts
// back the one it found.
struct ActiveAssetLoader {
    RuntimeBindings* bindings = nullptr;
    AssetLoader* loader = nullptr;
};
ActiveAssetLoader activeAssetLoader;

bool assetLoaderEntry(NativeHandle asset, const uint8_t* bytes, int32_t length) {
    const ActiveAssetLoader active = activeAssetLoader;
    if (active.loader == nullptr || !*active.loader) return false;
    try {
        auto wrapper = FFIFileAsset::make(*active.bindings, asset);
        if (bytes == nullptr) return (*active.loader)(std::move(wrapper), nullptr);
        const std::span<const uint8_t> view(bytes, length < 0 ? 0 : static_cast<std::size_t>(length));
        return (*active.loader)(std::move(wrapper), &view);
    } catch (...) {
        // A loader that fails leaves the asset to the library.
        return false;
    }
}

// A heap copy of exactly the bytes, freed when it goes out of scope.
struct RuntimeBytesBlock {
    explicit RuntimeBytesBlock(std::span<const uint8_t> bytes)
        : data(static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()))) {
        if (data == nullptr) throw std::bad_alloc();
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    }
    ~RuntimeBytesBlock() { std::free(data); }
    RuntimeBytesBlock(const RuntimeBytesBlock&) = delete;
    RuntimeBytesBlock& operator=(const RuntimeBytesBlock&) = delete;
    uint8_t* data;
};

}  // namespace

FFIFileAsset::~FFIFileAsset() {
    releaseFromDestructor([&] { bindings_.deleteFileAsset(handle_); });
}

std::unique_ptr<FFIFileAsset> FFIFileAsset::make(RuntimeBindings& bindings, NativeHandle handle) {
    switch (bindings.fileAssetCoreType(handle)) {
        case kImageAssetType:
            return std::make_unique<FFIImageAsset>(bindings, handle);
        case kFontAssetType:
            return std::make_unique<FFIFontAsset>(bindings, handle);
        case kAudioAssetType:
            return std::make_unique<FFIAudioAsset>(bindings, handle);
        default:
            return std::make_unique<FFIUnknownAsset>(bindings, handle);
    }
}

std::string FFIFileAsset::name() const {
    return safeString(bindings_.fileAssetName(handle_));
}

bool FFIImageAsset::renderImage(NativeHandle image) {
    return bindings_.fileAssetSetRenderImage(handle_, image);
}

bool FFIFontAsset::font(NativeHandle font) {
    return bindings_.fileAssetSetFont(handle_, font);
}

FFIKavoFile::FFIKavoFile(RuntimeBindings& bindings, NativeHandle handle,
                         std::shared_ptr<FFIFactory> factory)
    : bindings_(bindings), factory_(std::move(factory)), handle_(handle) {
    // The same entry point for every file; the library keeps the last one.
    bindings_.initInterpolatorCallbacks(&InterpolatorCallbacks::nativeCallback);
    ViewModelCallbacks::install(*bindings_.viewModels);
}

FFIKavoFile::~FFIKavoFile() {
    releaseFromDestructor([&] { dispose(); });
}

std::unique_ptr<FFIKavoFile> FFIKavoFile::decode(RuntimeBindings& bindings, NativeRuntime& runtime,
                                                 std::span<const uint8_t> bytes,
                                                 std::shared_ptr<FFIFactory> factory,
                                                 AssetLoader assetLoader,
                                                 NativeHandle scriptingMachine) {
    if (factory != nullptr && factory == runtime.kavoFactory() && !runtime.isTesting()) {
        if (auto deferred = runtime.contextDeferredKavoFactory()) factory = deferred;
    }
    if (factory == nullptr || factory->handle() == nullptr) {
        debugPrint(
            "Cannot decode a Kavo file: this factory has no native factory, the Kavo renderer is "
            "unavailable on this device.");
        return nullptr;
    }
    NativeHandle handle = nullptr;
    {
        RuntimeBytesBlock block(bytes);
        const ActiveAssetLoader previous = activeAssetLoader;
        if (assetLoader) activeAssetLoader = {&bindings, &assetLoader};
        try {
            handle = bindings.loadKavoFile(block.data, bytes.size(), factory->handle(),
                                           assetLoader ? &assetLoaderEntry : nullptr,
                                           scriptingMachine);
        } catch (...) {
            activeAssetLoader = previous;
            throw;
        }
        activeAssetLoader = previous;
    }
    factory->completedDecodingFile(handle != nullptr);
    if (handle == nullptr) return nullptr;
    return std::make_unique<FFIKavoFile>(bindings, handle, std::move(factory));
}

std::unique_ptr<FFIKavoArtboard> FFIKavoFile::wrapArtboard(NativeHandle handle) {
    if (handle == nullptr) return nullptr;
    return std::make_unique<FFIKavoArtboard>(bindings_, handle, factory_);
}

std::unique_ptr<FFIKavoArtboard> FFIKavoFile::artboard(const std::string& name, bool frameOrigin) {
    const std::string copy = name;
    return wrapArtboard(bindings_.fileArtboardNamed(handle_, copy.c_str(), frameOrigin));
}

std::unique_ptr<FFIKavoArtboard> FFIKavoFile::artboardAt(uint32_t index) {
    return wrapArtboard(bindings_.fileArtboardByIndex(handle_, index, false));
}

std::unique_ptr<FFIKavoArtboard> FFIKavoFile::defaultArtboard(bool frameOrigin) {
    return wrapArtboard(bindings_.fileArtboardDefault(handle_, frameOrigin));
}

bool FFIKavoFile::replaceArtboard(uint64_t index, std::span<const uint8_t> bytes) {
    if (bytes.empty() || !bindings_.fileReplaceArtboard.available()) return false;
    RuntimeBytesBlock block(bytes);
    return bindings_.fileReplaceArtboard(handle_, index, block.data, bytes.size()) != 0;
}

void FFIKavoFile::setScriptingState(NativeHandle scriptingMachine) {
    bindings_.fileSetScriptingVM(handle_, scriptingMachine);
}

void FFIKavoFile::advanceFrameId() {
    bindings_.advanceFrameId();
}

void FFIKavoFile::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    bindings_.deleteKavoFile(handle);
}

std::string FFIKavoFile::toString() const {
    std::ostringstream out;
    out << "FFIKavoFile(" << handle_ << ")";
    return out.str();
}

}  // namespace kavo::native
