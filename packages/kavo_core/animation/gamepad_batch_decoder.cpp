#include "kavo_core/animation/gamepad_batch_decoder.hpp"

#include <bit>
#include <cstring>

namespace kavo::model {

namespace {

// Little-endian reads; the caller has checked the bounds.
uint32_t gamepadReadU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

double gamepadReadFloat(const uint8_t* at) {
    return static_cast<double>(std::bit_cast<float>(gamepadReadU32(at)));
}

// NaN compares false, so it counts as not pressed.
uint64_t gamepadButtonMask(const std::vector<double>& buttons) {
    uint64_t mask = 0;
    for (size_t index = 0; index < buttons.size(); ++index) {
        if (buttons[index] >= 0.5) mask |= uint64_t{1} << index;
    }
    return mask;
}

bool applyGamepadChange(GamepadBatchDecoder::Device& device, const GamepadInputChange& change) {
    const bool button = change.kind == GamepadInputChangeKind::button;
    const int limit = button ? GamepadBatchDecoder::maxButtons : GamepadBatchDecoder::maxAxes;
    if (change.index >= limit) return false;
    auto& values = button ? device.buttons : device.axes;
    const auto index = static_cast<size_t>(change.index);
    if (index >= values.size()) values.resize(index + 1, 0.0);
    values[index] = change.value;
    if (button) device.buttonMask = gamepadButtonMask(device.buttons);
    return true;
}

GamepadListenerInvocation gamepadInvocationOf(GamepadInvocationKind kind,
                                              const GamepadBatchDecoder::Device& device) {
    GamepadListenerInvocation invocation;
    invocation.kind = kind;
    invocation.deviceId = device.id;
    invocation.buttonMask = device.buttonMask;
    invocation.buttons = std::make_shared<const std::vector<double>>(device.buttons);
    invocation.axes = std::make_shared<const std::vector<double>>(device.axes);
    invocation.mapping = device.mapping;
    return invocation;
}

}  // namespace

std::vector<GamepadListenerInvocation> GamepadBatchDecoder::decode(std::span<const uint8_t> batch) {
    std::vector<GamepadListenerInvocation> out;
    const size_t length = batch.size();
    const uint8_t* bytes = batch.data();
    if (length < 4 || gamepadReadU32(bytes) != formatVersion) return out;
    size_t at = 4;
    while (at < length) {
        const uint8_t tag = bytes[at];
        const size_t left = length - at;
        if (tag == 0) {
            if (left < 9) return out;
            const int buttons = bytes[at + 6];
            const int axes = bytes[at + 7];
            if (buttons > maxButtons || axes > maxAxes) return out;
            const size_t end = at + 9 + 4 * static_cast<size_t>(buttons + axes);
            if (end > length) return out;
            Device device;
            device.id = static_cast<int32_t>(gamepadReadU32(bytes + at + 1));
            device.mapping = bytes[at + 5] == 0 ? 0 : 1;
            const uint8_t* value = bytes + at + 9;
            for (int i = 0; i < buttons; ++i, value += 4) device.buttons.push_back(gamepadReadFloat(value));
            for (int i = 0; i < axes; ++i, value += 4) device.axes.push_back(gamepadReadFloat(value));
            device.buttonMask = gamepadButtonMask(device.buttons);
            auto& stored = devices_[device.id] = std::move(device);
            out.push_back(gamepadInvocationOf(GamepadInvocationKind::connected, stored));
            at = end;
        } else if (tag == 1) {
            if (left < 6) return out;
            const auto id = static_cast<int32_t>(gamepadReadU32(bytes + at + 1));
            const size_t count = bytes[at + 5];
            auto found = devices_.find(id);
            Device* device = found == devices_.end() ? nullptr : &found->second;
            std::vector<GamepadInputChange> changes;
            changes.reserve(count);
            size_t next = at + 6;
            for (size_t k = 0; k < count; ++k, next += 6) {
                if (next + 6 > length) return out;
                GamepadInputChange change;
                change.kind = bytes[next] == 0 ? GamepadInputChangeKind::button
                                               : GamepadInputChangeKind::axis;
                change.index = bytes[next + 1];
                change.value = gamepadReadFloat(bytes + next + 2);
                // Changes applied before a bad one stay applied.
                if (device != nullptr && !applyGamepadChange(*device, change)) return out;
                changes.push_back(change);
            }
            if (device == nullptr) return out;
            auto shared = gamepadInvocationOf(GamepadInvocationKind::event, *device);
            for (const auto& change : changes) {
                auto invocation = shared;
                setGamepadChange(invocation, change);
                out.push_back(std::move(invocation));
            }
            at = next;
        } else if (tag == 2) {
            if (left < 5) return out;
            const auto id = static_cast<int32_t>(gamepadReadU32(bytes + at + 1));
            Device gone;
            gone.id = id;
            if (auto found = devices_.find(id); found != devices_.end()) {
                gone = std::move(found->second);
                devices_.erase(found);
            }
            out.push_back(gamepadInvocationOf(GamepadInvocationKind::disconnected, gone));
            at += 5;
        } else {
            return out;
        }
    }
    return out;
}

void setGamepadChange(GamepadListenerInvocation& invocation, const GamepadInputChange& change) {
    invocation.change = change;
    const bool standard = invocation.mapping == 0;
    const bool button = change.kind == GamepadInputChangeKind::button;
    invocation.hasStandardButton = standard && button && change.index <= GamepadBatchDecoder::lastStandardButton;
    invocation.standardButtonIndex = invocation.hasStandardButton ? change.index : 0;
    invocation.hasStandardAxis = standard && !button && change.index <= GamepadBatchDecoder::lastStandardAxis;
    invocation.standardAxisIndex = invocation.hasStandardAxis ? change.index : 0;
}

}  // namespace kavo::model
