// Decoded gamepad input as native invocations that the state machines of
// the runtime library dispatch to what they host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/ffi/symbol_source.hpp"

namespace kavo::native {

struct GamepadInvocationBindings {
    explicit GamepadInvocationBindings(SymbolSource& source);

    NativeFunction<NativeHandle(uint8_t, int32_t, uint64_t, const float*, uint64_t, const float*,
                                uint64_t, uint8_t, uint8_t, uint8_t, float)>
        makeGamepadInvocation;
    NativeFunction<void(NativeHandle)> deleteGamepadInvocation;
};

// One decoded invocation as the library takes it. Kinds and change kinds
// are the decoder's ordinals; without a change the three change values are 0.
struct GamepadInvocationValues {
    uint8_t kind = 0;
    int32_t deviceId = 0;
    uint64_t buttonMask = 0;
    std::vector<double> buttons;
    std::vector<double> axes;
    // 0 for the standard layout, 1 otherwise.
    uint8_t mapping = 0;
    uint8_t changeKind = 0;
    uint8_t changeIndex = 0;
    double changeValue = 0;
};

// Owns one native invocation and releases it once; no finalizer: the maker
// disposes it after the last dispatch.
class FFIGamepadInvocationHandle {
public:
    FFIGamepadInvocationHandle(GamepadInvocationBindings& bindings, NativeHandle handle)
        : bindings_(bindings), handle_(handle) {}
    FFIGamepadInvocationHandle(const FFIGamepadInvocationHandle&) = delete;
    FFIGamepadInvocationHandle& operator=(const FFIGamepadInvocationHandle&) = delete;

    NativeHandle handle() const { return handle_; }
    void dispose();

private:
    GamepadInvocationBindings& bindings_;
    NativeHandle handle_;
};

// The values travel as 32-bit floats in blocks that live for the call only;
// empty lists pass null.
std::unique_ptr<FFIGamepadInvocationHandle> makeGamepadInvocationHandle(
    GamepadInvocationBindings& bindings, const GamepadInvocationValues& values);

}  // namespace kavo::native
