// Artboard instances of a decoded runtime file and their linear animations.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::native {

class FFIFactory;
class FFIKavoRenderer;
class FFIStateMachine;
struct RuntimeBindings;

// One native animation instance; owned, released once. Times are seconds,
// narrowed to floats at the boundary.
class FFIAnimation {
public:
    FFIAnimation(RuntimeBindings& bindings, NativeHandle handle)
        : bindings_(bindings), handle_(handle) {}
    ~FFIAnimation();
    FFIAnimation(const FFIAnimation&) = delete;
    FFIAnimation& operator=(const FFIAnimation&) = delete;

    std::string name() const;
    double time() const;
    void setTime(double seconds);
    double duration() const;
    double globalToLocalTime(double seconds) const;
    bool advance(double elapsedSeconds);
    void apply(double mix = 1.0);
    bool advanceAndApply(double elapsedSeconds);
    void dispose();
    NativeHandle handle() const { return handle_; }

private:
    RuntimeBindings& bindings_;
    NativeHandle handle_;
};

// A live, independently animated copy of one artboard; owned, deleted once.
class FFIKavoArtboard {
public:
    // The flags passed after mounting an instance.
    static constexpr int kMountAdvanceFlags = 9;

    FFIKavoArtboard(RuntimeBindings& bindings, NativeHandle handle,
                    std::shared_ptr<FFIFactory> factory)
        : bindings_(bindings), factory_(std::move(factory)), handle_(handle) {}
    ~FFIKavoArtboard();
    FFIKavoArtboard(const FFIKavoArtboard&) = delete;
    FFIKavoArtboard& operator=(const FFIKavoArtboard&) = delete;

    void dispose();
    std::string name() const;
    uint64_t artboardUniqueId() const;

    bool advance(double seconds, int flags = kMountAdvanceFlags);
    bool updatePass();
    bool hasComponentDirt() const;

    void draw(FFIKavoRenderer& renderer);
    void drawInternal(FFIKavoRenderer& renderer);

    AABB bounds() const;
    AABB worldBounds() const;
    AABB layoutBounds() const;
    // Null when the library lacks it.
    std::optional<Mat2D> selfTransform() const;
    double widthBounds() const;
    double heightBounds() const;

    double width() const;
    void setWidth(double value);
    void setHeight(double value);
    double originalWidth() const;
    double originalHeight() const;
    void resetArtboardSize();
    bool frameOrigin() const;
    void setFrameOrigin(bool value);

    std::unique_ptr<FFIAnimation> animationNamed(const std::string& name);
    uint64_t animationCount() const;
    // Null for an index at or past the count.
    std::unique_ptr<FFIAnimation> animationAt(uint64_t index);

    // Null when the artboard has none (the player runs none yet).
    std::unique_ptr<FFIStateMachine> defaultStateMachine();
    std::unique_ptr<FFIStateMachine> stateMachine(const std::string& name);
    uint64_t stateMachineCount() const;

    NativeHandle handle() const { return handle_; }
    const std::shared_ptr<FFIFactory>& factory() const { return factory_; }

private:
    std::unique_ptr<FFIStateMachine> wrapStateMachine(NativeHandle handle);
    AABB queryBox(const NativeFunction<void(NativeHandle, float*)>& query) const;

    RuntimeBindings& bindings_;
    std::shared_ptr<FFIFactory> factory_;
    NativeHandle handle_;
};

}  // namespace kavo::native
