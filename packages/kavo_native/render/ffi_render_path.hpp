#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::native {

class FFIFactory;

// Commands kept app-side until the next flush.
class BufferedRenderPath : public RenderPath {
public:
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void close() override;

    // Sends the pending commands to the native side.
    virtual void update() = 0;
    void resetBuffer() {
        verbs_.clear();
        points_.clear();
    }
    const std::vector<uint8_t>& pendingVerbs() const { return verbs_; }
    const std::vector<double>& pendingPoints() const { return points_; }

protected:
    std::vector<uint8_t> verbs_;
    std::vector<double> points_;
};

// A render path over one native path, which it owns and deletes once.
class FFIRenderPath : public BufferedRenderPath {
public:
    FFIRenderPath(std::shared_ptr<FFIFactory> factory, bool initializeNative);
    // Takes ownership of a native path another call returned.
    static std::unique_ptr<FFIRenderPath> fromPointer(std::shared_ptr<FFIFactory> factory,
                                                      NativeHandle handle);
    ~FFIRenderPath() override;
    FFIRenderPath(const FFIRenderPath&) = delete;
    FFIRenderPath& operator=(const FFIRenderPath&) = delete;

    void update() override;
    // Flushes, then the native handle (null for a path that never had commands).
    NativeHandle renderPath();
    // Native handle as it is, without flushing.
    NativeHandle nativePath() const { return native_; }
    const std::shared_ptr<FFIFactory>& factory() const { return factory_; }

    void setFillType(PathFillType type) override;
    PathFillType fillType() const override { return fillType_; }
    void reset() override;
    void addPath(RenderPath& other, const Mat2D& transform) override;
    void addPathBackwards(RenderPath& other, const Mat2D& transform);
    // rawPath: the native raw path of a glyph outline.
    void addRawPath(NativeHandle rawPath, const Mat2D& transform);
    AABB computeBounds(const Mat2D& transform) override;
    AABB computePreciseBounds(const Mat2D& transform);
    double computePreciseLength(const Mat2D& transform);
    bool hitTest(const Vec2D& point, double radius, const Mat2D& transform) override;
    bool isClockwise(const Mat2D& transform);
    bool hasBounds();
    bool isClosed();
    std::optional<Segment2D> isColinear();
    // The native path read back. Throws std::runtime_error "Unknown path
    // command <code>" on a code it does not know.
    std::vector<PathCommand> commands() override;
    void dispose();

    // Capacity, in verbs, of the shared read-back buffers.
    static uint32_t readBackCapacity();

private:
    FFIRenderPath(std::shared_ptr<FFIFactory> factory, NativeHandle handle);
    void appendCommands(uint32_t count);
    AABB bounds(const Mat2D& transform, bool precise);
    void updateRenderPath();
    RenderBindings& api() const;

    std::shared_ptr<FFIFactory> factory_;
    NativeHandle native_ = nullptr;
    PathFillType fillType_ = PathFillType::nonZero;
};

}  // namespace kavo::native
