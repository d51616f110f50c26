#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "kavo_native/kavo_native_abi.h"

// Process-wide memory handed to the native library. Single-threaded (the UI
// thread) and not re-entrant: whatever fills a buffer makes the native call
// that consumes it before anything else uses the buffer.
namespace kavo::native {

inline constexpr std::size_t kScratchBufferSize = KAVO_SCRATCH_BUFFER_SIZE;
inline constexpr std::size_t kFloatQueryBufferFloats = 6;
static_assert(sizeof(KavoPathMeasureOut) <= kFloatQueryBufferFloats * sizeof(float));

// The 1024-byte buffer of path batches, paint updates and bounds queries.
uint8_t* scratchBuffer();
// A byte view of exactly the scratch buffer.
std::span<uint8_t, kScratchBufferSize> scratchBufferByteData();
// Six floats of query output (bounds, transforms, path measures, raw text).
float* floatQueryBuffer();

// Copies the text, NUL-terminated, into the string scratch block and returns
// it; valid only until the next call. The block grows to fit and never shrinks.
const char* toNativeString(std::string_view text);
std::size_t nativeStringCapacity();

// The text a native function returned ("" for null). With a free function
// the pointer is handed to it after reading.
std::string safeString(const char* pointer, void (*freeString)(const char*) = nullptr);

// Reusable block for arrays of native handles.
class NativePointerScratchBuffer {
public:
    static constexpr std::size_t kCapacity = 256;
    // Runs action with at least count slots: the kept block for up to 256, a
    // temporary one (freed afterwards, also on failure) beyond.
    void use(std::size_t count, const std::function<void(void** slots)>& action);
    // The kept block, null before first use.
    void** block() const { return block_.get(); }

private:
    std::unique_ptr<void*[]> block_;
};

NativePointerScratchBuffer& artboardPointerBuffer();
NativePointerScratchBuffer& viewModelPointerBuffer();

// Token of a registered native callback.
class CallbackHandler {
public:
    virtual ~CallbackHandler() = default;
    virtual void dispose() = 0;
};

class ClosureCallbackHandler : public CallbackHandler {
public:
    explicit ClosureCallbackHandler(std::function<void()> release) : release_(std::move(release)) {}
    // Runs the release action once.
    void dispose() override {
        auto release = std::move(release_);
        release_ = nullptr;
        if (release) release();
    }

private:
    std::function<void()> release_;
};

}  // namespace kavo::native
