#pragma once

#include "core/collab/coop_protocol.hpp"
#include "core/snapshot/coop_file.hpp"
#include "kavo_native/binary/binary_errors.hpp"

namespace kavo::core::test {

// Whether decoding outside bytes failed with one of the decoders' typed errors;
// any other exception escapes and fails the test.
template <class F>
bool failsWithDecodeError(F&& decode) {
    try {
        decode();
    } catch (const CoopProtocolError&) {
        return true;
    } catch (const CoopFileFormatError&) {
        return true;
    } catch (const native::RangeError&) {
        return true;
    } catch (const native::FormatError&) {
        return true;
    }
    return false;
}

}  // namespace kavo::core::test
