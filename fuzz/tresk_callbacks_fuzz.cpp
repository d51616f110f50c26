// The canvas fallback's callback inputs, one kind per target (chosen at
// build time): paint records as the library sends them, path streams whose
// points are as many as the verbs consume, and mesh buffers drawn onto a
// small image. Nothing may read outside what it was given.
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "kavo_native/canvas/tresk_mirrors.hpp"

namespace {

[[maybe_unused]] void fuzzPaintRecord(const uint8_t* data, size_t size) {
    kavo::native::TreskPaint paint;
    // Exactly sized, so a read past the record is caught.
    std::vector<uint8_t> record(data, data + size);
    kavo::native::applyTreskPaintRecord(paint, record);
    volatile bool keep = kavo::native::treskBrush(paint).isOpaque();
    (void)keep;
}

[[maybe_unused]] void fuzzPathStream(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const uint8_t fillRule = data[0];
    std::vector<uint8_t> verbs(data + 1, data + size);
    std::vector<float> points(kavo::native::treskStreamFloats(verbs.data(), verbs.size()));
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = static_cast<float>(i % 17);
    QPainterPath path;
    kavo::native::buildTreskPath(path, points.data(), verbs.data(), verbs.size(), fillRule);
    volatile int keep = path.elementCount();
    (void)keep;
}

[[maybe_unused]] void fuzzMeshBuffers(const uint8_t* data, size_t size) {
    if (size < 4) return;
    const std::size_t vertexCount = data[0] % 16;
    const std::size_t uvCount = data[1] % 16;
    const int sampler = data[2] % 18;
    std::size_t at = 3;
    auto next = [&] { return at < size ? data[at++] : 0; };
    std::vector<QPointF> vertices, uvs;
    for (std::size_t i = 0; i < vertexCount; ++i) vertices.emplace_back(next() % 32, next() % 32);
    for (std::size_t i = 0; i < uvCount; ++i) uvs.emplace_back(next() / 64.0, next() / 64.0);
    std::vector<uint16_t> indices;
    while (at < size) indices.push_back(next() % 24);
    QImage texture(3, 2, QImage::Format_ARGB32_Premultiplied);
    texture.fill(0xFF336699);
    QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    QPainter painter(&target);
    kavo::native::drawTreskMesh(painter, texture, vertices, uvs, indices, sampler);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KAVO_FUZZ_TRESK(data, size);
    return 0;
}
