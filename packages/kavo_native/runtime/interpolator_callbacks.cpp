#include "kavo_native/runtime/interpolator_callbacks.hpp"

namespace kavo::native {

uint32_t& InterpolatorCallbacks::idCounter() {
    static uint32_t counter = 0;
    return counter;
}

std::map<uint32_t, InterpolatorCallbacks::Transform>& InterpolatorCallbacks::transforms() {
    static auto* registered = new std::map<uint32_t, Transform>();
    return *registered;
}

uint32_t InterpolatorCallbacks::registerTransform(Transform transform) {
    auto& counter = idCounter();
    auto& registered = transforms();
    // Unsigned arithmetic wraps to 0, which is skipped like a taken id.
    do {
        ++counter;
    } while (counter == 0 || registered.contains(counter));
    registered.emplace(counter, std::move(transform));
    return counter;
}

InterpolatorCallbacks::Transform InterpolatorCallbacks::unregister(uint32_t id) {
    auto& registered = transforms();
    auto it = registered.find(id);
    if (it == registered.end()) return {};
    Transform out = std::move(it->second);
    registered.erase(it);
    return out;
}

double InterpolatorCallbacks::transform(uint32_t id, double fraction) {
    auto& registered = transforms();
    auto it = registered.find(id);
    if (it == registered.end() || !it->second) return fraction;
    return it->second(fraction);
}

float InterpolatorCallbacks::nativeCallback(uint32_t id, float fraction) noexcept {
    try {
        return static_cast<float>(transform(id, fraction));
    } catch (...) {
        return 0.0f;
    }
}

}  // namespace kavo::native
