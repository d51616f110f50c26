#include "kavo_native/ffi/platform.hpp"

#include <cstdlib>

namespace kavo::native {

bool PlatformNative::isTesting() const {
    return std::getenv(kTestModeVariable) != nullptr;
}

std::unique_ptr<Platform> makePlatform() {
    return std::make_unique<PlatformNative>();
}

Platform& Platform::instance() {
    static std::unique_ptr<Platform> platform = makePlatform();
    return *platform;
}

}  // namespace kavo::native
