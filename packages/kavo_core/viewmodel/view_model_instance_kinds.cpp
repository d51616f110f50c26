#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kavo::model {

std::optional<std::string> ViewModelInstanceNumber::jsonText(double value) const {
    // Shortest text that reads back the same; an integral value keeps ".0".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

std::optional<std::string> ViewModelInstanceColor::jsonText(int64_t value) const {
    // "#aarrggbb", the toolkit's ARGB colour name.
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "#%08x", static_cast<unsigned>(static_cast<uint32_t>(value)));
    return std::string(buffer);
}

void ViewModelInstanceTrigger::fire(const CallbackData& /*data*/) {
    // Outside a document there is no timeline to key.
    if (nullableContext() == nullptr) return;
    setPropertyValueKeyState(KeyState::keyframe);
    propertyValueAnimate(propertyValue() + 1, false);
}

void ViewModelInstanceTrigger::advanced(VisitedInstances& visited) {
    setPlaybackValue(0);
    propertyValueAnimate(std::nullopt, false);
    // Last: the reset itself is no change the next frame should see.
    ViewModelInstanceValue::advanced(visited);
}

}  // namespace kavo::model
