#include <cstring>

#include "engine.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace kavo::native::engine {

namespace {

// Reads little-endian values and refuses to run past the buffer.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> b) : b_(b) {}
    bool ok() const { return ok_; }
    template <typename T>
    T read() {
        T v{};
        if (!ok_ || pos_ + sizeof(T) > b_.size()) {
            ok_ = false;
            return v;
        }
        std::memcpy(&v, b_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }

private:
    std::span<const uint8_t> b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace

void updatePaint(KavoRenderPaint& paint, uint16_t flags, std::span<const uint8_t> buffer,
                 uint16_t count) {
    // Decode everything first so that a short buffer changes nothing.
    KavoRenderPaint next;
    Cursor c(buffer);
    uint8_t style = 0, join = 0, cap = 0, blend = 0, position = 0;
    uint32_t color = 0;
    float thickness = 0, feather = 0, additiveness = 0;
    if (flags & KAVO_PAINT_STYLE) style = c.read<uint8_t>();
    if (flags & KAVO_PAINT_COLOR) color = c.read<uint32_t>();
    if (flags & KAVO_PAINT_THICKNESS) thickness = c.read<float>();
    if (flags & KAVO_PAINT_JOIN) join = c.read<uint8_t>();
    if (flags & KAVO_PAINT_CAP) cap = c.read<uint8_t>();
    if (flags & KAVO_PAINT_BLEND_MODE) blend = c.read<uint8_t>();
    if (flags & KAVO_PAINT_STROKE_POSITION) position = c.read<uint8_t>();
    if (flags & KAVO_PAINT_FEATHER) feather = c.read<float>();
    if (flags & KAVO_PAINT_ADDITIVENESS) additiveness = c.read<float>();

    bool removed = count == KAVO_PAINT_GRADIENT_REMOVED;
    std::vector<std::pair<float, uint32_t>> stops;
    if (!removed) {
        for (uint16_t i = 0; i < count && c.ok(); ++i) {
            auto stop = c.read<KavoGradientStop>();
            stops.emplace_back(stop.position, stop.color);
        }
    }
    float tail[4] = {0, 0, 0, 0};
    bool radial = (flags & KAVO_PAINT_RADIAL) != 0;
    bool hasTail = (flags & KAVO_PAINT_GRADIENT_DATA) != 0;
    if (hasTail) {
        tail[0] = c.read<float>();
        tail[1] = c.read<float>();
        tail[2] = c.read<float>();
        if (!radial) tail[3] = c.read<float>();
    }
    if (!c.ok()) return;

    if (flags & KAVO_PAINT_STYLE) paint.stroke = style == 0;
    if (flags & KAVO_PAINT_COLOR) paint.color = color;
    if (flags & KAVO_PAINT_THICKNESS) paint.thickness = thickness;
    if (flags & KAVO_PAINT_JOIN) paint.join = join;
    if (flags & KAVO_PAINT_CAP) paint.cap = cap;
    if (flags & KAVO_PAINT_BLEND_MODE) paint.blendMode = blend <= 28 ? blend : 3;
    if (flags & KAVO_PAINT_STROKE_POSITION) paint.strokePosition = position <= 2 ? position : 1;
    if (flags & KAVO_PAINT_FEATHER) paint.feather = feather;
    if (flags & KAVO_PAINT_ADDITIVENESS) paint.additiveness = additiveness;

    if (removed) {
        paint.gradient.reset();
        paint.pendingStops.clear();
        return;
    }
    paint.pendingStops.insert(paint.pendingStops.end(), stops.begin(), stops.end());
    if (!hasTail) return;  // more chunks of stops follow
    auto g = std::make_unique<KavoRenderPaint::Gradient>();
    g->radial = radial;
    g->stops = std::move(paint.pendingStops);
    paint.pendingStops.clear();
    g->sx = tail[0];
    g->sy = tail[1];
    if (radial) {
        g->radius = tail[2];
    } else {
        g->ex = tail[2];
        g->ey = tail[3];
    }
    paint.gradient = std::move(g);
}

}  // namespace kavo::native::engine
