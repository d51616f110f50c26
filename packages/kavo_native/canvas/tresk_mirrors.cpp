#include "kavo_native/canvas/tresk_mirrors.hpp"

#include <QBrush>
#include <QPainter>
#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kavo_native/kavo_native_abi.h"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::native {

namespace {

// Reads little-endian fields, failing once past the end.
class TreskRecordReader {
public:
    explicit TreskRecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    template <typename T>
    bool read(T& out) {
        if (bytes_.size() - at_ < sizeof(T)) return false;
        std::memcpy(&out, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    std::size_t remaining() const { return bytes_.size() - at_; }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

// A tile that repeats as the wrap modes ask: mirrored axes are doubled with
// their reflection, so plain tiling of the result mirrors.
QImage treskWrapTile(const QImage& image, const ImageSampler& sampler) {
    const bool mx = sampler.wrapX == ImageSamplerWrap::mirror;
    const bool my = sampler.wrapY == ImageSamplerWrap::mirror;
    if (!mx && !my) return image;
    QImage tile(image.width() * (mx ? 2 : 1), image.height() * (my ? 2 : 1),
                QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.drawImage(0, 0, image);
    if (mx) p.drawImage(image.width(), 0, image.mirrored(true, false));
    if (my) p.drawImage(0, image.height(), image.mirrored(false, true));
    if (mx && my) {
        p.drawImage(image.width(), image.height(), image.mirrored(true, true));
    }
    return tile;
}

Qt::PenJoinStyle treskJoin(uint8_t v) {
    switch (v) {
        case 1: return Qt::RoundJoin;
        case 2: return Qt::BevelJoin;
        default: return Qt::MiterJoin;
    }
}

Qt::PenCapStyle treskCap(uint8_t v) {
    switch (v) {
        case 1: return Qt::RoundCap;
        case 2: return Qt::SquareCap;
        default: return Qt::FlatCap;
    }
}

}  // namespace

bool applyTreskPaintRecord(TreskPaint& paint, std::span<const uint8_t> record) {
    TreskRecordReader in(record);
    TreskPaint next = paint;
    uint16_t flags = 0;
    if (!in.read(flags)) return false;
    if (flags & KAVO_TRESK_PAINT_STYLE) {
        uint8_t style = 0;
        if (!in.read(style)) return false;
        next.fill = style != 0;
    }
    if (flags & KAVO_TRESK_PAINT_COLOR) {
        uint32_t argb = 0;
        if (!in.read(argb)) return false;
        next.color = QColor::fromRgba(argb);
    }
    if (flags & KAVO_TRESK_PAINT_THICKNESS) {
        if (!in.read(next.strokeWidth)) return false;
    }
    if (flags & KAVO_TRESK_PAINT_JOIN) {
        uint8_t v = 0;
        if (!in.read(v)) return false;
        next.join = treskJoin(v);
    }
    if (flags & KAVO_TRESK_PAINT_CAP) {
        uint8_t v = 0;
        if (!in.read(v)) return false;
        next.cap = treskCap(v);
    }
    if (flags & KAVO_TRESK_PAINT_BLEND) {
        uint8_t v = 0;
        if (!in.read(v)) return false;
        next.blendMode = v;
    }
    if (flags & (KAVO_TRESK_PAINT_LINEAR | KAVO_TRESK_PAINT_RADIAL)) {
        TreskPaint::Gradient g;
        g.radial = (flags & KAVO_TRESK_PAINT_RADIAL) != 0;
        float m[6];
        for (float& v : m) {
            if (!in.read(v)) return false;
        }
        g.localMatrix = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
        uint32_t count = 0;
        if (!in.read(count) || count > in.remaining() / 8) return false;
        g.stops.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            float position = 0;
            uint32_t argb = 0;
            if (!in.read(position) || !in.read(argb)) return false;
            g.stops.emplace_back(position, argb);
        }
        float a = 0, b = 0, c = 0, d = 0;
        if (!in.read(a) || !in.read(b) || !in.read(c)) return false;
        g.start = QPointF(a, b);
        if (g.radial) {
            g.radius = c;
        } else {
            if (!in.read(d)) return false;
            g.end = QPointF(c, d);
        }
        next.gradient = std::move(g);
    } else if (flags & KAVO_TRESK_PAINT_REMOVE_SHADER) {
        next.gradient.reset();
    }
    paint = std::move(next);
    return true;
}

std::size_t treskStreamFloats(const uint8_t* verbs, std::size_t verbCount) {
    std::size_t floats = 0;
    for (std::size_t i = 0; i < verbCount; ++i) {
        switch (verbs[i]) {
            case KAVO_VERB_MOVE:
            case KAVO_VERB_LINE: floats += 2; break;
            case KAVO_VERB_QUAD: floats += 4; break;
            case KAVO_VERB_CUBIC: floats += 6; break;
            default: break;
        }
    }
    return floats;
}

void buildTreskPath(QPainterPath& path, const float* points, const uint8_t* verbs,
                    std::size_t verbCount, uint8_t fillRule) {
    path.clear();
    path.setFillRule(fillRule == 1 ? Qt::OddEvenFill : Qt::WindingFill);
    const float* p = points;
    for (std::size_t i = 0; i < verbCount; ++i) {
        switch (verbs[i]) {
            case KAVO_VERB_MOVE:
                path.moveTo(p[0], p[1]);
                p += 2;
                break;
            case KAVO_VERB_LINE:
                path.lineTo(p[0], p[1]);
                p += 2;
                break;
            case KAVO_VERB_QUAD:
                path.quadTo(p[0], p[1], p[2], p[3]);
                p += 4;
                break;
            case KAVO_VERB_CUBIC:
                path.cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
                p += 6;
                break;
            case KAVO_VERB_CLOSE: path.closeSubpath(); break;
            default: break;
        }
    }
}

QBrush treskBrush(const TreskPaint& paint) {
    if (!paint.gradient) return QBrush(paint.color);
    const auto& g = *paint.gradient;
    auto fillStops = [&g](QGradient& gradient) {
        gradient.setSpread(QGradient::PadSpread);
        for (const auto& [position, argb] : g.stops) {
            const double at = std::isnan(position) ? 0.0 : std::clamp<double>(position, 0, 1);
            gradient.setColorAt(at, QColor::fromRgba(argb));
        }
    };
    QBrush brush;
    if (g.radial) {
        QRadialGradient radial(g.start, g.radius);
        fillStops(radial);
        brush = QBrush(radial);
    } else {
        QLinearGradient linear(g.start, g.end);
        fillStops(linear);
        brush = QBrush(linear);
    }
    brush.setTransform(g.localMatrix);
    return brush;
}

bool treskMeshIsDrawable(const std::vector<QPointF>& vertices, const std::vector<QPointF>& uvs,
                         std::span<const uint16_t> indices) {
    if (vertices.size() != uvs.size()) return false;
    return std::all_of(indices.begin(), indices.end(),
                       [&](uint16_t i) { return i < vertices.size(); });
}

void drawTreskMesh(QPainter& painter, const QImage& image, const std::vector<QPointF>& vertices,
                   const std::vector<QPointF>& uvs, std::span<const uint16_t> indices,
                   int samplerKey) {
    if (image.isNull() || !treskMeshIsDrawable(vertices, uvs, indices)) return;
    const ImageSampler sampler = ImageSampler::fromKey(samplerKey);
    const QImage tile = treskWrapTile(image, sampler);
    const double w = image.width(), h = image.height();
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          sampler.filter != ImageSamplerFilter::nearest);
    // Anti-aliased edges would show the seams between triangles.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const QPointF d[3] = {vertices[indices[t]], vertices[indices[t + 1]],
                              vertices[indices[t + 2]]};
        const QPointF s[3] = {QPointF(uvs[indices[t]].x() * w, uvs[indices[t]].y() * h),
                              QPointF(uvs[indices[t + 1]].x() * w, uvs[indices[t + 1]].y() * h),
                              QPointF(uvs[indices[t + 2]].x() * w, uvs[indices[t + 2]].y() * h)};
        // The affine map taking the image triangle onto the drawn one.
        const QPointF s1 = s[1] - s[0], s2 = s[2] - s[0];
        const QPointF d1 = d[1] - d[0], d2 = d[2] - d[0];
        const double det = s1.x() * s2.y() - s2.x() * s1.y();
        if (det == 0 || !std::isfinite(det)) continue;
        const double i00 = s2.y() / det, i01 = -s2.x() / det;
        const double i10 = -s1.y() / det, i11 = s1.x() / det;
        const double m00 = d1.x() * i00 + d2.x() * i10, m01 = d1.x() * i01 + d2.x() * i11;
        const double m10 = d1.y() * i00 + d2.y() * i10, m11 = d1.y() * i01 + d2.y() * i11;
        const double tx = d[0].x() - (m00 * s[0].x() + m01 * s[0].y());
        const double ty = d[0].y() - (m10 * s[0].x() + m11 * s[0].y());
        QBrush brush(tile);
        brush.setTransform(QTransform(m00, m10, m01, m11, tx, ty));
        painter.setBrush(brush);
        painter.drawPolygon(d, 3);
    }
}

}  // namespace kavo::native
