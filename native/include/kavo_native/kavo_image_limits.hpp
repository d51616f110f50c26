// The one bound on decoded images, shared by the library's decoders and the
// application's toolkit decoder: an image claiming more is refused before
// anything is allocated for its pixels.
#pragma once

#include <cstdint>

namespace kavo::native {

// 16384 x 16384: the largest image the editor handles.
inline constexpr int64_t maxImagePixels = int64_t{16384} * 16384;
// Bytes of its decoded pixels (32 bits each), in MiB for QImageReader.
inline constexpr int64_t maxImageAllocationMiB = maxImagePixels * 4 / (1024 * 1024);

// Whether an image of this size may be decoded.
inline bool imageSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= maxImagePixels / height;
}

}  // namespace kavo::native
