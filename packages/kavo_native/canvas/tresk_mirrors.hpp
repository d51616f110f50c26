#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QTransform>

class QPainter;
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kavo::native {

// A toolkit-side paint, as mirrored from paint records.
struct TreskPaint {
    struct Gradient {
        bool radial = false;
        QTransform localMatrix;
        std::vector<std::pair<float, QRgb>> stops;
        // Linear: start and end; radial: centre and radius.
        QPointF start, end;
        float radius = 0;
    };
    bool fill = true;
    QColor color = QColor(0, 0, 0);
    float strokeWidth = 0;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    Qt::PenCapStyle cap = Qt::FlatCap;
    int blendMode = 3;  // srcOver
    std::optional<Gradient> gradient;
};

// Applies a paint record. A record that ends before its fields do changes
// nothing and answers false.
bool applyTreskPaintRecord(TreskPaint& paint, std::span<const uint8_t> record);

// Rebuilds the path from a verb stream; the points are as many as the verbs
// consume (unknown verbs consume none).
void buildTreskPath(QPainterPath& path, const float* points, const uint8_t* verbs,
                    std::size_t verbCount, uint8_t fillRule);
// The floats the verbs of a stream consume.
std::size_t treskStreamFloats(const uint8_t* verbs, std::size_t verbCount);

// The brush a paint fills or strokes with.
QBrush treskBrush(const TreskPaint& paint);

// A textured triangle list, checked: vertex and texture-coordinate lists of
// equal length and every index below the vertex count, else not drawable.
bool treskMeshIsDrawable(const std::vector<QPointF>& vertices, const std::vector<QPointF>& uvs,
                         std::span<const uint16_t> indices);

// Draws a textured triangle list: triangles mapped affinely from image space
// (texture coordinates 0 to 1 span the image). Not drawable meshes draw nothing.
void drawTreskMesh(QPainter& painter, const QImage& image, const std::vector<QPointF>& vertices,
                   const std::vector<QPointF>& uvs, std::span<const uint16_t> indices,
                   int samplerKey);

}  // namespace kavo::native
