// Pixel conversions shared by the library and the application.
#pragma once

#include <cstdint>
#include <cstring>

namespace kavo::native {

// Straight RGBA bytes from one row of premultiplied ARGB32 pixels (native
// byte order), as the render targets hold them.
inline void unpremultiplyRow(const uint8_t* argb, uint8_t* rgba, int64_t width) {
    for (int64_t x = 0; x < width; ++x) {
        uint32_t px;
        std::memcpy(&px, argb + x * 4, 4);
        uint32_t a = px >> 24;
        auto straight = [a](uint32_t v) -> uint8_t {
            if (a == 0) return 0;
            uint32_t s = (v * 255 + a / 2) / a;
            return static_cast<uint8_t>(s < 255 ? s : 255);
        };
        rgba[x * 4] = straight((px >> 16) & 0xFF);
        rgba[x * 4 + 1] = straight((px >> 8) & 0xFF);
        rgba[x * 4 + 2] = straight(px & 0xFF);
        rgba[x * 4 + 3] = static_cast<uint8_t>(a);
    }
}

}  // namespace kavo::native
