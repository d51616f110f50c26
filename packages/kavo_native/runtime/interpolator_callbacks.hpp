// Scripted interpolation curves the native library calls back into by id.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace kavo::native {

// Process-wide registry of transform functions by id; 0 is never issued
// (it stands for "not scripted"). UI thread only.
class InterpolatorCallbacks {
public:
    using Transform = std::function<double(double)>;

    static uint32_t registerTransform(Transform transform);
    // The function that was registered under the id, or an empty one.
    static Transform unregister(uint32_t id);
    // The fraction unchanged for an id with nothing registered.
    static double transform(uint32_t id, double fraction);
    // The entry point handed to the library: a failing transform answers 0.
    static float nativeCallback(uint32_t id, float fraction) noexcept;

    // The last id issued; tests set it to see the counter wrap.
    static uint32_t& idCounter();
    static std::map<uint32_t, Transform>& transforms();
};

}  // namespace kavo::native
