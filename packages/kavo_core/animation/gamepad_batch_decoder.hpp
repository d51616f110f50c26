#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kavo::model {

enum class GamepadInputChangeKind : uint8_t { button = 0, axis = 1 };

struct GamepadInputChange {
    GamepadInputChangeKind kind = GamepadInputChangeKind::button;
    int index = 0;
    double value = 0;

    bool operator==(const GamepadInputChange&) const = default;
};

enum class GamepadInvocationKind : uint8_t { connected = 0, event = 1, disconnected = 2 };

// One decoded occurrence, carrying the device's whole state after its record.
struct GamepadListenerInvocation {
    GamepadInvocationKind kind = GamepadInvocationKind::connected;
    int32_t deviceId = 0;
    uint64_t buttonMask = 0;
    // Shared by the invocations of one record; never changed afterwards.
    std::shared_ptr<const std::vector<double>> buttons;
    std::shared_ptr<const std::vector<double>> axes;
    int mapping = 0;
    std::optional<GamepadInputChange> change;
    bool hasStandardButton = false;
    int standardButtonIndex = 0;
    bool hasStandardAxis = false;
    int standardAxisIndex = 0;
};

// Turns the gamepad batches of a playing state machine into invocations and
// keeps each connected device's state from batch to batch. Tolerant: a
// malformed batch ends quietly at the first record it cannot take, keeping
// what came before it.
class GamepadBatchDecoder {
public:
    static constexpr uint32_t formatVersion = 2;
    static constexpr int maxButtons = 32;
    static constexpr int maxAxes = 16;
    static constexpr int lastStandardButton = 16;
    static constexpr int lastStandardAxis = 5;

    struct Device {
        int32_t id = 0;
        std::vector<double> buttons;
        std::vector<double> axes;
        int mapping = 0;
        uint64_t buttonMask = 0;
    };

    std::vector<GamepadListenerInvocation> decode(std::span<const uint8_t> batch);
    const std::map<int32_t, Device>& devices() const { return devices_; }

private:
    std::map<int32_t, Device> devices_;
};

// Gives the invocation its changed input; on a device of the standard
// layout (mapping 0) the change also names a standard button or axis.
void setGamepadChange(GamepadListenerInvocation& invocation, const GamepadInputChange& change);

}  // namespace kavo::model
