#pragma once

// The library of this build tree, found as the application finds it.
#include <memory>
#include <stdexcept>

#include "kavo_native/ffi/native_library.hpp"

namespace kavo::bench {

inline std::unique_ptr<kavo::native::NativeLibrary> openNativeLibrary() {
    for (const auto& path : kavo::native::nativeLibraryCandidates()) {
        if (auto library = kavo::native::NativeLibrary::open(path)) return library;
    }
    throw std::runtime_error(kavo::native::nativeLibraryFailureBanner());
}

}  // namespace kavo::bench
