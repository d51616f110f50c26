#pragma once

// The native library opened once through the application's own binding,
// with one headless texture to draw into; shared by the benchmarks that
// measure the whole stack.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "bench_library.hpp"
#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/render/render_texture.hpp"
#include "utilities/async/timer_source.hpp"

namespace kavo::bench {

namespace kn = kavo::native;

inline constexpr int kStackSize = 1024;

class BenchChannel : public kn::KavoNativeChannel {
public:
    void getRenderContext(std::function<void(std::string)>, Failure) override {}
    void createTexture(int64_t, int64_t, bool, std::function<void(CreatedTexture)>,
                       Failure) override {}
    void removeTexture(int64_t) override {}
};

class BenchTimers : public kavo::utilities::TimerSource {
public:
    kavo::utilities::TimerHandle start(std::chrono::milliseconds, std::function<void()>) override {
        return 1;
    }
    void cancel(kavo::utilities::TimerHandle) override {}
};

// The library opened once, with one headless texture to draw into.
struct Stack {
    Stack() {
        library = kavo::bench::openNativeLibrary();
        bindings = std::make_unique<kn::RenderBindings>(*library);
        runtime = std::make_unique<kn::NativeRuntime>(*bindings, true);
        ffi = std::make_unique<kn::KavoNativeFFI>(*runtime, channel, timers);
        ffi->initialize([] {}, [](std::exception_ptr) {});
        texture = ffi->makeRenderTexture();
        texture->makeRenderTexture(kStackSize, kStackSize);
    }
    static Stack& get() {
        static Stack stack;
        return stack;
    }
    BenchChannel channel;
    BenchTimers timers;
    std::unique_ptr<kn::NativeLibrary> library;
    std::unique_ptr<kn::RenderBindings> bindings;
    std::unique_ptr<kn::NativeRuntime> runtime;
    std::unique_ptr<kn::KavoNativeFFI> ffi;
    std::unique_ptr<kn::RenderTexture> texture;
};

}  // namespace kavo::bench
