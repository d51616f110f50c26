#include "kavo_native/runtime/ffi_gamepad_invocation.hpp"

namespace kavo::native {

GamepadInvocationBindings::GamepadInvocationBindings(SymbolSource& s)
    : makeGamepadInvocation(s, "makeGamepadInvocation"),
      deleteGamepadInvocation(s, "deleteGamepadInvocation") {}

void FFIGamepadInvocationHandle::dispose() {
    if (handle_ == nullptr) return;
    bindings_.deleteGamepadInvocation(handle_);
    handle_ = nullptr;
}

namespace {

// Exactly sized and freed with the call, however it ends; none when empty.
std::unique_ptr<float[]> gamepadFloatBlock(const std::vector<double>& values) {
    if (values.empty()) return nullptr;
    auto block = std::make_unique<float[]>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) block[i] = static_cast<float>(values[i]);
    return block;
}

}  // namespace

std::unique_ptr<FFIGamepadInvocationHandle> makeGamepadInvocationHandle(
    GamepadInvocationBindings& bindings, const GamepadInvocationValues& values) {
    const auto buttons = gamepadFloatBlock(values.buttons);
    const auto axes = gamepadFloatBlock(values.axes);
    NativeHandle handle = bindings.makeGamepadInvocation(
        values.kind, values.deviceId, values.buttonMask, buttons.get(), values.buttons.size(),
        axes.get(), values.axes.size(), values.mapping, values.changeKind, values.changeIndex,
        static_cast<float>(values.changeValue));
    return std::make_unique<FFIGamepadInvocationHandle>(bindings, handle);
}

}  // namespace kavo::native
