// A stored brush stroke as a file or a collaborator might send it: the two
// byte properties and the record's numbers come from the input. The record
// is decoded as the stroke record does and its outline is built, split into
// contours, checked for coverage and swept: no crash, no undefined
// conversion, bounded time.
//
// Input: byte 0 nib, bytes 1-2 the length of the spine bytes (little-endian),
// bytes 3-10 and 11-18 brushSize and smoothing as doubles, then the spine
// bytes and the width bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/kavo/brush/brush_envelope.hpp"
#include "editor/kavo/brush/brush_nib.hpp"
#include "editor/kavo/brush/brush_spine_io.hpp"
#include "kavo_core/shapes/float_list_codec.hpp"

namespace {

double readDouble(const uint8_t* data) {
    double value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t header = 19;
    if (size < header) return 0;
    const int nib = data[0] % 12 - 1;
    const size_t spineLength = std::min<size_t>(data[1] | size_t(data[2]) << 8, size - header);
    // Double properties never hold NaN (the store refuses it); infinities pass.
    double brushSize = readDouble(data + 3);
    double smoothing = readDouble(data + 11);
    if (std::isnan(brushSize)) brushSize = 24;
    if (std::isnan(smoothing)) smoothing = 75;
    const std::vector<uint8_t> spineBytes(data + header, data + header + spineLength);
    const std::vector<uint8_t> widthBytes(data + header + spineLength, data + size);

    const std::vector<double> spine = kavo::model::decodeF32(spineBytes);
    const std::vector<double> widths = kavo::model::decodeF32(widthBytes);
    // An invalid record draws nothing.
    if (spine.empty() || widths.empty()) return 0;

    using namespace kavo::editor;
    const auto envelope =
        BrushEnvelope::buildFromCenterline(spineToSegments(spine), widthsToProfile(widths),
                                           BrushNib::byValue(nib), brushSize, smoothingToMaxError(smoothing));
    if (!envelope) return 0;
    size_t cubics = 0;
    for (const auto& contour : envelope->contours()) cubics += contour.size();
    if (cubics != envelope->cubics().size()) __builtin_trap();
    (void)envelope->coversSpine();
    (void)envelope->sweepPieces();
    return 0;
}
