#pragma once

#include <memory>

namespace kavo::native {

// Environment variable that puts the process in test mode.
inline constexpr const char* kTestModeVariable = "KAVO_TEST_MODE";

// What the native binding asks of the platform it runs on.
class Platform {
public:
    virtual ~Platform() = default;
    // True when the test-mode variable is present, whatever its value.
    virtual bool isTesting() const = 0;
    // The one instance, made on first use.
    static Platform& instance();
};

class PlatformNative : public Platform {
public:
    bool isTesting() const override;
};

std::unique_ptr<Platform> makePlatform();

}  // namespace kavo::native
