#pragma once

// The headless library of this build tree (KAVO_NATIVE_LIBRARY_PATH), with
// its render bindings, runtime and a headless context's factory.
#include <memory>
#include <stdexcept>

#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/kavo_factories.hpp"

namespace kavo::bench {

struct HeadlessNative {
    HeadlessNative() {
        library = kavo::native::NativeLibrary::open(KAVO_NATIVE_LIBRARY_PATH);
        if (!library) throw std::runtime_error(kavo::native::nativeLibraryFailureBanner());
        bindings = std::make_unique<kavo::native::RenderBindings>(*library);
        runtime = std::make_unique<kavo::native::NativeRuntime>(*bindings, true);
        context = bindings->createHeadlessContext(true);
        factory = std::make_shared<kavo::native::FFIFactory>(
            *bindings, bindings->headlessContextFactory(context));
    }
    std::unique_ptr<kavo::native::NativeLibrary> library;
    std::unique_ptr<kavo::native::RenderBindings> bindings;
    std::unique_ptr<kavo::native::NativeRuntime> runtime;
    kavo::native::NativeHandle context = nullptr;
    std::shared_ptr<kavo::native::FFIFactory> factory;
};

}  // namespace kavo::bench
