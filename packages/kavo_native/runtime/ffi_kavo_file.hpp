// Decoded runtime files and the file assets reported while decoding.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kavo_native/ffi/render_bindings.hpp"

namespace kavo::native {

class FFIFactory;
class FFIKavoArtboard;
class NativeRuntime;
struct RuntimeBindings;

// Asset kinds by core type key.
inline constexpr uint16_t kImageAssetType = 105;
inline constexpr uint16_t kFontAssetType = 141;
inline constexpr uint16_t kAudioAssetType = 406;

// A file asset the library reported; owns its handle and releases it once.
class FFIFileAsset {
public:
    FFIFileAsset(RuntimeBindings& bindings, NativeHandle handle)
        : bindings_(bindings), handle_(handle) {}
    virtual ~FFIFileAsset();
    FFIFileAsset(const FFIFileAsset&) = delete;
    FFIFileAsset& operator=(const FFIFileAsset&) = delete;

    // The wrapper of the kind the library reports for the handle.
    static std::unique_ptr<FFIFileAsset> make(RuntimeBindings& bindings, NativeHandle handle);

    std::string name() const;
    NativeHandle handle() const { return handle_; }

protected:
    RuntimeBindings& bindings_;
    NativeHandle handle_;
};

class FFIImageAsset : public FFIFileAsset {
public:
    using FFIFileAsset::FFIFileAsset;
    bool renderImage(NativeHandle image);
};

class FFIFontAsset : public FFIFileAsset {
public:
    using FFIFileAsset::FFIFileAsset;
    bool font(NativeHandle font);
};

class FFIAudioAsset : public FFIFileAsset {
public:
    using FFIFileAsset::FFIFileAsset;
};

class FFIUnknownAsset : public FFIFileAsset {
public:
    using FFIFileAsset::FFIFileAsset;
};

// Told about each asset during decoding, with its bytes or null; answers
// true when it supplied the asset's content itself. Bytes are valid only
// during the call.
using AssetLoader =
    std::function<bool(std::unique_ptr<FFIFileAsset> asset, const std::span<const uint8_t>* bytes)>;

// A decoded runtime file; owns the native file and deletes it once.
class FFIKavoFile {
public:
    FFIKavoFile(RuntimeBindings& bindings, NativeHandle handle, std::shared_ptr<FFIFactory> factory);
    ~FFIKavoFile();
    FFIKavoFile(const FFIKavoFile&) = delete;
    FFIKavoFile& operator=(const FFIKavoFile&) = delete;

    // Null when the factory has no native factory or the library refuses the
    // bytes. The shared factory gives way to the render context's deferred
    // one outside test mode. The loader runs synchronously, during the call.
    static std::unique_ptr<FFIKavoFile> decode(RuntimeBindings& bindings, NativeRuntime& runtime,
                                               std::span<const uint8_t> bytes,
                                               std::shared_ptr<FFIFactory> factory,
                                               AssetLoader assetLoader = nullptr,
                                               NativeHandle scriptingMachine = nullptr);

    std::unique_ptr<FFIKavoArtboard> artboard(const std::string& name, bool frameOrigin = true);
    std::unique_ptr<FFIKavoArtboard> artboardAt(uint32_t index);
    std::unique_ptr<FFIKavoArtboard> defaultArtboard(bool frameOrigin = true);
    // False for empty bytes or a library without in-place replacement.
    bool replaceArtboard(uint64_t index, std::span<const uint8_t> bytes);
    void setScriptingState(NativeHandle scriptingMachine);
    // Marks a new frame of advances in the library.
    void advanceFrameId();
    void dispose();

    NativeHandle handle() const { return handle_; }
    const std::shared_ptr<FFIFactory>& factory() const { return factory_; }
    std::string toString() const;

private:
    std::unique_ptr<FFIKavoArtboard> wrapArtboard(NativeHandle handle);

    RuntimeBindings& bindings_;
    std::shared_ptr<FFIFactory> factory_;
    NativeHandle handle_;
};

}  // namespace kavo::native
