// A path-operations result record as an engine might return it (counts and
// contents from the input), read and then walked to the end reading every
// point of every command: no read may leave the engine's arrays, and a
// record that reports success is freed exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "kavo_native/ffi/path_ops_types.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace {

int pointsOfCommand(kavo::native::RawPathVerb verb) {
    switch (verb) {
        case kavo::native::RawPathVerb::move:
        case kavo::native::RawPathVerb::close: return 1;
        case kavo::native::RawPathVerb::line: return 2;
        case kavo::native::RawPathVerb::quad: return 3;
        case kavo::native::RawPathVerb::cubic: return 4;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t verbCount = data[0];
    const uint32_t pointCount = data[1];
    const uint32_t fillRule = data[2] & 3;
    const uint32_t success = data[3] & 1;
    data += 4;
    size -= 4;
    // Exactly sized arrays, so reading past either is caught.
    std::vector<uint8_t> verbs(verbCount);
    for (uint32_t i = 0; i < verbCount; ++i) verbs[i] = i < size ? data[i] % 7 : 0;
    std::vector<float> points(2 * std::size_t{pointCount});
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = static_cast<float>(i);

    int freed = 0;
    int handle = 0;
    const KavoPathOpsResult record{&handle,     points.data(), verbs.data(), verbCount,
                                   pointCount, fillRule,      success};
    auto result = kavo::native::readPathOpsResult(record, [&](void* h) {
        if (h != &handle) std::abort();
        ++freed;
    });
    if (freed != static_cast<int>(success)) std::abort();
    if (!result) return 0;
    float sum = 0;
    auto it = result->path.iterator();
    while (it.moveNext()) {
        const auto command = it.current();
        for (int i = 0; i < pointsOfCommand(command.verb); ++i) {
            // The first command has no point before it: a close or line at
            // the start is the one place a walk may ask for point -1.
            try {
                sum += static_cast<float>(command.point(i).x);
            } catch (const std::out_of_range&) {
            }
        }
    }
    volatile float keep = sum;
    (void)keep;
    return 0;
}
