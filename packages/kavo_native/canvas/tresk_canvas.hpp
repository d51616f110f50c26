#pragma once

#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavo::native {

// The toolkit canvas the fallback renderer draws on: a painter, plus a stack
// of layers (QImages over the painter's whole device) for what QPainter has
// no layer of its own for: mask layers and the blend modes it lacks.
class TreskCanvas {
public:
    // The painter must be active; it is not owned and must outlive the canvas.
    explicit TreskCanvas(QPainter& painter);
    ~TreskCanvas();
    TreskCanvas(const TreskCanvas&) = delete;
    TreskCanvas& operator=(const TreskCanvas&) = delete;

    // The painter drawing goes to now: the top layer's, or the base one.
    QPainter& painter();

    void save();
    // Pops a save, or ends a layer and composites it onto what is below.
    // Nothing when nothing is saved.
    void restore();
    // A layer with the current transform and clip (bounded further by bounds,
    // in user space); when restored it is composited with mode, after turning
    // its luminance into alpha when luminance is set.
    void saveLayer(const std::optional<QRectF>& bounds, QPainter::CompositionMode mode,
                   bool luminance);
    int saveCount() const { return static_cast<int>(stack_.size()); }

    // Runs draw with blend mode `index` of the 29-entry list (srcOver when out
    // of range). Modulate, hue, saturation, color and luminosity are drawn
    // into a layer and blended per pixel, when the target is an image.
    void drawBlended(int index, const std::function<void(QPainter&)>& draw);

private:
    struct Layer;
    std::unique_ptr<Layer> makeLayer() const;

    QPainter* base_;
    QSize size_;
    // One entry per save; a layer entry owns its layer.
    std::vector<std::unique_ptr<Layer>> stack_;
};

// The luminance of every pixel as its alpha, colour dropped (premultiplied ARGB32).
void treskLuminanceToAlpha(QImage& image);
// Blends src over dst per pixel with one of the five modes QPainter lacks
// (13 modulate, 25 hue, 26 saturation, 27 color, 28 luminosity); both
// premultiplied ARGB32 of one size.
void treskBlendPixels(QImage& dst, const QImage& src, int mode);
// True for the blend-mode indices treskBlendPixels handles.
bool treskNeedsPixelBlend(int mode);
// QPainter's composition mode for a blend-mode index (srcOver for the rest).
QPainter::CompositionMode treskCompositionMode(int mode);

}  // namespace kavo::native
