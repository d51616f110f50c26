#include "fake_symbol_source.hpp"

namespace kavo::native::testing {

Recorder& recorder() {
    static Recorder r;
    return r;
}

}  // namespace kavo::native::testing
