#include <gtest/gtest.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kavo_native/kavo_native_abi.h"
#include "native_test_support.hpp"

namespace {

// Opaque orange pixels (or half-transparent ones), row by row as RGBA.
std::vector<uint8_t> rgbaPixels(int w, int h, uint8_t alpha) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 255;
        pixels[i + 1] = 128;
        pixels[i + 2] = 0;
        pixels[i + 3] = alpha;
    }
    return pixels;
}

std::vector<uint8_t> jpegBytes(int w, int h) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = 255;
        row[x * 3 + 1] = 128;
        row[x * 3 + 2] = 0;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

std::vector<uint8_t> webpBytes(int w, int h, uint8_t alpha) {
    const auto pixels = rgbaPixels(w, h, alpha);
    uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(pixels.data(), w, h, w * 4, &out);
    std::vector<uint8_t> bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

void putBigEndian(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The header a PNG of this size starts with; nothing after it.
std::vector<uint8_t> pngHeaderClaiming(uint32_t w, uint32_t h) {
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13,
                                  'I',  'H', 'D', 'R', 0,    0,    0,    0,    0, 0, 0, 0,
                                  8,    6,   0,   0,   0,    0,    0,    0,    0};
    putBigEndian(bytes, 16, w);
    putBigEndian(bytes, 20, h);
    return bytes;
}

// A JPEG whose frame header claims this size (the scan data is garbage).
std::vector<uint8_t> jpegClaiming(uint16_t w, uint16_t h) {
    auto bytes = jpegBytes(8, 8);
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {
            bytes[i + 5] = static_cast<uint8_t>(h >> 8);
            bytes[i + 6] = static_cast<uint8_t>(h);
            bytes[i + 7] = static_cast<uint8_t>(w >> 8);
            bytes[i + 8] = static_cast<uint8_t>(w);
            break;
        }
    }
    return bytes;
}

struct DecodedImage {
    int width = -1;
    int height = -1;
    bool decoded = false;
};

DecodedImage decode(const std::vector<uint8_t>& bytes) {
    DecodedImage result;
    KavoRenderImage* image = decodeRenderImage(kavoFactory(), bytes.data(), bytes.size());
    if (image == nullptr) return result;
    result = {renderImageWidth(image), renderImageHeight(image), true};
    deleteRenderImage(image);
    return result;
}

TEST(ImageDecode, EveryDisplayFormatDecodesToItsSize) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int width;
        int height;
    };
    const std::vector<Case> cases = {
        {"jpeg", jpegBytes(17, 9), 17, 9},
        {"webp", webpBytes(5, 12, 255), 5, 12},
        {"webp with alpha", webpBytes(3, 3, 128), 3, 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        const auto image = decode(row.bytes);
        ASSERT_TRUE(image.decoded);
        EXPECT_EQ(image.width, row.width);
        EXPECT_EQ(image.height, row.height);
    }
}

TEST(ImageDecode, ClaimsOverThePixelLimitAndBrokenBytesDecodeNothing) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    auto truncatedJpeg = jpegBytes(16, 16);
    truncatedJpeg.resize(truncatedJpeg.size() / 3);
    auto truncatedWebp = webpBytes(16, 16, 255);
    truncatedWebp.resize(truncatedWebp.size() / 2);
    const std::vector<Case> cases = {
        {"png claiming 100000 squared", pngHeaderClaiming(100000, 100000)},
        {"png claiming 2^31 wide", pngHeaderClaiming(0x80000000u, 1)},
        {"jpeg claiming 30000 squared", jpegClaiming(30000, 30000)},
        {"jpeg cut short", truncatedJpeg},
        {"webp cut short", truncatedWebp},
        {"jpeg signature only", {0xff, 0xd8, 0xff}},
        {"riff without a body", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_FALSE(decode(row.bytes).decoded);
    }
}

}  // namespace
