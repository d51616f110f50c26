// What every export of the runtime player shares: texts handed to the
// caller, and model failures kept on this side of the boundary.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace kavo::native::player {

// A copy the caller frees with freeString.
inline const char* callerText(const std::string& text) {
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// A call that fails answers its fallback, as a missing object would.
template <class R, class F>
R guarded(R fallback, F&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return fallback;
    }
}

template <class F>
void guarded(F&& work) noexcept {
    try {
        work();
    } catch (...) {
    }
}

}  // namespace kavo::native::player
