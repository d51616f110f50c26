// Image bytes to Cairo surfaces: PNG through Cairo, JPEG through libjpeg,
// WebP through libwebp. Every decoder checks the claimed size against the
// shared pixel limit before it allocates anything for the pixels.
#include <cairo.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "engine.hpp"
#include "kavo_native/kavo_image_limits.hpp"

namespace kavo::native::engine {

namespace {

bool hasPrefix(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix) {
    if (bytes.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

uint32_t bigEndian32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

void logRefusedImage(const char* kind, int64_t width, int64_t height) {
    std::fprintf(stderr, "kavo_native: %s image of %lldx%lld pixels refused (over the limit)\n",
                 kind, static_cast<long long>(width), static_cast<long long>(height));
}

cairo_surface_t* failedImageSurface(cairo_surface_t* surface) {
    if (surface != nullptr) cairo_surface_destroy(surface);
    return nullptr;
}

// ---- PNG ----

struct PngByteReader {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;
};

cairo_status_t readPngBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngByteReader*>(closure);
    if (length > r->bytes.size() - r->pos) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* decodePngSurface(std::span<const uint8_t> bytes) {
    // Signature, then the IHDR chunk whose first fields are width and height.
    if (bytes.size() < 24) return nullptr;
    const int64_t width = bigEndian32(bytes.data() + 16);
    const int64_t height = bigEndian32(bytes.data() + 20);
    if (!imageSizeAllowed(width, height)) {
        logRefusedImage("PNG", width, height);
        return nullptr;
    }
    PngByteReader reader{bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPngBytes, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return failedImageSurface(s);
    return s;
}

// ---- JPEG ----

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    std::longjmp(failure->jump, 1);
}

void jpegQuiet(j_common_ptr /*info*/, int /*level*/) {}

// No C++ object with a destructor lives between setjmp and longjmp here.
cairo_surface_t* decodeJpegSurface(std::span<const uint8_t> bytes) {
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    failure.manager.emit_message = jpegQuiet;
    cairo_surface_t* volatile surface = nullptr;
    JSAMPLE* volatile row = nullptr;
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&info);
        std::free(row);
        return failedImageSurface(surface);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!imageSizeAllowed(info.image_width, info.image_height)) {
        logRefusedImage("JPEG", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(&info);
        return failedImageSurface(surface);
    }
    row = static_cast<JSAMPLE*>(std::malloc(static_cast<std::size_t>(width) * 3));
    if (row == nullptr) {
        jpeg_destroy_decompress(&info);
        return failedImageSurface(surface);
    }
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPLE* rows[] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            out[x] = 0xff000000u | (uint32_t{row[x * 3]} << 16) | (uint32_t{row[x * 3 + 1]} << 8) |
                     row[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(row);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// ---- WebP ----

cairo_surface_t* decodeWebpSurface(std::span<const uint8_t> bytes) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return nullptr;
    if (!imageSizeAllowed(width, height)) {
        logRefusedImage("WebP", width, height);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return failedImageSurface(surface);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // Cairo's ARGB32 is premultiplied and in native order: bgrA on little-endian.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const bool decoded = WebPDecodeBGRAInto(bytes.data(), bytes.size(), pixels, size, stride) != nullptr;
    if (decoded) {
        for (int y = 0; y < height; ++y) {
            auto* px = reinterpret_cast<uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                const uint32_t a = px[x] >> 24;
                if (a == 255) continue;
                auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
                px[x] = (a << 24) | (mul((px[x] >> 16) & 0xff) << 16) | (mul((px[x] >> 8) & 0xff) << 8) |
                        mul(px[x] & 0xff);
            }
        }
    }
#else
    const bool decoded = WebPDecodeARGBInto(bytes.data(), bytes.size(), pixels, size, stride) != nullptr;
#endif
    if (!decoded) return failedImageSurface(surface);
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

cairo_surface_t* decodeImageSurface(std::span<const uint8_t> bytes) {
    if (hasPrefix(bytes, {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})) return decodePngSurface(bytes);
    if (hasPrefix(bytes, {0xff, 0xd8, 0xff})) return decodeJpegSurface(bytes);
    if (bytes.size() >= 12 && hasPrefix(bytes, {'R', 'I', 'F', 'F'}) &&
        std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
        return decodeWebpSurface(bytes);
    }
    return nullptr;
}

}  // namespace kavo::native::engine
