// Stored bitmaps come from archives anyone can make: any bytes must give a
// PNG or none, never a read past the data or an allocation beyond the image.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "xfl_to_kavo/utils/adobe_bitmap_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kavo::xfl_to_kavo::AdobeBitmapDecoder;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)AdobeBitmapDecoder::isValidImageFormat(bytes);
    const auto png = AdobeBitmapDecoder::_decodeAdobeBitmap(bytes);
    if (png && !AdobeBitmapDecoder::isValidImageFormat(*png)) std::abort();
    return 0;
}
