#include "xfl_to_kavo/utils/adobe_bitmap_decoder.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace kavo::xfl_to_kavo {

namespace {

using Bytes = AdobeBitmapDecoder::Bytes;
using ByteView = AdobeBitmapDecoder::ByteView;

constexpr std::size_t kHeaderSize = 26;
constexpr std::size_t kContiguousSearchEnd = 89;

std::uint16_t readUint16le(ByteView bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool startsWithText(ByteView bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

constexpr std::uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Inflates at most `expected` bytes: a small stream cannot expand beyond the
// image it claims to hold, and the buffer grows only as output arrives. None
// on a stream error, or an unfinished stream that has not filled the image.
std::optional<Bytes> inflateCapped(ByteView input, std::size_t expected, int windowBits) {
    constexpr std::size_t kFirstBlock = 64 * 1024;
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return std::nullopt;
    Bytes out(std::min(expected, kFirstBlock));
    stream.next_in = const_cast<Bytef*>(input.data());
    std::size_t inputLeft = input.size();
    std::size_t produced = 0;
    int status = Z_OK;
    while (produced < expected) {
        if (produced == out.size()) out.resize(std::min(expected, out.size() * 2));
        const auto inChunk = static_cast<uInt>(std::min<std::size_t>(inputLeft, std::numeric_limits<uInt>::max()));
        const auto outChunk =
            static_cast<uInt>(std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max()));
        stream.avail_in = inChunk;
        stream.next_out = out.data() + produced;
        stream.avail_out = outChunk;
        status = inflate(&stream, Z_NO_FLUSH);
        inputLeft -= inChunk - stream.avail_in;
        produced += outChunk - stream.avail_out;
        if (status != Z_OK) break;
        if (inputLeft == 0 && stream.avail_out != 0) break;
    }
    inflateEnd(&stream);
    if (produced < expected && status != Z_STREAM_END) return std::nullopt;
    out.resize(produced);
    return out;
}

// Rows of `stride` bytes must hold their pixels and the last row must be there:
// a checked error for a caller that did not validate, never a read past the end.
void requirePixelRows(ByteView pixels, int width, int height, std::size_t stride) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("bitmap without pixels");
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    if (stride < rowBytes || pixels.size() < stride * (static_cast<std::size_t>(height) - 1) + rowBytes) {
        throw std::out_of_range("bitmap rows run past the pixel data");
    }
}

// The length rule: at least half the image, cut to the image.
std::optional<Bytes> acceptInflated(std::optional<Bytes> pixels, std::size_t expected) {
    if (!pixels || pixels->size() < expected / 2) return std::nullopt;
    if (pixels->size() > expected) pixels->resize(expected);
    return pixels;
}

}  // namespace

bool AdobeBitmapDecoder::isValidImageFormat(ByteView bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return true;
    if (bytes.size() >= 8 && std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
        return true;
    }
    if (bytes.size() >= 6 && (startsWithText(bytes, 0, "GIF87a") || startsWithText(bytes, 0, "GIF89a"))) return true;
    return bytes.size() >= 12 && startsWithText(bytes, 0, "RIFF") && startsWithText(bytes, 8, "WEBP");
}

std::optional<Bytes> AdobeBitmapDecoder::_decodeAdobeBitmap(ByteView bytes) {
    if (bytes.size() < 28) return std::nullopt;
    const std::size_t width = readUint16le(bytes, 4);
    const std::size_t height = readUint16le(bytes, 6);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    std::size_t stride = readUint16le(bytes, 2);
    if (stride == 0) stride = width * 4;
    // Rows shorter than their pixels cannot be read.
    if (stride < width * 4) return std::nullopt;
    const std::size_t expected = stride * height;
    std::optional<Bytes> pixels;
    if (bytes[24] != 0 || bytes[25] != 0) {
        pixels = _tryChunkedZlib(bytes, expected);
        if (!pixels) pixels = _tryContiguousZlib(bytes, expected);
    } else {
        if (bytes.size() < kHeaderSize + expected) return std::nullopt;
        pixels = Bytes(bytes.begin() + kHeaderSize, bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + expected));
    }
    if (!pixels || pixels->size() < expected / 2) return std::nullopt;
    // Missing lower rows become transparent black.
    pixels->resize(expected, 0);
    return _argbToPng(*pixels, static_cast<int>(width), static_cast<int>(height), stride);
}

std::optional<Bytes> AdobeBitmapDecoder::_tryChunkedZlib(ByteView bytes, std::size_t expected) {
    Bytes joined;
    std::size_t at = kHeaderSize;
    while (at + 2 <= bytes.size()) {
        const std::size_t length = readUint16le(bytes, at);
        at += 2;
        if (length == 0) break;
        if (at + length > bytes.size()) return std::nullopt;
        joined.insert(joined.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    if (joined.empty()) return std::nullopt;
    return acceptInflated(inflateCapped(joined, expected, MAX_WBITS), expected);
}

std::optional<Bytes> AdobeBitmapDecoder::_tryContiguousZlib(ByteView bytes, std::size_t expected) {
    std::optional<std::size_t> header;
    for (std::size_t i = kHeaderSize; i <= kContiguousSearchEnd && i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0x78 && (0x7800 + bytes[i + 1]) % 31 == 0) {
            header = i;
            break;
        }
    }
    if (!header) return std::nullopt;
    if (auto pixels = acceptInflated(inflateCapped(bytes.subspan(*header), expected, MAX_WBITS), expected)) {
        return pixels;
    }
    // The same stream as raw DEFLATE: no header, no checksum test.
    return acceptInflated(inflateCapped(bytes.subspan(*header + 2), expected, -MAX_WBITS), expected);
}

Bytes AdobeBitmapDecoder::_argbToPng(ByteView pixels, int width, int height, std::size_t stride) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    requirePixelRows(pixels, width, height, stride);
    Bytes rgba(w * h * 4);
    for (std::size_t j = 0; j < h; ++j) {
        const std::uint8_t* row = pixels.data() + stride * j;
        std::uint8_t* out = rgba.data() + w * 4 * j;
        for (std::size_t k = 0; k < w; ++k) {
            const std::uint8_t* argb = row + 4 * k;
            out[4 * k + 0] = argb[1];
            out[4 * k + 1] = argb[2];
            out[4 * k + 2] = argb[3];
            out[4 * k + 3] = argb[0];
        }
    }
    return _encodePng(rgba, width, height);
}

Bytes AdobeBitmapDecoder::_encodePng(ByteView rgba, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    requirePixelRows(rgba, width, height, w * 4);
    const std::size_t rowBytes = w * 4;
    Bytes scanlines;
    scanlines.reserve(h * (rowBytes + 1));
    for (std::size_t j = 0; j < h; ++j) {
        scanlines.push_back(0);
        scanlines.insert(scanlines.end(), rgba.begin() + static_cast<std::ptrdiff_t>(j * rowBytes),
                         rgba.begin() + static_cast<std::ptrdiff_t>((j + 1) * rowBytes));
    }
    uLongf compressedSize = compressBound(static_cast<uLong>(scanlines.size()));
    Bytes compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, scanlines.data(), static_cast<uLong>(scanlines.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        throw std::bad_alloc();
    }
    compressed.resize(compressedSize);

    Bytes png(std::begin(kPngSignature), std::end(kPngSignature));
    Bytes header;
    for (const auto part : {_int32be(static_cast<std::uint32_t>(width)), _int32be(static_cast<std::uint32_t>(height))}) {
        header.insert(header.end(), part.begin(), part.end());
    }
    // Bit depth 8, colour type 6 (RGBA), compression 0, filter 0, interlace 0.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    _writeChunk(png, "IHDR", header);
    _writeChunk(png, "IDAT", compressed);
    _writeChunk(png, "IEND", {});
    return png;
}

void AdobeBitmapDecoder::_writeChunk(Bytes& output, std::string_view type, ByteView data) {
    const auto length = _int32be(static_cast<std::uint32_t>(data.size()));
    output.insert(output.end(), length.begin(), length.end());
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    output.insert(output.end(), typed.begin(), typed.end());
    const auto crc = _int32be(_crc32(typed));
    output.insert(output.end(), crc.begin(), crc.end());
}

std::uint32_t AdobeBitmapDecoder::_crc32(ByteView bytes) {
    // zlib's crc32 is the PNG CRC (the same polynomial and conditioning).
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, bytes.data() + at, chunk);
        at += chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

std::array<std::uint8_t, 4> AdobeBitmapDecoder::_int32be(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

}  // namespace kavo::xfl_to_kavo
