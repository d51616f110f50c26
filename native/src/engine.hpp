// The engines behind the C exports. Every function tolerates null handles.
#pragma once

#include <cstdint>
#include <span>

#include "objects.hpp"

struct KavoRenderer;

namespace kavo::native::engine {

// ---- Paths ----
// Decodes one command batch into the process-wide staging area. Never reads
// past `buffer`; a truncated command ends the batch.
void stageCommands(std::span<const uint8_t> buffer, uint32_t count);
// Moves the staged commands into `path` and empties the staging area.
void takeStaged(PathData& path);
void clearStaged();

bool setFillRule(KavoRenderPath* path, uint8_t rule);
void addPath(KavoRenderPath* target, const KavoRenderPath* source, const Matrix& m, bool backwards);
void addPathClockwise(KavoRenderPath* target, const KavoRenderPath* source, const Matrix& m);
Bounds pathBounds(const KavoRenderPath* path, const Matrix& m, bool precise);
double pathLength(const KavoRenderPath* path, const Matrix& m);
bool pathHitTest(const KavoRenderPath* path, Point p, double radius, const Matrix& m);
bool pathIsClockwise(const KavoRenderPath* path, double determinant);
bool pathHasBounds(const KavoRenderPath* path);
bool pathIsClosed(const KavoRenderPath* path);
bool pathColinear(const KavoRenderPath* path, float out[4]);
int32_t copyPath(const KavoRenderPath* path, uint8_t* verbs, uint32_t verbCapacity, float* points,
                 uint32_t pointCapacity);

// ---- Paints ----
// Applies one packed update read from `buffer` (at most its size).
void updatePaint(KavoRenderPaint& paint, uint16_t flags, std::span<const uint8_t> buffer,
                 uint16_t count);

// ---- Images ----
// PNG, JPEG or WebP bytes to an image; null when undecodable or larger
// than the shared pixel limit.
KavoRenderImage* decodeImage(std::span<const uint8_t> bytes);
// The same as a Cairo ARGB32 surface the caller owns; null as above.
cairo_surface_t* decodeImageSurface(std::span<const uint8_t> bytes);

// ---- Render targets ----
bool clearTarget(KavoRenderTarget* target, bool clear, uint32_t color);
bool flushTarget(KavoRenderTarget* target);
KavoRenderer* targetRenderer(KavoRenderTarget* target);
// Straight (not premultiplied) RGBA rows of width * 4 bytes.
bool readPixels(KavoRenderTarget* target, uint8_t* rgba);

// ---- Path effects ----
struct DashEffect {
    struct Dash {
        float length;
        bool percentage;
    };
    std::vector<Dash> dashes;
    float offset = 0;
    bool offsetIsPercentage = false;
    float pathLength = 0;
};
// Dashes are cut at most this many times per contour.
inline constexpr std::size_t kMaxDashesPerContour = 10'000;
// A pattern with a negative or non-finite length, or with no length at all,
// leaves the path as it is.
PathData dashPath(DashEffect& effect, const PathData& path);

struct TrimEffect {
    float start = 0;
    float end = 1;
    float offset = 0;
    uint8_t mode = 0;  // none, sequential, synchronized
};
// paintKind: 0 fill (trimmed contours are closed), 1 stroke.
PathData trimPath(const TrimEffect& effect, const PathData& path, uint8_t paintKind);

}  // namespace kavo::native::engine

struct KavoDashPathEffect {
    kavo::native::engine::DashEffect effect;
};

struct KavoTrimPathEffect {
    kavo::native::engine::TrimEffect effect;
};

struct KavoPathMeasure {
    std::vector<kavo::native::engine::ContourMeasure> contours;
    double length = 0;
    void at(double t, float out[5]) const;
};
