#include "kavo_native/canvas/tresk_canvas.hpp"

#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace kavo::native {

struct TreskCanvas::Layer {
    QImage image;
    QPainter painter;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    bool luminance = false;
    // A plain save has no image.
    bool isLayer() const { return !image.isNull(); }
};

namespace {

constexpr std::array<QPainter::CompositionMode, 29> kTreskModes = {
    QPainter::CompositionMode_Clear,           QPainter::CompositionMode_Source,
    QPainter::CompositionMode_Destination,     QPainter::CompositionMode_SourceOver,
    QPainter::CompositionMode_DestinationOver, QPainter::CompositionMode_SourceIn,
    QPainter::CompositionMode_DestinationIn,   QPainter::CompositionMode_SourceOut,
    QPainter::CompositionMode_DestinationOut,  QPainter::CompositionMode_SourceAtop,
    QPainter::CompositionMode_DestinationAtop, QPainter::CompositionMode_Xor,
    QPainter::CompositionMode_Plus,
    QPainter::CompositionMode_SourceOver,  // modulate: per pixel
    QPainter::CompositionMode_Screen,          QPainter::CompositionMode_Overlay,
    QPainter::CompositionMode_Darken,          QPainter::CompositionMode_Lighten,
    QPainter::CompositionMode_ColorDodge,      QPainter::CompositionMode_ColorBurn,
    QPainter::CompositionMode_HardLight,       QPainter::CompositionMode_SoftLight,
    QPainter::CompositionMode_Difference,      QPainter::CompositionMode_Exclusion,
    QPainter::CompositionMode_Multiply,
    // hue, saturation, color, luminosity: per pixel
    QPainter::CompositionMode_SourceOver,      QPainter::CompositionMode_SourceOver,
    QPainter::CompositionMode_SourceOver,      QPainter::CompositionMode_SourceOver};

constexpr int kTreskModulate = 13;
constexpr int kTreskHue = 25;
constexpr int kTreskSaturation = 26;
constexpr int kTreskColor = 27;
constexpr int kTreskLuminosity = 28;

struct TreskRgb {
    double r, g, b;
};

double treskLum(const TreskRgb& c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

TreskRgb treskClipColor(TreskRgb c) {
    const double l = treskLum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    auto apply = [&](double& v) {
        if (n < 0 && l - n != 0) v = l + (v - l) * l / (l - n);
        if (x > 1 && x - l != 0) v = l + (v - l) * (1 - l) / (x - l);
    };
    apply(c.r);
    apply(c.g);
    apply(c.b);
    return c;
}

TreskRgb treskSetLum(const TreskRgb& c, double l) {
    const double d = l - treskLum(c);
    return treskClipColor({c.r + d, c.g + d, c.b + d});
}

double treskSat(const TreskRgb& c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

TreskRgb treskSetSat(TreskRgb c, double s) {
    double* v[3] = {&c.r, &c.g, &c.b};
    std::sort(std::begin(v), std::end(v), [](double* a, double* b) { return *a < *b; });
    double& lo = *v[0];
    double& mid = *v[1];
    double& hi = *v[2];
    if (hi > lo) {
        mid = (mid - lo) * s / (hi - lo);
        hi = s;
    } else {
        mid = hi = 0;
    }
    lo = 0;
    return c;
}

TreskRgb treskBlendNonSeparable(int mode, const TreskRgb& cb, const TreskRgb& cs) {
    switch (mode) {
        case kTreskHue: return treskSetLum(treskSetSat(cs, treskSat(cb)), treskLum(cb));
        case kTreskSaturation: return treskSetLum(treskSetSat(cb, treskSat(cs)), treskLum(cb));
        case kTreskColor: return treskSetLum(cs, treskLum(cb));
        default: return treskSetLum(cb, treskLum(cs));
    }
}

int treskChannel(double v) {
    return std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255);
}

}  // namespace

bool treskNeedsPixelBlend(int mode) {
    return mode == kTreskModulate || (mode >= kTreskHue && mode <= kTreskLuminosity);
}

QPainter::CompositionMode treskCompositionMode(int mode) {
    if (mode < 0 || mode >= static_cast<int>(kTreskModes.size())) {
        return QPainter::CompositionMode_SourceOver;
    }
    return kTreskModes[static_cast<std::size_t>(mode)];
}

void treskLuminanceToAlpha(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The colour matrix works on unpremultiplied colour.
            const QRgb c = qUnpremultiply(line[x]);
            const int a = treskChannel((0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c)) / 255);
            line[x] = qRgba(0, 0, 0, a);
        }
    }
}

void treskBlendPixels(QImage& dst, const QImage& src, int mode) {
    const int w = std::min(dst.width(), src.width());
    const int h = std::min(dst.height(), src.height());
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb sp = s[x];
            if (qAlpha(sp) == 0) continue;
            const QRgb dp = d[x];
            if (mode == kTreskModulate) {
                d[x] = qRgba(qRed(sp) * qRed(dp) / 255, qGreen(sp) * qGreen(dp) / 255,
                             qBlue(sp) * qBlue(dp) / 255, qAlpha(sp) * qAlpha(dp) / 255);
                continue;
            }
            const double sa = qAlpha(sp) / 255.0, da = qAlpha(dp) / 255.0;
            const QRgb su = qUnpremultiply(sp), du = qUnpremultiply(dp);
            const TreskRgb cs{qRed(su) / 255.0, qGreen(su) / 255.0, qBlue(su) / 255.0};
            const TreskRgb cb{qRed(du) / 255.0, qGreen(du) / 255.0, qBlue(du) / 255.0};
            const TreskRgb b = treskBlendNonSeparable(mode, cb, cs);
            // Premultiplied result of the general compositing formula.
            auto channel = [&](double csv, double cbv, double bv) {
                return treskChannel(csv * sa * (1 - da) + cbv * da * (1 - sa) + sa * da * bv);
            };
            d[x] = qRgba(channel(cs.r, cb.r, b.r), channel(cs.g, cb.g, b.g),
                         channel(cs.b, cb.b, b.b), treskChannel(sa + da - sa * da));
        }
    }
}

TreskCanvas::TreskCanvas(QPainter& painter) : base_(&painter) {
    QPaintDevice* device = painter.device();
    size_ = device == nullptr ? QSize() : QSize(device->width(), device->height());
}

TreskCanvas::~TreskCanvas() {
    while (!stack_.empty()) restore();
}

QPainter& TreskCanvas::painter() {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if ((*it)->isLayer()) return (*it)->painter;
    }
    return *base_;
}

std::unique_ptr<TreskCanvas::Layer> TreskCanvas::makeLayer() const {
    auto layer = std::make_unique<Layer>();
    layer->image = QImage(size_.isEmpty() ? QSize(1, 1) : size_,
                          QImage::Format_ARGB32_Premultiplied);
    layer->image.fill(Qt::transparent);
    return layer;
}

void TreskCanvas::save() {
    painter().save();
    stack_.push_back(std::make_unique<Layer>());
}

void TreskCanvas::saveLayer(const std::optional<QRectF>& bounds, QPainter::CompositionMode mode,
                            bool luminance) {
    QPainter& parent = painter();
    auto layer = makeLayer();
    layer->mode = mode;
    layer->luminance = luminance;
    QPainter& p = layer->painter;
    p.begin(&layer->image);
    p.setRenderHints(parent.renderHints());
    if (parent.hasClipping()) p.setClipPath(parent.transform().map(parent.clipPath()));
    p.setTransform(parent.transform());
    if (bounds) p.setClipRect(*bounds, Qt::IntersectClip);
    stack_.push_back(std::move(layer));
}

void TreskCanvas::restore() {
    if (stack_.empty()) return;
    std::unique_ptr<Layer> top = std::move(stack_.back());
    stack_.pop_back();
    if (!top->isLayer()) {
        painter().restore();
        return;
    }
    top->painter.end();
    if (top->luminance) treskLuminanceToAlpha(top->image);
    QPainter& parent = painter();
    parent.save();
    parent.resetTransform();
    parent.setOpacity(1);
    parent.setCompositionMode(top->mode);
    parent.drawImage(0, 0, top->image);
    parent.restore();
}

void TreskCanvas::drawBlended(int index, const std::function<void(QPainter&)>& draw) {
    QPainter& target = painter();
    QPaintDevice* device = target.device();
    const bool pixels = treskNeedsPixelBlend(index) && device != nullptr &&
                        device->devType() == QInternal::Image;
    if (!pixels) {
        target.save();
        target.setCompositionMode(treskCompositionMode(index));
        draw(target);
        target.restore();
        return;
    }
    // Drawn alone first, then blended into a copy of what is below and put
    // back where the drawing reached: cleared there, then added.
    saveLayer(std::nullopt, QPainter::CompositionMode_SourceOver, false);
    Layer& layer = *stack_.back();
    draw(layer.painter);
    layer.painter.end();
    QImage blended = static_cast<const QImage*>(device)->convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    treskBlendPixels(blended, layer.image, index);
    QImage coverage(layer.image.size(), QImage::Format_ARGB32_Premultiplied);
    QImage result(layer.image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < coverage.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(layer.image.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(blended.constScanLine(y));
        auto* c = reinterpret_cast<QRgb*>(coverage.scanLine(y));
        auto* r = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < coverage.width(); ++x) {
            const bool covered = qAlpha(s[x]) != 0;
            c[x] = covered ? 0xFF000000u : 0u;
            r[x] = covered ? b[x] : 0u;
        }
    }
    stack_.pop_back();
    target.save();
    target.resetTransform();
    target.setOpacity(1);
    target.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    target.drawImage(0, 0, coverage);
    target.setCompositionMode(QPainter::CompositionMode_Plus);
    target.drawImage(0, 0, result);
    target.restore();
}

}  // namespace kavo::native
