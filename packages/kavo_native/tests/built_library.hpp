// The libkavo_native.so of this build tree, for tests that run against it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kavo_native/ffi/native_library.hpp"

#ifndef KAVO_NATIVE_LIBRARY_PATH
#define KAVO_NATIVE_LIBRARY_PATH "libkavo_native.so"
#endif

namespace kavo::native::testing {

// Null (with a test failure saying why) when it does not open.
inline std::unique_ptr<NativeLibrary> openBuiltLibrary() {
    std::string error;
    auto library = NativeLibrary::open(KAVO_NATIVE_LIBRARY_PATH, &error);
    EXPECT_NE(library, nullptr) << error;
    return library;
}

}  // namespace kavo::native::testing
