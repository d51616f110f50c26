// Image bytes from documents and files: the native decoders (PNG, JPEG,
// WebP) must refuse or decode them, never crash or allocate past the limit.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cairo_surface_t* surface = kavo::native::engine::decodeImageSurface({data, size});
    if (surface != nullptr) cairo_surface_destroy(surface);
    return 0;
}
