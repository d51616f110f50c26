#include <cstring>

#include "engine.hpp"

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
    if (flags & 0x0001) style = c.read<uint8_t>();
    if (flags & 0x0002) color = c.read<uint32_t>();
    if (flags & 0x0004) thickness = c.read<float>();
    if (flags & 0x0008) join = c.read<uint8_t>();
    if (flags & 0x0010) cap = c.read<uint8_t>();
    if (flags & 0x0020) blend = c.read<uint8_t>();
    if (flags & 0x0400) position = c.read<uint8_t>();
    if (flags & 0x0100) feather = c.read<float>();
    if (flags & 0x0200) additiveness = c.read<float>();

    bool removed = count == 0xFFFF;
    std::vector<std::pair<float, uint32_t>> stops;
    if (!removed) {
        for (uint16_t i = 0; i < count && c.ok(); ++i) {
            float pos = c.read<float>();
            uint32_t col = c.read<uint32_t>();
            stops.emplace_back(pos, col);
        }
    }
    float tail[4] = {0, 0, 0, 0};
    bool radial = (flags & 0x0040) != 0;
    bool hasTail = (flags & 0x0080) != 0;
    if (hasTail) {
        tail[0] = c.read<float>();
        tail[1] = c.read<float>();
        tail[2] = c.read<float>();
        if (!radial) tail[3] = c.read<float>();
    }
    if (!c.ok()) return;

    if (flags & 0x0001) paint.stroke = style == 0;
    if (flags & 0x0002) paint.color = color;
    if (flags & 0x0004) paint.thickness = thickness;
    if (flags & 0x0008) paint.join = join;
    if (flags & 0x0010) paint.cap = cap;
    if (flags & 0x0020) paint.blendMode = blend <= 28 ? blend : 3;
    if (flags & 0x0400) paint.strokePosition = position <= 2 ? position : 1;
    if (flags & 0x0100) paint.feather = feather;
    if (flags & 0x0200) paint.additiveness = additiveness;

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
