// Gamepad batches as the play-mode capture hands them to a state machine:
// the decoder never crashes, keeps every device within its limits, and its
// button masks match the button values. The input is split in two batches
// (byte 0 says where), so state carried from one batch to the next is used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kavo_core/animation/gamepad_batch_decoder.hpp"

namespace {

void checkGamepadInvariants(const kavo::model::GamepadBatchDecoder& decoder) {
    for (const auto& [id, device] : decoder.devices()) {
        if (device.id != id || device.buttons.size() > 32 || device.axes.size() > 16) std::abort();
        uint64_t mask = 0;
        for (size_t i = 0; i < device.buttons.size(); ++i) {
            if (device.buttons[i] >= 0.5) mask |= uint64_t{1} << i;
        }
        if (mask != device.buttonMask || device.mapping < 0 || device.mapping > 1) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    const size_t split = rest.empty() ? 0 : data[0] % (rest.size() + 1);
    kavo::model::GamepadBatchDecoder decoder;
    for (auto batch : {rest.first(split), rest.subspan(split)}) {
        for (const auto& invocation : decoder.decode(batch)) {
            if (!invocation.buttons || !invocation.axes) std::abort();
            if (invocation.hasStandardButton && invocation.standardButtonIndex > 16) std::abort();
            if (invocation.hasStandardAxis && invocation.standardAxisIndex > 5) std::abort();
        }
        checkGamepadInvariants(decoder);
    }
    return 0;
}
