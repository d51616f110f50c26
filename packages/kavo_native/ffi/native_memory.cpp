#include "kavo_native/ffi/native_memory.hpp"

#include <algorithm>
#include <cstring>

namespace kavo::native {

namespace {

struct StringBlock {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 4096;
};

StringBlock& stringBlock() {
    static StringBlock block;
    return block;
}

}  // namespace

uint8_t* scratchBuffer() {
    alignas(16) static uint8_t buffer[kScratchBufferSize] = {};
    return buffer;
}

std::span<uint8_t, kScratchBufferSize> scratchBufferByteData() {
    return std::span<uint8_t, kScratchBufferSize>(scratchBuffer(), kScratchBufferSize);
}

float* floatQueryBuffer() {
    static float buffer[kFloatQueryBufferFloats] = {};
    return buffer;
}

const char* toNativeString(std::string_view text) {
    StringBlock& b = stringBlock();
    std::size_t n = text.size();
    if (!b.data || b.capacity < n + 1) {
        b.capacity = std::max(b.capacity, n + 1);
        b.data = std::make_unique<char[]>(b.capacity);  // zero-filled
    }
    if (n > 0) std::memcpy(b.data.get(), text.data(), n);
    b.data[n] = '\0';
    return b.data.get();
}

std::size_t nativeStringCapacity() {
    return stringBlock().capacity;
}

std::string safeString(const char* pointer, void (*freeString)(const char*)) {
    if (pointer == nullptr) return {};
    std::string text(pointer);
    if (freeString != nullptr) freeString(pointer);
    return text;
}

void NativePointerScratchBuffer::use(std::size_t count,
                                     const std::function<void(void** slots)>& action) {
    if (count > kCapacity) {
        auto temporary = std::make_unique<void*[]>(count);
        action(temporary.get());
        return;
    }
    if (!block_) block_ = std::make_unique<void*[]>(kCapacity);
    action(block_.get());
}

NativePointerScratchBuffer& artboardPointerBuffer() {
    static NativePointerScratchBuffer buffer;
    return buffer;
}

NativePointerScratchBuffer& viewModelPointerBuffer() {
    static NativePointerScratchBuffer buffer;
    return buffer;
}

}  // namespace kavo::native
