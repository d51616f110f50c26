#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "xfl_to_kavo/utils/adobe_bitmap_decoder.hpp"

namespace kavo::xfl_to_kavo {
namespace {

using Bytes = AdobeBitmapDecoder::Bytes;

// Bit by bit, apart from the decoder's table-driven one.
std::uint32_t referenceCrc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t readBe32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::string> chunkTypes;
    std::vector<std::size_t> chunkSizes;
    Bytes rgba;
};

// Reads back what the decoder wrote: chunk framing, CRCs, header, scanlines.
DecodedPng readPng(const Bytes& png) {
    DecodedPng out;
    const Bytes signature = {137, 80, 78, 71, 13, 10, 26, 10};
    EXPECT_TRUE(png.size() >= 8 && Bytes(png.begin(), png.begin() + 8) == signature);
    Bytes idat;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = readBe32(png, at);
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        EXPECT_EQ(readBe32(png, at + 8 + length), referenceCrc(png.data() + at + 4, length + 4)) << type;
        out.chunkTypes.push_back(type);
        out.chunkSizes.push_back(length + 12);
        if (type == "IHDR") {
            out.width = readBe32(png, at + 8);
            out.height = readBe32(png, at + 12);
            EXPECT_EQ(Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 16),
                            png.begin() + static_cast<std::ptrdiff_t>(at + 21)),
                      (Bytes{8, 6, 0, 0, 0}));
        }
        if (type == "IDAT") {
            idat.insert(idat.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    const std::size_t row = out.width * 4 + 1;
    Bytes scanlines(row * out.height);
    uLongf size = scanlines.size();
    EXPECT_EQ(uncompress(scanlines.data(), &size, idat.data(), idat.size()), Z_OK);
    EXPECT_EQ(size, scanlines.size());
    for (std::size_t j = 0; j < out.height; ++j) {
        EXPECT_EQ(scanlines[j * row], 0);
        out.rgba.insert(out.rgba.end(), scanlines.begin() + static_cast<std::ptrdiff_t>(j * row + 1),
                        scanlines.begin() + static_cast<std::ptrdiff_t>((j + 1) * row));
    }
    return out;
}

Bytes zlibOf(const Bytes& data) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

// The 26-byte header; flags non-zero mark compressed pixels.
Bytes storedHeader(int stride, int width, int height, bool compressed) {
    Bytes b(26, 0);
    b[0] = 0x03;
    b[1] = 0x05;
    b[2] = static_cast<std::uint8_t>(stride);
    b[3] = static_cast<std::uint8_t>(stride >> 8);
    b[4] = static_cast<std::uint8_t>(width);
    b[5] = static_cast<std::uint8_t>(width >> 8);
    b[6] = static_cast<std::uint8_t>(height);
    b[7] = static_cast<std::uint8_t>(height >> 8);
    b[25] = compressed ? 1 : 0;
    return b;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `data` cut into chunks of at most `size` bytes, each with its 2-byte length, then a 0 length.
Bytes chunked(const Bytes& data, std::size_t size) {
    Bytes out;
    for (std::size_t at = 0; at < data.size(); at += size) {
        const std::size_t n = std::min(size, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.insert(out.end(), {0, 0});
    return out;
}

// ARGB pixels whose channels count up, `rows` rows of `width` pixels.
Bytes argbRamp(int width, int rows) {
    Bytes pixels;
    for (int i = 0; i < width * rows; ++i) {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(0x80 | i), static_cast<std::uint8_t>(i),
                                     static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 2)});
    }
    return pixels;
}

Bytes rgbaOfRamp(const Bytes& argb) {
    Bytes rgba;
    for (std::size_t i = 0; i < argb.size(); i += 4) rgba.insert(rgba.end(), {argb[i + 1], argb[i + 2], argb[i + 3], argb[i]});
    return rgba;
}

TEST(AdobeBitmapDecoderTest, RecognisesImageSignatures) {
    struct Case {
        Bytes bytes;
        bool valid;
    };
    const Case cases[] = {
        {{0xFF, 0xD8}, true},
        {{0xFF}, false},
        {{137, 80, 78, 71, 13, 10, 26, 10}, true},
        {{137, 80, 78, 71, 13, 10, 26}, false},
        {{'G', 'I', 'F', '8', '9', 'a'}, true},
        {{'G', 'I', 'F', '8', '7', 'a'}, true},
        {{'G', 'I', 'F', '8', '8', 'a'}, false},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, true},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B'}, false},
        {{0x03, 0x05, 0, 0}, false},
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(AdobeBitmapDecoder::isValidImageFormat(c.bytes), c.valid);
}

TEST(AdobeBitmapDecoderTest, RawPixelsBecomeRgba) {
    const Bytes pixels = {0xFF, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60};
    const auto png = AdobeBitmapDecoder::_decodeAdobeBitmap(concat(storedHeader(0, 2, 1, false), pixels));
    ASSERT_TRUE(png);
    const auto decoded = readPng(*png);
    EXPECT_EQ(decoded.width, 2u);
    EXPECT_EQ(decoded.height, 1u);
    EXPECT_EQ(decoded.rgba, (Bytes{0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80}));

    // A wider stride: the bytes past the pixels of each row are skipped.
    Bytes padded = pixels;
    padded.insert(padded.end(), {1, 2, 3, 4});
    const auto strided = AdobeBitmapDecoder::_decodeAdobeBitmap(concat(storedHeader(12, 2, 1, false), padded));
    ASSERT_TRUE(strided);
    EXPECT_EQ(readPng(*strided).rgba, decoded.rgba);

    const Bytes twoRows = argbRamp(3, 2);
    Bytes rowsWithPadding;
    for (int j = 0; j < 2; ++j) {
        rowsWithPadding.insert(rowsWithPadding.end(), twoRows.begin() + j * 12, twoRows.begin() + (j + 1) * 12);
        rowsWithPadding.insert(rowsWithPadding.end(), {9, 9, 9, 9, 9});
    }
    const auto rows = AdobeBitmapDecoder::_decodeAdobeBitmap(concat(storedHeader(17, 3, 2, false), rowsWithPadding));
    ASSERT_TRUE(rows);
    EXPECT_EQ(readPng(*rows).rgba, rgbaOfRamp(twoRows));
}

TEST(AdobeBitmapDecoderTest, RejectsWhatCannotBeRead) {
    const Bytes eight(8, 0x11);
    struct Case {
        const char* why;
        Bytes bytes;
    };
    const Case cases[] = {
        {"shorter than 28 bytes", Bytes(27, 0)},
        {"raw data one byte short", concat(storedHeader(0, 2, 1, false), Bytes(7, 0x11))},
        {"width above the limit", concat(storedHeader(0, 16385, 1, false), eight)},
        {"zero height", concat(storedHeader(0, 2, 0, false), eight)},
        {"zero width", concat(storedHeader(0, 0, 1, false), eight)},
        // Rows shorter than their pixels would be read past their end.
        {"stride below width x 4", concat(storedHeader(4, 2, 2, false), Bytes(16, 0x11))},
        {"stride one byte short", concat(storedHeader(7, 2, 1, false), eight)},
        {"compressed stride below width x 4", concat(storedHeader(4, 2, 2, true), chunked(zlibOf(Bytes(16, 1)), 100))},
        {"compressed but no stream", concat(storedHeader(0, 2, 1, true), Bytes(8, 0))},
    };
    for (const auto& c : cases) EXPECT_FALSE(AdobeBitmapDecoder::_decodeAdobeBitmap(c.bytes)) << c.why;
}

TEST(AdobeBitmapDecoderTest, ChunkedStreams) {
    const Bytes argb = argbRamp(4, 4);
    const Bytes stream = zlibOf(argb);
    const auto png = AdobeBitmapDecoder::_decodeAdobeBitmap(concat(storedHeader(0, 4, 4, true), chunked(stream, 7)));
    ASSERT_TRUE(png);
    EXPECT_EQ(readPng(*png).rgba, rgbaOfRamp(argb));
    // Data past the terminating chunk is not read.
    const auto trailing = AdobeBitmapDecoder::_decodeAdobeBitmap(
        concat(concat(storedHeader(0, 4, 4, true), chunked(stream, 5)), Bytes{0xFF, 0xFF, 1}));
    ASSERT_TRUE(trailing);
    EXPECT_EQ(readPng(*trailing).rgba, rgbaOfRamp(argb));
}

TEST(AdobeBitmapDecoderTest, ShortStreamsFillLowerRowsOrFail) {
    const Bytes argb = argbRamp(5, 10);
    // 6 of 10 rows: the other four become transparent black.
    const Bytes sixty(argb.begin(), argb.begin() + 6 * 20);
    const auto png = AdobeBitmapDecoder::_decodeAdobeBitmap(concat(storedHeader(0, 5, 10, true), chunked(zlibOf(sixty), 64)));
    ASSERT_TRUE(png);
    Bytes expected = rgbaOfRamp(sixty);
    expected.resize(argb.size(), 0);
    EXPECT_EQ(readPng(*png).rgba, expected);
    // 4 of 10 rows is less than half.
    const Bytes forty(argb.begin(), argb.begin() + 4 * 20);
    EXPECT_FALSE(AdobeBitmapDecoder::_decodeAdobeBitmap(concat(storedHeader(0, 5, 10, true), chunked(zlibOf(forty), 64))));
}

TEST(AdobeBitmapDecoderTest, ContiguousStreamsAreSearchedNearTheHeader) {
    const Bytes argb = argbRamp(3, 3);
    const Bytes stream = zlibOf(argb);
    ASSERT_EQ(stream[0], 0x78);
    // Chunks that claim more than remains: the contiguous stream behind the first length is used.
    Bytes broken = storedHeader(0, 3, 3, true);
    broken.push_back(static_cast<std::uint8_t>(stream.size()));
    broken.push_back(static_cast<std::uint8_t>(stream.size() >> 8));
    broken = concat(broken, stream);
    broken.insert(broken.end(), {0xFF, 0xFF, 0x01});
    EXPECT_FALSE(AdobeBitmapDecoder::_tryChunkedZlib(broken, argb.size()));
    const auto viaSearch = AdobeBitmapDecoder::_decodeAdobeBitmap(broken);
    ASSERT_TRUE(viaSearch);
    EXPECT_EQ(readPng(*viaSearch).rgba, rgbaOfRamp(argb));

    auto atOffset = [&](std::size_t offset) {
        Bytes b = storedHeader(0, 3, 3, true);
        b.resize(offset, 0);
        return concat(b, stream);
    };
    const auto at30 = AdobeBitmapDecoder::_decodeAdobeBitmap(atOffset(30));
    ASSERT_TRUE(at30);
    EXPECT_EQ(readPng(*at30).rgba, rgbaOfRamp(argb));
    EXPECT_TRUE(AdobeBitmapDecoder::_decodeAdobeBitmap(atOffset(89)));
    EXPECT_FALSE(AdobeBitmapDecoder::_decodeAdobeBitmap(atOffset(90)));
    EXPECT_FALSE(AdobeBitmapDecoder::_decodeAdobeBitmap(atOffset(95)));
}

TEST(AdobeBitmapDecoderTest, AFailingZlibStreamIsRetriedAsRawDeflate) {
    const Bytes argb = argbRamp(4, 4);
    const Bytes threeRows(argb.begin(), argb.begin() + 48);
    Bytes stream = zlibOf(threeRows);
    stream.back() ^= 0xFF;  // a wrong checksum
    Bytes bytes = storedHeader(0, 4, 4, true);
    bytes.resize(28, 0);
    bytes = concat(bytes, stream);
    const auto png = AdobeBitmapDecoder::_decodeAdobeBitmap(bytes);
    ASSERT_TRUE(png);
    Bytes expected = rgbaOfRamp(threeRows);
    expected.resize(64, 0);
    EXPECT_EQ(readPng(*png).rgba, expected);
    // A stream broken in its data fails both ways.
    Bytes garbage = storedHeader(0, 4, 4, true);
    garbage.resize(28, 0);
    garbage = concat(garbage, Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(AdobeBitmapDecoder::_decodeAdobeBitmap(garbage));
}

TEST(AdobeBitmapDecoderTest, InflatingStopsAtTheImageSize) {
    // 64 MiB of zeros in a stream of a few dozen KiB, for an image of 16 bytes.
    const Bytes zeros(64u << 20, 0);
    const Bytes bomb = zlibOf(zeros);
    ASSERT_LT(bomb.size(), 128u * 1024);
    const Bytes bytes = concat(storedHeader(0, 2, 2, true), chunked(bomb, 0xFFFF));
    const auto chunkedPixels = AdobeBitmapDecoder::_tryChunkedZlib(bytes, 16);
    ASSERT_TRUE(chunkedPixels);
    EXPECT_EQ(chunkedPixels->size(), 16u);
    Bytes contiguous = storedHeader(0, 2, 2, true);
    contiguous.resize(28, 0);
    contiguous = concat(contiguous, bomb);
    const auto contiguousPixels = AdobeBitmapDecoder::_tryContiguousZlib(contiguous, 16);
    ASSERT_TRUE(contiguousPixels);
    EXPECT_EQ(contiguousPixels->size(), 16u);
    const auto png = AdobeBitmapDecoder::_decodeAdobeBitmap(bytes);
    ASSERT_TRUE(png);
    EXPECT_EQ(readPng(*png).rgba, Bytes(16, 0));
}

TEST(AdobeBitmapDecoderTest, PngLayoutAndChecksums) {
    const auto png = AdobeBitmapDecoder::_decodeAdobeBitmap(concat(storedHeader(0, 1, 1, false), Bytes{1, 2, 3, 4}));
    ASSERT_TRUE(png);
    const auto decoded = readPng(*png);
    EXPECT_EQ(decoded.chunkTypes, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(decoded.chunkSizes[0], 25u);
    EXPECT_EQ(decoded.chunkSizes[2], 12u);
    EXPECT_EQ(png->size(), 8 + 25 + decoded.chunkSizes[1] + 12);
    EXPECT_EQ(decoded.rgba, (Bytes{2, 3, 4, 1}));

    // Called directly with rows that do not fit: a checked error.
    EXPECT_THROW(AdobeBitmapDecoder::_argbToPng(Bytes(7, 0), 2, 1, 8), std::out_of_range);
    EXPECT_THROW(AdobeBitmapDecoder::_argbToPng(Bytes(16, 0), 2, 2, 4), std::out_of_range);
    EXPECT_THROW(AdobeBitmapDecoder::_encodePng(Bytes(15, 0), 2, 2), std::out_of_range);
    EXPECT_EQ(readPng(AdobeBitmapDecoder::_argbToPng(Bytes(20, 0), 2, 2, 12)).rgba, Bytes(16, 0));

    const Bytes iend = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(AdobeBitmapDecoder::_crc32(iend), 0xAE426082u);
    EXPECT_EQ(AdobeBitmapDecoder::_crc32({}), 0u);
    const auto be = AdobeBitmapDecoder::_int32be(0x01020304u);
    EXPECT_EQ(Bytes(be.begin(), be.end()), (Bytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kavo::xfl_to_kavo
