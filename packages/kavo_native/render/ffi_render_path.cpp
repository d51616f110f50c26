#include "kavo_native/render/ffi_render_path.hpp"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/render/ffi_factory.hpp"

namespace kavo::native {

namespace {

constexpr uint8_t kMove = KAVO_VERB_MOVE, kLine = KAVO_VERB_LINE, kQuad = KAVO_VERB_QUAD,
                  kCubic = KAVO_VERB_CUBIC, kClose = KAVO_VERB_CLOSE;

int pointCount(uint8_t verb) {
    switch (verb) {
        case kMove:
        case kLine:
            return 1;
        case kQuad:
            return 2;
        case kCubic:
            return 3;
        default:
            return 0;
    }
}

// Shared read-back buffers; the capacity only grows.
struct ReadBack {
    uint32_t capacity = 64;
    std::vector<uint8_t> verbs = std::vector<uint8_t>(64);
    std::vector<float> points = std::vector<float>(64 * 6);
    void grow(uint32_t to) {
        capacity = to;
        verbs.assign(to, 0);
        points.assign(static_cast<std::size_t>(to) * 6, 0.0f);
    }
};

// Native queries write floats at the start of the scratch buffer.
float* scratchFloats() {
    return reinterpret_cast<float*>(scratchBuffer());
}

// The records (bounds, segments) native queries write there.
template <typename Record>
Record readScratchRecord() {
    static_assert(sizeof(Record) <= kScratchBufferSize);
    Record r;
    std::memcpy(&r, scratchBuffer(), sizeof r);
    return r;
}

ReadBack& readBack() {
    static ReadBack r;
    return r;
}

}  // namespace

void BufferedRenderPath::moveTo(double x, double y) {
    points_.push_back(x);
    points_.push_back(y);
    verbs_.push_back(kMove);
}

void BufferedRenderPath::lineTo(double x, double y) {
    points_.push_back(x);
    points_.push_back(y);
    verbs_.push_back(kLine);
}

void BufferedRenderPath::cubicTo(double c1x, double c1y, double c2x, double c2y, double x,
                                 double y) {
    points_.insert(points_.end(), {c1x, c1y, c2x, c2y, x, y});
    verbs_.push_back(kCubic);
}

void BufferedRenderPath::close() {
    verbs_.push_back(kClose);
}

FFIRenderPath::FFIRenderPath(std::shared_ptr<FFIFactory> factory, bool initializeNative)
    : factory_(std::move(factory)) {
    if (initializeNative) native_ = api().makeEmptyRenderPath(factory_->handle());
}

FFIRenderPath::FFIRenderPath(std::shared_ptr<FFIFactory> factory, NativeHandle handle)
    : factory_(std::move(factory)), native_(handle) {}

std::unique_ptr<FFIRenderPath> FFIRenderPath::fromPointer(std::shared_ptr<FFIFactory> factory,
                                                          NativeHandle handle) {
    return std::unique_ptr<FFIRenderPath>(new FFIRenderPath(std::move(factory), handle));
}

FFIRenderPath::~FFIRenderPath() {
    // The finalizer: a path dropped without dispose still frees its native path.
    if (native_ != nullptr) releaseFromDestructor([this] { api().deleteRenderPath(native_); });
}

RenderBindings& FFIRenderPath::api() const {
    return factory_->bindings();
}

void FFIRenderPath::appendCommands(uint32_t count) {
    api().appendCommands(scratchBuffer(), count);
}

void FFIRenderPath::updateRenderPath() {
    if (native_ == nullptr) {
        native_ = api().makeRenderPath(factory_->handle());
        api().renderPathSetFillRule(native_, static_cast<uint8_t>(fillType_));
    } else {
        api().appendRenderPath(native_);
    }
}

void FFIRenderPath::update() {
    if (verbs_.empty()) return;
    uint8_t* buffer = scratchBuffer();
    std::size_t k = 0;
    std::size_t cursor = 0;
    uint32_t batch = 0;
    for (uint8_t verb : verbs_) {
        int n = pointCount(verb);
        if (static_cast<std::size_t>(n) * 8 + 1 + k >= kScratchBufferSize) {
            appendCommands(batch);
            k = 0;
            batch = 0;
        }
        buffer[k] = verb;
        for (int i = 0; i < n * 2; ++i) {
            float f = static_cast<float>(points_[cursor++]);
            std::memcpy(buffer + k + 1 + i * 4, &f, 4);
        }
        k += 1 + static_cast<std::size_t>(n) * 8;
        ++batch;
    }
    if (batch > 0) appendCommands(batch);
    updateRenderPath();
    resetBuffer();
}

NativeHandle FFIRenderPath::renderPath() {
    update();
    return native_;
}

void FFIRenderPath::setFillType(PathFillType type) {
    if (type == fillType_) return;
    fillType_ = type;
    api().renderPathSetFillRule(native_, static_cast<uint8_t>(type));
}

void FFIRenderPath::reset() {
    resetBuffer();
    api().rewindRenderPath(native_);
}

namespace {

FFIRenderPath& asFFI(RenderPath& other) {
    auto* p = dynamic_cast<FFIRenderPath*>(&other);
    if (p == nullptr) throw std::invalid_argument("not a native render path");
    return *p;
}

}  // namespace

void FFIRenderPath::addPath(RenderPath& other, const Mat2D& m) {
    NativeHandle source = asFFI(other).renderPath();
    const float* v = m.values();
    api().addPath(native_, source, v[0], v[1], v[2], v[3], v[4], v[5]);
}

void FFIRenderPath::addPathBackwards(RenderPath& other, const Mat2D& m) {
    NativeHandle source = asFFI(other).renderPath();
    const float* v = m.values();
    api().addPathBackwards(factory_->handle(), native_, source, v[0], v[1], v[2], v[3], v[4], v[5]);
}

void FFIRenderPath::addRawPath(NativeHandle rawPath, const Mat2D& m) {
    update();
    const float* v = m.values();
    api().addRawPathWithTransformClockwise(native_, rawPath, v[0], v[1], v[2], v[3], v[4], v[5]);
}

AABB FFIRenderPath::computeBounds(const Mat2D& m) {
    return bounds(m, false);
}

AABB FFIRenderPath::computePreciseBounds(const Mat2D& m) {
    return bounds(m, true);
}

AABB FFIRenderPath::bounds(const Mat2D& m, bool precise) {
    update();
    const float* v = m.values();
    auto& query = precise ? api().renderPathPreciseBounds : api().renderPathBounds;
    query(factory_->handle(), native_, v[0], v[1], v[2], v[3], v[4], v[5], scratchFloats());
    auto out = readScratchRecord<KavoBoundsOut>();
    return AABB(out.minX, out.minY, out.maxX, out.maxY);
}

double FFIRenderPath::computePreciseLength(const Mat2D& m) {
    update();
    const float* v = m.values();
    return api().renderPathPreciseLength(factory_->handle(), native_, v[0], v[1], v[2], v[3], v[4],
                                         v[5]);
}

bool FFIRenderPath::hitTest(const Vec2D& point, double radius, const Mat2D& m) {
    update();
    const float* v = m.values();
    return api().renderPathHitTest(factory_->handle(), native_, static_cast<float>(point.x),
                                   static_cast<float>(point.y), static_cast<float>(radius), v[0],
                                   v[1], v[2], v[3], v[4], v[5]);
}

bool FFIRenderPath::isClockwise(const Mat2D& m) {
    update();
    double det = m[0] * m[3] - m[2] * m[1];
    return api().renderPathIsClockwise(factory_->handle(), native_, static_cast<float>(det));
}

bool FFIRenderPath::hasBounds() {
    update();
    return api().renderPathHasBounds(factory_->handle(), native_);
}

bool FFIRenderPath::isClosed() {
    update();
    return api().renderPathIsClosed(factory_->handle(), native_);
}

std::optional<Segment2D> FFIRenderPath::isColinear() {
    update();
    if (!api().renderPathColinearCheck(factory_->handle(), native_, scratchFloats())) {
        return std::nullopt;
    }
    auto out = readScratchRecord<KavoSegmentOut>();
    return Segment2D(Vec2D(out.x0, out.y0), Vec2D(out.x1, out.y1));
}

uint32_t FFIRenderPath::readBackCapacity() {
    return readBack().capacity;
}

std::vector<PathCommand> FFIRenderPath::commands() {
    ReadBack& rb = readBack();
    update();
    int32_t count = api().renderPathCopyBuffers(factory_->handle(), native_, rb.verbs.data(),
                                                rb.capacity, rb.points.data(), rb.capacity * 3);
    if (count < 0) {
        rb.grow(static_cast<uint32_t>(-static_cast<int64_t>(count)));
        update();
        count = api().renderPathCopyBuffers(factory_->handle(), native_, rb.verbs.data(),
                                            rb.capacity, rb.points.data(), rb.capacity * 3);
        if (count < 0) return {};
    }
    std::vector<PathCommand> out;
    out.reserve(static_cast<std::size_t>(count));
    std::size_t j = 0;
    const auto& p = rb.points;
    auto pt = [&](std::size_t i) { return Vec2D(p[i], p[i + 1]); };
    // Never read past what the buffer holds, whatever the verbs claim.
    auto need = [&](std::size_t floats) {
        if (j + floats > p.size()) throw std::runtime_error("Path read-back overruns its buffer");
    };
    // Each command starts at the current point, which a close puts back at
    // its contour's start, as the native library draws it.
    Vec2D current, start;
    bool begun = false;
    auto from = [&] {
        if (!begun) throw std::runtime_error("Path read-back starts without a move");
        return current;
    };
    for (int32_t i = 0; i < count; ++i) {
        uint8_t verb = rb.verbs[static_cast<std::size_t>(i)];
        switch (verb) {
            case kMove:
                need(2);
                current = start = pt(j);
                begun = true;
                out.push_back({PathVerb::move, {current}});
                j += 2;
                break;
            case kLine:
                need(2);
                out.push_back({PathVerb::line, {from(), pt(j)}});
                current = pt(j);
                j += 2;
                break;
            case kQuad:
                need(4);
                out.push_back({PathVerb::quad, {from(), pt(j), pt(j + 2)}});
                current = pt(j + 2);
                j += 4;
                break;
            case kCubic:
                need(6);
                out.push_back({PathVerb::cubic, {from(), pt(j), pt(j + 2), pt(j + 4)}});
                current = pt(j + 4);
                j += 6;
                break;
            case kClose:
                out.push_back({PathVerb::close, {}});
                current = start;
                break;
            default:
                throw std::runtime_error("Unknown path command " + std::to_string(verb));
        }
    }
    return out;
}

void FFIRenderPath::dispose() {
    if (native_ == nullptr) return;
    NativeHandle handle = renderPath();
    native_ = nullptr;
    api().deleteRenderPath(handle);
}

}  // namespace kavo::native
