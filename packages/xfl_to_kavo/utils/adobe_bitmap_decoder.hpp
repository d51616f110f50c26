#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kavo::xfl_to_kavo {

// Turns the lossless bitmaps an Animate package stores in "bin/" into PNG
// files. Stateless; every rejection is none, never an exception.
class AdobeBitmapDecoder {
public:
    using Bytes = std::vector<std::uint8_t>;
    using ByteView = std::span<const std::uint8_t>;

    static constexpr int kMaxSide = 16384;

    // JPEG, PNG, GIF87a/89a or WebP signature.
    static bool isValidImageFormat(ByteView bytes);
    static std::optional<Bytes> _decodeAdobeBitmap(ByteView bytes);

    static std::optional<Bytes> _tryChunkedZlib(ByteView bytes, std::size_t expected);
    static std::optional<Bytes> _tryContiguousZlib(ByteView bytes, std::size_t expected);
    // Rows of `stride` bytes holding A, R, G, B per pixel; stride >= width * 4.
    static Bytes _argbToPng(ByteView pixels, int width, int height, std::size_t stride);
    static Bytes _encodePng(ByteView rgba, int width, int height);
    static void _writeChunk(Bytes& output, std::string_view type, ByteView data);
    static std::uint32_t _crc32(ByteView bytes);
    static std::array<std::uint8_t, 4> _int32be(std::uint32_t value);
};

}  // namespace kavo::xfl_to_kavo
