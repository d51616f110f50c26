// Helpers shared by the library's tests: build paths and paints through the
// C interface exactly as the application packs them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kavo_native/kavo_native_abi.h"

namespace kavo::native::testing {

class Commands {
public:
    Commands& move(float x, float y) { return add(KAVO_VERB_MOVE, {x, y}); }
    Commands& line(float x, float y) { return add(KAVO_VERB_LINE, {x, y}); }
    Commands& quad(float cx, float cy, float x, float y) {
        return add(KAVO_VERB_QUAD, {cx, cy, x, y});
    }
    Commands& cubic(float ax, float ay, float bx, float by, float x, float y) {
        return add(KAVO_VERB_CUBIC, {ax, ay, bx, by, x, y});
    }
    Commands& close() { return add(KAVO_VERB_CLOSE, {}); }
    Commands& rect(float l, float t, float r, float b) {
        return move(l, t).line(r, t).line(r, b).line(l, b).close();
    }

    // Stages the commands in one batch and makes a path of them.
    KavoRenderPath* make(KavoFactory* factory = kavoFactory()) const {
        std::array<uint8_t, KAVO_SCRATCH_BUFFER_SIZE> buffer{};
        if (!bytes_.empty()) std::memcpy(buffer.data(), bytes_.data(), bytes_.size());
        appendCommands(buffer.data(), count_);
        return makeRenderPath(factory);
    }

private:
    Commands& add(uint8_t verb, std::vector<float> pts) {
        bytes_.push_back(verb);
        for (float f : pts) {
            std::size_t at = bytes_.size();
            bytes_.resize(at + 4);
            std::memcpy(bytes_.data() + at, &f, 4);
        }
        ++count_;
        return *this;
    }
    std::vector<uint8_t> bytes_;
    uint32_t count_ = 0;
};

// Packs a paint update the way the application does.
class PaintUpdate {
public:
    PaintUpdate& style(uint8_t v) {
        flags_ |= KAVO_PAINT_STYLE;
        return put(v);
    }
    PaintUpdate& color(uint32_t v) {
        flags_ |= KAVO_PAINT_COLOR;
        return put(v);
    }
    PaintUpdate& thickness(float v) {
        flags_ |= KAVO_PAINT_THICKNESS;
        return put(v);
    }
    PaintUpdate& join(uint8_t v) {
        flags_ |= KAVO_PAINT_JOIN;
        return put(v);
    }
    PaintUpdate& cap(uint8_t v) {
        flags_ |= KAVO_PAINT_CAP;
        return put(v);
    }
    PaintUpdate& blend(uint8_t v) {
        flags_ |= KAVO_PAINT_BLEND_MODE;
        return put(v);
    }
    PaintUpdate& strokePosition(uint8_t v) {
        flags_ |= KAVO_PAINT_STROKE_POSITION;
        return put(v);
    }
    PaintUpdate& feather(float v) {
        flags_ |= KAVO_PAINT_FEATHER;
        return put(v);
    }
    PaintUpdate& stop(float pos, uint32_t c) {
        ++count_;
        put(pos);
        return put(c);
    }
    PaintUpdate& linear(float sx, float sy, float ex, float ey) {
        flags_ |= KAVO_PAINT_GRADIENT_DATA | KAVO_PAINT_GRADIENT_CHANGED;
        put(sx);
        put(sy);
        put(ex);
        return put(ey);
    }
    PaintUpdate& radial(float cx, float cy, float r) {
        flags_ |= KAVO_PAINT_GRADIENT_DATA | KAVO_PAINT_GRADIENT_CHANGED | KAVO_PAINT_RADIAL;
        put(cx);
        put(cy);
        return put(r);
    }
    PaintUpdate& flags(uint16_t f) {
        flags_ = f;
        return *this;
    }
    PaintUpdate& count(uint16_t c) {
        count_ = c;
        return *this;
    }

    void send(KavoRenderPaint* paint) const {
        std::array<uint8_t, KAVO_SCRATCH_BUFFER_SIZE> buffer{};
        if (!bytes_.empty()) std::memcpy(buffer.data(), bytes_.data(), bytes_.size());
        updatePaint(kavoFactory(), paint, flags_, buffer.data(), count_);
    }

private:
    template <typename T>
    PaintUpdate& put(T v) {
        std::size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        std::memcpy(bytes_.data() + at, &v, sizeof(T));
        return *this;
    }
    std::vector<uint8_t> bytes_;
    uint16_t flags_ = 0;
    uint16_t count_ = 0;
};

}  // namespace kavo::native::testing
