// The C interface of libkavo_native: every exported symbol and every record
// that crosses the boundary. The application binds these by name at run time;
// the library itself implements them in native/src/exports.cpp.
//
// Conventions: handles are opaque pointers (null allowed where the caller may
// pass a path that never received commands, or no image); reals are 32-bit
// floats; enumerations cross as their index in a uint8; colours as 32-bit ARGB;
// matrices as six floats xx, xy, yx, yy, tx, ty.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <type_traits>
#endif

#define KAVO_NATIVE_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KavoFactory KavoFactory;
typedef struct KavoRenderPath KavoRenderPath;
typedef struct KavoRenderPaint KavoRenderPaint;
typedef struct KavoRenderer KavoRenderer;
typedef struct KavoRenderTarget KavoRenderTarget;
typedef struct KavoHeadlessContext KavoHeadlessContext;
typedef struct KavoRenderBuffer KavoRenderBuffer;
typedef struct KavoRenderImage KavoRenderImage;
typedef struct KavoDashPathEffect KavoDashPathEffect;
typedef struct KavoTrimPathEffect KavoTrimPathEffect;
typedef struct KavoPathMeasure KavoPathMeasure;
typedef struct KavoDeferredSession KavoDeferredSession;
typedef struct KavoRawText KavoRawText;
typedef struct KavoTreskFactory KavoTreskFactory;
typedef struct KavoRawTextInput KavoRawTextInput;
typedef struct KavoFont KavoFont;

// ---- Records -------------------------------------------------------------

// Size of the application's shared scratch buffer: command batches and paint
// updates never read past it.
#define KAVO_SCRATCH_BUFFER_SIZE 1024

// Path verbs, as in command batches and read-back.
enum {
    KAVO_VERB_MOVE = 0,
    KAVO_VERB_LINE = 1,
    KAVO_VERB_QUAD = 2,
    KAVO_VERB_CUBIC = 4,
    KAVO_VERB_CLOSE = 5
};

// Paint update flags ("updatePaint").
enum {
    KAVO_PAINT_STYLE = 0x0001,
    KAVO_PAINT_COLOR = 0x0002,
    KAVO_PAINT_THICKNESS = 0x0004,
    KAVO_PAINT_JOIN = 0x0008,
    KAVO_PAINT_CAP = 0x0010,
    KAVO_PAINT_BLEND_MODE = 0x0020,
    KAVO_PAINT_RADIAL = 0x0040,
    KAVO_PAINT_GRADIENT_DATA = 0x0080,
    KAVO_PAINT_FEATHER = 0x0100,
    KAVO_PAINT_ADDITIVENESS = 0x0200,
    KAVO_PAINT_STROKE_POSITION = 0x0400,
    KAVO_PAINT_GRADIENT_CHANGED = 0x8000
};

// Stop count of an update that removes the gradient.
#define KAVO_PAINT_GRADIENT_REMOVED 0xFFFF

typedef struct KavoMat2D {
    float xx, xy, yx, yy, tx, ty;
} KavoMat2D;

// What "renderPathBounds" and "renderPathPreciseBounds" write.
typedef struct KavoBoundsOut {
    float minX, minY, maxX, maxY;
} KavoBoundsOut;

// What "renderPathColinearCheck" writes when it answers true.
typedef struct KavoSegmentOut {
    float x0, y0, x1, y1;
} KavoSegmentOut;

// What "pathMeasureAtPercentage" writes: position, tangent (not normalised)
// and the distance along the path.
typedef struct KavoPathMeasureOut {
    float x, y, tangentX, tangentY, distance;
} KavoPathMeasureOut;

// One gradient stop of a paint update.
typedef struct KavoGradientStop {
    float position;
    uint32_t color;
} KavoGradientStop;

// One vertex (or texture coordinate) of a vertex render buffer.
typedef struct KavoVertex {
    float x, y;
} KavoVertex;

// What "kavoDeferredThreadStats" fills, by field.
typedef struct KavoDeferredThreadStats {
    uint64_t uiMicros;
    uint64_t renderMicros;
    uint32_t frameCount;
    uint64_t otherCounter;
} KavoDeferredThreadStats;

// Boolean operations of "combinePaths" (the op argument).
enum {
    KAVO_PATH_OP_DIFFERENCE = 0,
    KAVO_PATH_OP_INTERSECT = 1,
    KAVO_PATH_OP_JOIN = 2,
    KAVO_PATH_OP_XOR = 3
};

// Fill rules of path operations, in and out.
enum { KAVO_PATH_FILL_NON_ZERO = 0, KAVO_PATH_FILL_EVEN_ODD = 1, KAVO_PATH_FILL_CLOCKWISE = 2 };

// What "simplifyPath" and "combinePaths" return by value. On failure success
// is 0 and nothing is left to free; otherwise handle goes back to
// "deletePathOpsResult" once the points (pointCount x, y pairs) and verbs are read.
typedef struct KavoPathOpsResult {
    void* handle;
    const float* points;
    const uint8_t* verbs;
    uint32_t verbCount;
    uint32_t pointCount;
    uint32_t fillRule;
    uint32_t success;
} KavoPathOpsResult;

// ---- Text records ----------------------------------------------------------

// One run of text handed to "shapeText": the font and style of the next
// unicharCount code points.
typedef struct KavoTextRun {
    KavoFont* font;
    float size;
    // -1 asks for the font's own line height.
    float lineHeight;
    float letterSpacing;
    uint32_t unicharCount;
    uint32_t script;
    uint16_t styleId;
    uint8_t level;
    uint8_t reserved;
} KavoTextRun;

typedef struct KavoFontAxisCoord {
    uint32_t tag;
    float value;
} KavoFontAxisCoord;

typedef struct KavoFontFeature {
    uint32_t tag;
    uint32_t value;
} KavoFontFeature;

// What "fontAxis" returns: the tag, then the axis's range and default.
typedef struct KavoFontAxis {
    uint32_t tag;
    float min;
    float def;
    float max;
} KavoFontAxis;

// One shaped run. Glyphs are in logical order, also in right-to-left runs.
// Advances, offsets and metrics are at the run's size; offsets are x, y pairs.
// breaks holds the glyph indices where a line may start (the run's first
// glyph is not listed).
typedef struct KavoGlyphRun {
    KavoFont* font;
    float size;
    float lineHeight;
    float letterSpacing;
    uint32_t reserved0;
    const uint16_t* glyphs;
    uint64_t glyphCount;
    const uint32_t* textIndices;
    const uint32_t* breaks;
    const float* advances;
    uint64_t breakCount;
    const float* xpos;
    uint64_t reserved1;
    const float* offsets;
    uint64_t reserved2;
    // Positive distances above and below the baseline, and the line height
    // this run asks for, all at the run's size.
    float ascent;
    float descent;
    float height;
    uint32_t reserved3;
    uint16_t styleId;
    uint8_t level;
    uint8_t reserved4[21];
} KavoGlyphRun;

typedef struct KavoParagraph {
    const KavoGlyphRun* runs;
    uint64_t runCount;
    // Bit 0: right to left.
    uint8_t direction;
    uint8_t reserved[7];
} KavoParagraph;

typedef struct KavoParagraphArray {
    const KavoParagraph* paragraphs;
    uint64_t count;
} KavoParagraphArray;

// A line: runs and glyph indices in logical order, the end glyph excluded.
typedef struct KavoGlyphLine {
    uint32_t startRun;
    uint32_t startIndex;
    uint32_t endRun;
    uint32_t endIndex;
    float startX;
    float top;
    float baseline;
    float bottom;
} KavoGlyphLine;

typedef struct KavoLineArray {
    const KavoGlyphLine* lines;
    uint64_t count;
} KavoLineArray;

typedef struct KavoLineArrays {
    const KavoLineArray* paragraphs;
    uint64_t count;
} KavoLineArrays;

// A glyph outline: points (x, y float pairs, em units, y down) and verbs.
// path goes back to "deleteGlyphPath".
typedef struct KavoGlyphPath {
    void* path;
    const float* points;
    const uint8_t* verbs;
    uint16_t verbCount;
    uint8_t reserved[6];
} KavoGlyphPath;

// ---- Factories, headless contexts, render targets --------------------------

KAVO_NATIVE_EXPORT KavoFactory* kavoFactory(void);
KAVO_NATIVE_EXPORT KavoHeadlessContext* createHeadlessContext(bool bake);
KAVO_NATIVE_EXPORT KavoFactory* headlessContextFactory(KavoHeadlessContext* context);
KAVO_NATIVE_EXPORT KavoRenderTarget* createHeadlessRenderer(KavoHeadlessContext* context,
                                                            uint32_t width, uint32_t height);
KAVO_NATIVE_EXPORT void destroyHeadlessRenderer(KavoRenderTarget* target);
KAVO_NATIVE_EXPORT KavoRenderer* headlessMakeRenderer(KavoRenderTarget* target);
KAVO_NATIVE_EXPORT bool headlessClear(KavoRenderTarget* target, bool clear, uint32_t color);
KAVO_NATIVE_EXPORT bool headlessFlush(KavoRenderTarget* target, float scale);
KAVO_NATIVE_EXPORT bool headlessReadPixels(KavoRenderTarget* target, uint8_t* rgba);
KAVO_NATIVE_EXPORT void setOffscreenDisplayScale(float scale);

// Platform textures: the host makes a render target per texture and shows
// its pixels (premultiplied ARGB32, native byte order) without copying.
KAVO_NATIVE_EXPORT KavoRenderTarget* kavoCreateTextureTarget(uint32_t width, uint32_t height);
KAVO_NATIVE_EXPORT void kavoDestroyTextureTarget(KavoRenderTarget* target);
KAVO_NATIVE_EXPORT const uint8_t* kavoRenderTargetPixels(KavoRenderTarget* target);
KAVO_NATIVE_EXPORT int32_t kavoRenderTargetStride(KavoRenderTarget* target);
KAVO_NATIVE_EXPORT int32_t kavoRenderTargetWidth(KavoRenderTarget* target);
KAVO_NATIVE_EXPORT int32_t kavoRenderTargetHeight(KavoRenderTarget* target);
KAVO_NATIVE_EXPORT bool clear(KavoRenderTarget* target, bool clear, uint32_t color);
KAVO_NATIVE_EXPORT bool flush(KavoRenderTarget* target, float scale);
KAVO_NATIVE_EXPORT KavoRenderer* makeRenderer(KavoRenderTarget* target);

// ---- Deferred sessions (replayed synchronously here) ----------------------

KAVO_NATIVE_EXPORT void kavoTextureUseDeferredSession(KavoRenderTarget* target,
                                                      KavoDeferredSession* session);
KAVO_NATIVE_EXPORT KavoDeferredSession* kavoContextDeferredSession(KavoFactory* factory);
KAVO_NATIVE_EXPORT KavoDeferredSession* kavoMakeDeferredSession(void* gpuScriptingContext);
KAVO_NATIVE_EXPORT void kavoDeleteDeferredSession(KavoDeferredSession* session);
KAVO_NATIVE_EXPORT void kavoDeferredThreadStats(KavoDeferredSession* session, uint64_t* uiMicros,
                                                uint64_t* renderMicros, uint32_t* frameCount,
                                                uint64_t* otherCounter);
KAVO_NATIVE_EXPORT void kavoDeferredSessionBindRenderContext(KavoDeferredSession* session,
                                                             KavoFactory* factory);
KAVO_NATIVE_EXPORT void kavoDeferredFlushDestroysAll(void);
KAVO_NATIVE_EXPORT int32_t kavoDeferredCanAccept(KavoDeferredSession* session);
KAVO_NATIVE_EXPORT void kavoTextureDeferredResume(KavoRenderTarget* target);

KAVO_NATIVE_EXPORT void freeString(const char* text);

// ---- Paths -----------------------------------------------------------------

KAVO_NATIVE_EXPORT KavoRenderPath* makeEmptyRenderPath(KavoFactory* factory);
KAVO_NATIVE_EXPORT void appendCommands(const uint8_t* buffer, uint32_t count);
KAVO_NATIVE_EXPORT KavoRenderPath* makeRenderPath(KavoFactory* factory);
KAVO_NATIVE_EXPORT KavoRenderPath* appendRenderPath(KavoRenderPath* path);
KAVO_NATIVE_EXPORT KavoRenderPath* renderPathSetFillRule(KavoRenderPath* path, uint8_t fillRule);
KAVO_NATIVE_EXPORT KavoRenderPath* rewindRenderPath(KavoRenderPath* path);
KAVO_NATIVE_EXPORT void deleteRenderPath(KavoRenderPath* path);
KAVO_NATIVE_EXPORT void addPath(KavoRenderPath* target, KavoRenderPath* source, float xx, float xy,
                                float yx, float yy, float tx, float ty);
KAVO_NATIVE_EXPORT void addPathBackwards(KavoFactory* factory, KavoRenderPath* target,
                                         KavoRenderPath* source, float xx, float xy, float yx,
                                         float yy, float tx, float ty);
KAVO_NATIVE_EXPORT void addRawPathWithTransformClockwise(KavoRenderPath* target, void* rawPath,
                                                         float xx, float xy, float yx, float yy,
                                                         float tx, float ty);
KAVO_NATIVE_EXPORT void renderPathBounds(KavoFactory* factory, KavoRenderPath* path, float xx,
                                         float xy, float yx, float yy, float tx, float ty,
                                         float* out);
KAVO_NATIVE_EXPORT void renderPathPreciseBounds(KavoFactory* factory, KavoRenderPath* path,
                                                float xx, float xy, float yx, float yy, float tx,
                                                float ty, float* out);
KAVO_NATIVE_EXPORT float renderPathPreciseLength(KavoFactory* factory, KavoRenderPath* path,
                                                 float xx, float xy, float yx, float yy, float tx,
                                                 float ty);
KAVO_NATIVE_EXPORT bool renderPathHitTest(KavoFactory* factory, KavoRenderPath* path, float x,
                                          float y, float radius, float xx, float xy, float yx,
                                          float yy, float tx, float ty);
KAVO_NATIVE_EXPORT bool renderPathIsClockwise(KavoFactory* factory, KavoRenderPath* path,
                                              float determinant);
KAVO_NATIVE_EXPORT bool renderPathHasBounds(KavoFactory* factory, KavoRenderPath* path);
KAVO_NATIVE_EXPORT bool renderPathIsClosed(KavoFactory* factory, KavoRenderPath* path);
KAVO_NATIVE_EXPORT bool renderPathColinearCheck(KavoFactory* factory, KavoRenderPath* path,
                                                float* out);
KAVO_NATIVE_EXPORT int32_t renderPathCopyBuffers(KavoFactory* factory, KavoRenderPath* path,
                                                 uint8_t* verbs, uint32_t verbCapacity,
                                                 float* points, uint32_t pointCapacity);

// ---- Paints ----------------------------------------------------------------

KAVO_NATIVE_EXPORT KavoRenderPaint* makeRenderPaint(KavoFactory* factory);
KAVO_NATIVE_EXPORT void updatePaint(KavoFactory* factory, KavoRenderPaint* paint, uint16_t flags,
                                    const uint8_t* buffer, uint16_t count);
KAVO_NATIVE_EXPORT void paintModulatedImage(KavoRenderPaint* paint, KavoRenderImage* image,
                                            uint8_t samplerKey, float xx, float xy, float yx,
                                            float yy, float tx, float ty);
KAVO_NATIVE_EXPORT void deleteRenderPaint(KavoRenderPaint* paint);

// ---- Renderer and layer masks ---------------------------------------------

KAVO_NATIVE_EXPORT void save(KavoRenderer* renderer);
KAVO_NATIVE_EXPORT void restore(KavoRenderer* renderer);
KAVO_NATIVE_EXPORT void transform(KavoRenderer* renderer, float xx, float xy, float yx, float yy,
                                  float tx, float ty);
KAVO_NATIVE_EXPORT void clipPath(KavoRenderer* renderer, KavoRenderPath* path);
KAVO_NATIVE_EXPORT void drawPath(KavoRenderer* renderer, KavoRenderPath* path,
                                 KavoRenderPaint* paint);
KAVO_NATIVE_EXPORT void drawImage(KavoRenderer* renderer, KavoRenderImage* image,
                                  uint8_t samplerKey, uint8_t blendMode, float opacity,
                                  float additiveness);
KAVO_NATIVE_EXPORT void drawImageMesh(KavoRenderer* renderer, KavoRenderImage* image,
                                      KavoRenderBuffer* vertices, KavoRenderBuffer* uvs,
                                      KavoRenderBuffer* indices, uint32_t vertexCount,
                                      uint32_t indexCount, uint8_t samplerKey, uint8_t blendMode,
                                      float opacity, float additiveness);
KAVO_NATIVE_EXPORT void modulateOpacity(KavoRenderer* renderer, float opacity);
KAVO_NATIVE_EXPORT KavoRenderer* rendererBeginMask(KavoRenderer* renderer, KavoFactory* factory,
                                                   uint64_t maskHandle, uint8_t maskMode,
                                                   float minX, float minY, float maxX, float maxY,
                                                   float resolution);
KAVO_NATIVE_EXPORT KavoRenderer* rendererBeginMaskSource(KavoRenderer* returnTo);
KAVO_NATIVE_EXPORT void rendererEndMask(KavoRenderer* returnTo);
KAVO_NATIVE_EXPORT uint64_t rendererAcquireMaskHandle(void);
KAVO_NATIVE_EXPORT void rendererReleaseMask(uint64_t maskHandle);

// ---- Buffers and images ----------------------------------------------------

KAVO_NATIVE_EXPORT KavoRenderBuffer* makeVertexRenderBuffer(KavoFactory* factory, uint32_t count);
KAVO_NATIVE_EXPORT KavoRenderBuffer* makeIndexRenderBuffer(KavoFactory* factory, uint32_t count);
KAVO_NATIVE_EXPORT void* mapRenderBuffer(KavoRenderBuffer* buffer);
KAVO_NATIVE_EXPORT void unmapRenderBuffer(KavoRenderBuffer* buffer);
KAVO_NATIVE_EXPORT void deleteRenderBuffer(KavoRenderBuffer* buffer);
KAVO_NATIVE_EXPORT KavoRenderImage* decodeRenderImage(KavoFactory* factory, const uint8_t* bytes,
                                                      uint64_t length);
KAVO_NATIVE_EXPORT int32_t renderImageWidth(KavoRenderImage* image);
KAVO_NATIVE_EXPORT int32_t renderImageHeight(KavoRenderImage* image);
KAVO_NATIVE_EXPORT void deleteRenderImage(KavoRenderImage* image);

// ---- Path effects and path measure ----------------------------------------

KAVO_NATIVE_EXPORT KavoDashPathEffect* makeDashPathEffect(void);
KAVO_NATIVE_EXPORT void deleteDashPathEffect(KavoDashPathEffect* effect);
KAVO_NATIVE_EXPORT void dashPathEffectSetOffset(KavoDashPathEffect* effect, float offset);
KAVO_NATIVE_EXPORT void dashPathEffectSetOffsetIsPercentage(KavoDashPathEffect* effect,
                                                            bool isPercentage);
KAVO_NATIVE_EXPORT void dashPathClearDashes(KavoDashPathEffect* effect);
KAVO_NATIVE_EXPORT void dashPathAddDash(KavoDashPathEffect* effect, float length,
                                        bool isPercentage);
KAVO_NATIVE_EXPORT void dashPathInvalidate(KavoDashPathEffect* effect);
KAVO_NATIVE_EXPORT float dashPathEffectGetPathLength(KavoDashPathEffect* effect);
KAVO_NATIVE_EXPORT KavoRenderPath* dashPathEffectPath(KavoFactory* factory,
                                                      KavoDashPathEffect* effect,
                                                      KavoRenderPath* path);
KAVO_NATIVE_EXPORT KavoTrimPathEffect* makeTrimPathEffect(void);
KAVO_NATIVE_EXPORT void deleteTrimPathEffect(KavoTrimPathEffect* effect);
KAVO_NATIVE_EXPORT void trimPathEffectSetStart(KavoTrimPathEffect* effect, float start);
KAVO_NATIVE_EXPORT void trimPathEffectSetEnd(KavoTrimPathEffect* effect, float end);
KAVO_NATIVE_EXPORT void trimPathEffectSetOffset(KavoTrimPathEffect* effect, float offset);
KAVO_NATIVE_EXPORT void trimPathEffectSetMode(KavoTrimPathEffect* effect, uint8_t mode);
KAVO_NATIVE_EXPORT void trimPathEffectInvalidate(KavoTrimPathEffect* effect);
KAVO_NATIVE_EXPORT KavoRenderPath* trimPathEffectPath(KavoFactory* factory,
                                                      KavoTrimPathEffect* effect,
                                                      KavoRenderPath* path, uint8_t paintKind);
KAVO_NATIVE_EXPORT KavoPathMeasure* makePathMeasure(KavoFactory* factory, KavoRenderPath* path,
                                                    float tolerance);
KAVO_NATIVE_EXPORT void deletePathMeasure(KavoPathMeasure* measure);
KAVO_NATIVE_EXPORT float pathMeasureLength(KavoPathMeasure* measure);
KAVO_NATIVE_EXPORT void pathMeasureAtPercentage(KavoPathMeasure* measure, float t, float* out);

// ---- Path operations -------------------------------------------------------
// Points are float pairs, as many as the verbs consume; curves are flattened.
KAVO_NATIVE_EXPORT KavoPathOpsResult simplifyPath(const float* points, const uint8_t* verbs,
                                                  uint32_t verbCount, uint32_t fillRule);
KAVO_NATIVE_EXPORT KavoPathOpsResult combinePaths(uint32_t op, const float* pointsA,
                                                  const uint8_t* verbsA, uint32_t verbCountA,
                                                  uint32_t fillRuleA, const float* pointsB,
                                                  const uint8_t* verbsB, uint32_t verbCountB,
                                                  uint32_t fillRuleB);
KAVO_NATIVE_EXPORT void deletePathOpsResult(void* handle);

// ---- Fonts and shaping -----------------------------------------------------
// Fonts never crash on bad bytes: a font that does not load gives null.
// Metrics are per unit of font size (em), ascent and descent as positive
// distances from the baseline.
KAVO_NATIVE_EXPORT void init(void);
KAVO_NATIVE_EXPORT KavoFont* makeFont(const uint8_t* bytes, uint64_t length);
KAVO_NATIVE_EXPORT KavoFont* makeFontFromFile(const char* path);
KAVO_NATIVE_EXPORT KavoFont* makeFontWithOptions(KavoFont* font, const KavoFontAxisCoord* coords,
                                                 uint64_t coordCount,
                                                 const KavoFontFeature* features,
                                                 uint64_t featureCount);
KAVO_NATIVE_EXPORT void deleteFont(KavoFont* font);
KAVO_NATIVE_EXPORT float fontAscent(KavoFont* font);
KAVO_NATIVE_EXPORT float fontDescent(KavoFont* font);
KAVO_NATIVE_EXPORT float fontCapHeight(KavoFont* font);
KAVO_NATIVE_EXPORT float fontXHeight(KavoFont* font);
KAVO_NATIVE_EXPORT uint16_t fontAxisCount(KavoFont* font);
// An index past the count gives an all-zero axis.
KAVO_NATIVE_EXPORT KavoFontAxis fontAxis(KavoFont* font, uint16_t index);
KAVO_NATIVE_EXPORT float fontAxisValue(KavoFont* font, uint32_t tag);
// Fallback fonts are consulted, in order, for clusters the run's font lacks,
// while the switch is on (it starts on). The list keeps its own references:
// deleting a font given here leaves the list intact. Returns null.
KAVO_NATIVE_EXPORT void* setFallbackFonts(KavoFont** fonts, uint64_t count);
KAVO_NATIVE_EXPORT void enableFallbackFonts(void);
KAVO_NATIVE_EXPORT void disableFallbackFonts(void);
// direction: -1 from the text, 0 left to right, 1 right to left. Null when
// there is nothing to shape.
KAVO_NATIVE_EXPORT KavoParagraphArray* shapeText(const uint32_t* text, uint64_t count,
                                                 const KavoTextRun* runs, uint64_t runCount,
                                                 int32_t direction);
KAVO_NATIVE_EXPORT void deleteShapeResult(KavoParagraphArray* result);
// align: left, right, center; wrap: wrap, noWrap; wordBreak: breakWord,
// normal, breakAll. A NaN width never wraps.
KAVO_NATIVE_EXPORT KavoLineArrays* breakLines(KavoParagraphArray* shape, float width,
                                              uint8_t align, uint8_t wrap, uint8_t wordBreak);
KAVO_NATIVE_EXPORT void deleteLines(KavoLineArrays* lines);
KAVO_NATIVE_EXPORT KavoGlyphPath makeGlyphPath(KavoFont* font, uint16_t glyph);
KAVO_NATIVE_EXPORT void deleteGlyphPath(void* path);
// Number conversions for the editor's converters. The handle stands for the
// helper; the conversions need none. A text is read as a decimal number after
// its white space is trimmed, in no locale; a longer text than
// kavoMaxNumberTextLength bytes, or anything but one finite number, gives 0.
#define kavoMaxNumberTextLength 1024
typedef struct KavoTextHelper KavoTextHelper;
KAVO_NATIVE_EXPORT KavoTextHelper* initTextHelper(void);
KAVO_NATIVE_EXPORT double convertIntToNumber(uint64_t value);
KAVO_NATIVE_EXPORT double convertStringToNumber(const char* text);

// ---- Raw text -------------------------------------------------------------
// The second pointer of rawTextAppend is reserved: callers pass null and it is ignored.
KAVO_NATIVE_EXPORT KavoRawText* makeRawText(KavoFactory* factory);
KAVO_NATIVE_EXPORT void deleteRawText(KavoRawText* text);
KAVO_NATIVE_EXPORT void rawTextAppend(KavoRawText* text, const char* run, void* reserved,
                                      KavoFont* font, float size, float lineHeight,
                                      float letterSpacing);
KAVO_NATIVE_EXPORT void rawTextClear(KavoRawText* text);
KAVO_NATIVE_EXPORT void rawTextBounds(KavoRawText* text, float* out);
KAVO_NATIVE_EXPORT void rawTextRender(KavoRawText* text, KavoRenderer* renderer,
                                      KavoRenderPaint* paint);

KAVO_NATIVE_EXPORT KavoRawTextInput* makeRawTextInput(void);
KAVO_NATIVE_EXPORT void deleteRawTextInput(KavoRawTextInput* input);
KAVO_NATIVE_EXPORT void rawTextInputSetText(KavoRawTextInput* input, const char* text);
KAVO_NATIVE_EXPORT void rawTextInputSetTextPreserveCursor(KavoRawTextInput* input,
                                                          const char* text);
// A copy for freeString.
KAVO_NATIVE_EXPORT const char* rawTextInputGetText(KavoRawTextInput* input);
KAVO_NATIVE_EXPORT void rawTextInsertText(KavoRawTextInput* input, const char* text);
KAVO_NATIVE_EXPORT void rawTextBackspace(KavoRawTextInput* input, int32_t direction);
KAVO_NATIVE_EXPORT float rawTextInputSetFont(KavoRawTextInput* input, KavoFont* font);
KAVO_NATIVE_EXPORT float rawTextInputSetFontSize(KavoRawTextInput* input, float size);
KAVO_NATIVE_EXPORT float rawTextInputSetMaxWidth(KavoRawTextInput* input, float width);
KAVO_NATIVE_EXPORT float rawTextInputSetSelectionCornerRadius(KavoRawTextInput* input,
                                                              float radius);
KAVO_NATIVE_EXPORT uint8_t rawTextInputSetSizing(KavoRawTextInput* input, uint8_t sizing);
KAVO_NATIVE_EXPORT void rawTextInputSetAlign(KavoRawTextInput* input, uint8_t align);
KAVO_NATIVE_EXPORT uint8_t rawTextInputGetAlign(KavoRawTextInput* input);
KAVO_NATIVE_EXPORT void rawTextInputSetVerticalAlign(KavoRawTextInput* input, uint8_t align);
KAVO_NATIVE_EXPORT uint8_t rawTextInputGetVerticalAlign(KavoRawTextInput* input);
KAVO_NATIVE_EXPORT void rawTextInputSetAlignWidth(KavoRawTextInput* input, float width);
KAVO_NATIVE_EXPORT float rawTextInputGetAlignWidth(KavoRawTextInput* input);
KAVO_NATIVE_EXPORT void rawTextInputSetAlignHeight(KavoRawTextInput* input, float height);
KAVO_NATIVE_EXPORT float rawTextInputGetAlignHeight(KavoRawTextInput* input);
KAVO_NATIVE_EXPORT void rawTextInputSetObscured(KavoRawTextInput* input, bool obscured);
KAVO_NATIVE_EXPORT void rawTextInputSetSeparateSelectionText(KavoRawTextInput* input,
                                                             bool separate);
KAVO_NATIVE_EXPORT uint8_t rawTextInputUpdate(KavoRawTextInput* input, KavoFactory* factory);
KAVO_NATIVE_EXPORT void rawTextInputMeasure(KavoRawTextInput* input, float width, float height,
                                            float* out);
KAVO_NATIVE_EXPORT void rawTextInputBounds(KavoRawTextInput* input, float* out);
KAVO_NATIVE_EXPORT bool rawTextInputCursorPosition(KavoRawTextInput* input, float* out);
KAVO_NATIVE_EXPORT void rawTextMoveCursorTo(KavoRawTextInput* input, float x, float y,
                                            bool drag);
KAVO_NATIVE_EXPORT void rawTextCursorLeft(KavoRawTextInput* input, uint8_t boundary, bool select);
KAVO_NATIVE_EXPORT void rawTextCursorRight(KavoRawTextInput* input, uint8_t boundary,
                                           bool select);
KAVO_NATIVE_EXPORT void rawTextCursorUp(KavoRawTextInput* input, bool select);
KAVO_NATIVE_EXPORT void rawTextCursorDown(KavoRawTextInput* input, bool select);
KAVO_NATIVE_EXPORT void rawTextClearSelection(KavoRawTextInput* input);
KAVO_NATIVE_EXPORT bool rawTextHasSelection(KavoRawTextInput* input);
KAVO_NATIVE_EXPORT KavoRenderPath* rawTextCursorPath(KavoRawTextInput* input,
                                                     KavoFactory* factory);
KAVO_NATIVE_EXPORT KavoRenderPath* rawTextSelectionPath(KavoRawTextInput* input,
                                                        KavoFactory* factory);
KAVO_NATIVE_EXPORT KavoRenderPath* rawTextSelectedTextPath(KavoRawTextInput* input,
                                                           KavoFactory* factory);
KAVO_NATIVE_EXPORT KavoRenderPath* rawTextTextPath(KavoRawTextInput* input, KavoFactory* factory);

// ---- Canvas fallback -------------------------------------------------------
// A factory whose paths, paints, buffers and images live here like the
// others, but whose renderers draw nothing themselves: every change and draw
// is mirrored to the application through these callbacks, synchronously,
// inside the application's own calls. Objects are named by 64-bit ids;
// renderers by their pointer. Deletions are reported (and the objects freed)
// in "processScheduledDeletions", so memory handed out (index buffers) stays
// valid until the application has heard of the deletion.
typedef void (*KavoTreskDecodeImage)(KavoRenderImage* image, uint64_t id, const uint8_t* bytes,
                                     size_t length);
typedef void (*KavoTreskDeleteId)(uint64_t id);
typedef void (*KavoTreskDrawPath)(KavoRenderer* renderer, uint64_t path, uint64_t paint,
                                  float opacity);
typedef void (*KavoTreskDrawImage)(KavoRenderer* renderer, uint64_t image, uint8_t sampler,
                                   uint8_t blendMode, float opacity);
typedef void (*KavoTreskDrawMesh)(KavoRenderer* renderer, uint64_t image, uint64_t vertices,
                                  uint64_t uvs, uint64_t indices, uint32_t vertexCount,
                                  uint32_t indexCount, uint8_t sampler, uint8_t blendMode,
                                  float opacity);
typedef void (*KavoTreskUpdatePath)(uint64_t id, const float* points, const uint8_t* verbs,
                                    size_t verbCount, uint8_t fillRule);
typedef void (*KavoTreskClipPath)(KavoRenderer* renderer, uint64_t path);
typedef void (*KavoTreskRendererCall)(KavoRenderer* renderer);
typedef void (*KavoTreskTransform)(KavoRenderer* renderer, float xx, float xy, float yx, float yy,
                                   float tx, float ty);
typedef void (*KavoTreskUpdatePaint)(uint64_t id, const uint8_t* record, size_t length);
typedef void (*KavoTreskUpdateIndices)(uint64_t id, const uint16_t* indices, size_t count);
typedef void (*KavoTreskUpdateVertices)(uint64_t id, const float* points, size_t count);

// Paint record flags of "updatePaint" callbacks (the record is little-endian).
enum {
    KAVO_TRESK_PAINT_STYLE = 0x01,
    KAVO_TRESK_PAINT_COLOR = 0x02,
    KAVO_TRESK_PAINT_THICKNESS = 0x04,
    KAVO_TRESK_PAINT_JOIN = 0x08,
    KAVO_TRESK_PAINT_CAP = 0x10,
    KAVO_TRESK_PAINT_BLEND = 0x20,
    KAVO_TRESK_PAINT_LINEAR = 0x40,
    KAVO_TRESK_PAINT_RADIAL = 0x80,
    KAVO_TRESK_PAINT_REMOVE_SHADER = 0x100
};

KAVO_NATIVE_EXPORT KavoTreskFactory* makeTreskFactory(void);
KAVO_NATIVE_EXPORT void deleteTreskFactory(KavoTreskFactory* factory);
KAVO_NATIVE_EXPORT void initFactoryCallbacks(
    KavoTreskFactory* factory, KavoTreskDecodeImage decodeImage, KavoTreskDeleteId deleteImage,
    KavoTreskDrawPath drawPath, KavoTreskDrawImage drawImage, KavoTreskDrawMesh drawMesh,
    KavoTreskUpdatePath updatePath, KavoTreskClipPath clipPath, KavoTreskRendererCall save,
    KavoTreskRendererCall restore, KavoTreskTransform transform, KavoTreskUpdatePaint updatePaint,
    KavoTreskUpdateIndices updateIndexBuffer, KavoTreskUpdateVertices updateVertexBuffer,
    KavoTreskDeleteId deletePath, KavoTreskDeleteId deletePaint, KavoTreskDeleteId deleteVertices,
    KavoTreskDeleteId deleteIndices, KavoTreskRendererCall deleteRenderer);
KAVO_NATIVE_EXPORT void* processScheduledDeletions(KavoTreskFactory* factory);
KAVO_NATIVE_EXPORT KavoRenderImage* makeTreskRenderImage(KavoTreskFactory* factory);
KAVO_NATIVE_EXPORT uint64_t treskRenderImageId(KavoRenderImage* image);
KAVO_NATIVE_EXPORT void renderImageSetSize(KavoRenderImage* image, uint32_t width,
                                           uint32_t height);
KAVO_NATIVE_EXPORT KavoRenderer* makeTreskRenderer(KavoTreskFactory* factory);
KAVO_NATIVE_EXPORT void deleteTreskRenderer(KavoRenderer* renderer);

// ---- Layout engine (flex by Yoga; grid, gaps and the rest ours) -----------
// Nodes and styles are owned by their wrappers and released by dispose calls.
// Enumerations cross as their position (int32); lengths as a float and a
// unit (undefined, point, percent, auto).

typedef struct KavoLayoutNode KavoLayoutNode;
typedef struct KavoLayoutStyle KavoLayoutStyle;

// A computed box (left, top, width, height) or padding (left, top, right, bottom).
typedef struct KavoYGLayout {
    float a, b, c, d;
} KavoYGLayout;

typedef struct KavoYGSize {
    float width, height;
} KavoYGSize;

// Asked for a leaf's size; modes: undefined, exactly, at most. Non-finite
// or negative answers count as 0.
typedef KavoYGSize (*KavoLayoutMeasureFunc)(KavoLayoutNode* node, float width, int32_t widthMode,
                                            float height, int32_t heightMode);

KAVO_NATIVE_EXPORT KavoLayoutNode* makeYogaNode(void);
KAVO_NATIVE_EXPORT KavoLayoutStyle* makeYogaStyle(void);
KAVO_NATIVE_EXPORT void disposeYogaNode(KavoLayoutNode* node);
KAVO_NATIVE_EXPORT void disposeYogaStyle(KavoLayoutStyle* style);

// A child already in a tree is detached first; an index past the end appends.
KAVO_NATIVE_EXPORT void yogaNodeInsertChild(KavoLayoutNode* node, KavoLayoutNode* child,
                                            int32_t index);
KAVO_NATIVE_EXPORT void yogaNodeRemoveChild(KavoLayoutNode* node, KavoLayoutNode* child);
KAVO_NATIVE_EXPORT void yogaNodeClearChildren(KavoLayoutNode* node);
KAVO_NATIVE_EXPORT void yogaNodeMarkDirty(KavoLayoutNode* node);
KAVO_NATIVE_EXPORT void yogaNodeCalculateLayout(KavoLayoutNode* node, float width, float height,
                                                int32_t direction);
KAVO_NATIVE_EXPORT KavoYGLayout yogaNodeGetLayout(KavoLayoutNode* node);
KAVO_NATIVE_EXPORT KavoYGLayout yogaNodeGetPadding(KavoLayoutNode* node);
KAVO_NATIVE_EXPORT bool yogaNodeCheckAndResetUpdated(KavoLayoutNode* node);
KAVO_NATIVE_EXPORT bool yogaNodeHasError(KavoLayoutNode* node);
KAVO_NATIVE_EXPORT void yogaNodeSetStyle(KavoLayoutNode* node, KavoLayoutStyle* style);
// Ignored while the node has children, used again once it has none.
KAVO_NATIVE_EXPORT void yogaNodeSetMeasureFunc(KavoLayoutNode* node, KavoLayoutMeasureFunc fn);
KAVO_NATIVE_EXPORT void yogaNodeClearMeasureFunc(KavoLayoutNode* node);
KAVO_NATIVE_EXPORT float yogaNodeGetGridGap(KavoLayoutNode* node, bool row);
KAVO_NATIVE_EXPORT uint32_t yogaNodeGetGridRowLineCount(KavoLayoutNode* node);
KAVO_NATIVE_EXPORT uint32_t yogaNodeGetGridColumnLineCount(KavoLayoutNode* node);
// Copies up to count offsets; answers how many were copied.
KAVO_NATIVE_EXPORT uint32_t yogaNodeCopyGridLineOffsets(KavoLayoutNode* node, bool row,
                                                        float* destination, uint32_t count);
// True when the contributions changed a grid (the caller then marks it dirty).
KAVO_NATIVE_EXPORT bool yogaNodeSetGridVirtualContributions(KavoLayoutNode* node,
                                                            const float* rows, uint32_t rowCount,
                                                            const float* columns,
                                                            uint32_t columnCount);

KAVO_NATIVE_EXPORT void yogaStyleSetFlexDirection(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetFlexWrap(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetDirection(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetJustifyContent(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetJustifyItems(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetJustifySelf(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetAlignItems(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetAlignContent(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetAlignSelf(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetPositionType(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetDisplay(KavoLayoutStyle* style, int32_t value);
KAVO_NATIVE_EXPORT void yogaStyleSetFlexGrow(KavoLayoutStyle* style, float value);
KAVO_NATIVE_EXPORT void yogaStyleSetFlexShrink(KavoLayoutStyle* style, float value);
KAVO_NATIVE_EXPORT void yogaStyleSetFlexBasis(KavoLayoutStyle* style, float value, int32_t unit);
KAVO_NATIVE_EXPORT void yogaStyleSetAspectRatio(KavoLayoutStyle* style, float value);
KAVO_NATIVE_EXPORT void yogaStyleSetDimension(KavoLayoutStyle* style, int32_t dimension,
                                              float value, int32_t unit);
KAVO_NATIVE_EXPORT void yogaStyleSetMinDimension(KavoLayoutStyle* style, int32_t dimension,
                                                 float value, int32_t unit);
KAVO_NATIVE_EXPORT void yogaStyleSetMaxDimension(KavoLayoutStyle* style, int32_t dimension,
                                                 float value, int32_t unit);
// Edges: left, top, right, bottom, start, end, horizontal, vertical, all.
KAVO_NATIVE_EXPORT void yogaStyleSetPosition(KavoLayoutStyle* style, int32_t edge, float value,
                                             int32_t unit);
KAVO_NATIVE_EXPORT void yogaStyleSetMargin(KavoLayoutStyle* style, int32_t edge, float value,
                                           int32_t unit);
KAVO_NATIVE_EXPORT void yogaStyleSetPadding(KavoLayoutStyle* style, int32_t edge, float value,
                                            int32_t unit);
KAVO_NATIVE_EXPORT void yogaStyleSetBorder(KavoLayoutStyle* style, int32_t edge, float value,
                                           int32_t unit);
// Gutters: column, row.
KAVO_NATIVE_EXPORT void yogaStyleSetGap(KavoLayoutStyle* style, int32_t gutter, float value,
                                        int32_t unit);
// Positions: column start, column end, row start, row end; line types: auto,
// line index, span.
KAVO_NATIVE_EXPORT void yogaStyleSetGridLine(KavoLayoutStyle* style, int32_t position,
                                             int32_t type, int32_t value);
// Collections: template columns, template rows, auto columns, auto rows;
// track types: auto, points, percent, fr, minmax.
KAVO_NATIVE_EXPORT void yogaStyleSetGridTrackCount(KavoLayoutStyle* style, int32_t collection,
                                                   uint32_t count);
KAVO_NATIVE_EXPORT void yogaStyleSetGridTrack(KavoLayoutStyle* style, int32_t collection,
                                              uint32_t index, int32_t type, float value);
KAVO_NATIVE_EXPORT void yogaStyleSetGridTrackMinMax(KavoLayoutStyle* style, int32_t collection,
                                                    uint32_t index, int32_t minType,
                                                    float minValue, int32_t maxType,
                                                    float maxValue);
// ---- Script machine ------------------------------------------------------
// A script machine (KavoVM) owns one script state; the stack operations take
// that state (lua_State*). The type and status codes below are the one table
// both sides use.

typedef struct KavoVM KavoVM;
typedef struct lua_State lua_State;
typedef int (*KavoLuaCFunction)(lua_State*);
typedef int (*KavoLuaContinuation)(lua_State*, int);
typedef void (*KavoConsoleListener)(void);

#define KAVO_LUA_REGISTRY_INDEX (-10000)
#define KAVO_LUA_GLOBALS_INDEX (-10002)

enum {
    KAVO_LUA_TNIL = 0,
    KAVO_LUA_TBOOLEAN = 1,
    KAVO_LUA_TLIGHTUSERDATA = 2,
    KAVO_LUA_TNUMBER = 3,
    KAVO_LUA_TINTEGER = 4,
    KAVO_LUA_TVECTOR = 5,
    KAVO_LUA_TSTRING = 6,
    KAVO_LUA_TTABLE = 7,
    KAVO_LUA_TFUNCTION = 8,
    KAVO_LUA_TUSERDATA = 9,
    KAVO_LUA_TTHREAD = 10,
    KAVO_LUA_TBUFFER = 11,
    KAVO_LUA_TCLASSOBJ = 12,
    KAVO_LUA_TCLASSINST = 13,
    // A type code that no kind carries (no such stack slot).
    KAVO_LUA_TNONE = -1
};

enum {
    KAVO_LUA_OK = 0,
    KAVO_LUA_YIELD = 1,
    KAVO_LUA_ERRRUN = 2,
    KAVO_LUA_ERRSYNTAX = 3,
    KAVO_LUA_ERRMEM = 4,
    KAVO_LUA_ERRERR = 5,
    KAVO_LUA_BREAK = 6
};

// The console bytes of a machine, returned by value; valid until the next
// clear or run.
typedef struct KavoBufferResponse {
    const uint8_t* data;
    uint64_t length;
} KavoBufferResponse;

KAVO_NATIVE_EXPORT KavoVM* kavoVMCreate(void* factory, KavoConsoleListener listener);
KAVO_NATIVE_EXPORT void kavoVMAdopt(KavoVM* vm, void* factory, KavoConsoleListener listener);
KAVO_NATIVE_EXPORT lua_State* kavoVMGetState(KavoVM* vm);
KAVO_NATIVE_EXPORT void kavoVMDisplayScale(KavoVM* vm, float scale);
KAVO_NATIVE_EXPORT void kavoVMDestroy(KavoVM* vm);

KAVO_NATIVE_EXPORT int lua_gettop(lua_State* L);
KAVO_NATIVE_EXPORT void lua_settop(lua_State* L, int index);
KAVO_NATIVE_EXPORT void lua_pushnil(lua_State* L);
KAVO_NATIVE_EXPORT void lua_pushnumber(lua_State* L, double n);
KAVO_NATIVE_EXPORT void lua_pushboolean(lua_State* L, int b);
KAVO_NATIVE_EXPORT void lua_pushvalue(lua_State* L, int index);
KAVO_NATIVE_EXPORT int lua_type(lua_State* L, int index);
KAVO_NATIVE_EXPORT int lua_toboolean(lua_State* L, int index);
KAVO_NATIVE_EXPORT double lua_tonumberx(lua_State* L, int index, int* isnum);
KAVO_NATIVE_EXPORT const char* lua_tolstring(lua_State* L, int index, size_t* len);
KAVO_NATIVE_EXPORT int lua_getfield(lua_State* L, int index, const char* k);
KAVO_NATIVE_EXPORT int lua_rawgetfield(lua_State* L, int index, const char* k);
KAVO_NATIVE_EXPORT void lua_setfield(lua_State* L, int index, const char* k);
KAVO_NATIVE_EXPORT int lua_rawgeti(lua_State* L, int index, int n);
KAVO_NATIVE_EXPORT int lua_ref(lua_State* L, int index);
KAVO_NATIVE_EXPORT void lua_unref(lua_State* L, int ref);
KAVO_NATIVE_EXPORT void lua_createtable(lua_State* L, int narr, int nrec);
KAVO_NATIVE_EXPORT int lua_setmetatable(lua_State* L, int index);
KAVO_NATIVE_EXPORT void lua_pushcclosurek(lua_State* L, KavoLuaCFunction fn, const char* debugname,
                                          int nup, KavoLuaContinuation cont);
KAVO_NATIVE_EXPORT void luaL_where(lua_State* L, int level);
KAVO_NATIVE_EXPORT int lua_lessthan(lua_State* L, int a, int b);
KAVO_NATIVE_EXPORT int lua_equal(lua_State* L, int a, int b);
KAVO_NATIVE_EXPORT void lua_pushvector2(lua_State* L, float x, float y);
KAVO_NATIVE_EXPORT const float* lua_tovector(lua_State* L, int index);

KAVO_NATIVE_EXPORT void kavoLuaCreateMetaTable(lua_State* L, const char* name);
KAVO_NATIVE_EXPORT int kavoLuaPCall(lua_State* L, int nargs, int nresults);
KAVO_NATIVE_EXPORT void kavoLuaSetPropertyOwnerTag(lua_State* L, uint32_t tag);
KAVO_NATIVE_EXPORT void kavoLuaSetExecutionTimeout(lua_State* L, int milliseconds);
KAVO_NATIVE_EXPORT bool kavoLuaBudgetExceeded(lua_State* L);
KAVO_NATIVE_EXPORT void kavoLuaStartPlayback(lua_State* L);
KAVO_NATIVE_EXPORT void kavoLuaStopPlayback(lua_State* L);
KAVO_NATIVE_EXPORT bool kavoLuaHasPendingAsyncWork(lua_State* L);
KAVO_NATIVE_EXPORT uint32_t kavoLuaPollAsyncWork(lua_State* L, uint32_t limit);

KAVO_NATIVE_EXPORT bool kavoLuaRegisterScript(lua_State* L, const char* name, const uint8_t* bytes,
                                              size_t size);
KAVO_NATIVE_EXPORT bool kavoLuaRegisterModule(lua_State* L, const char* name, const uint8_t* bytes,
                                              size_t size);
KAVO_NATIVE_EXPORT bool kavoLuaUnregisterModule(lua_State* L, const char* name);
KAVO_NATIVE_EXPORT void kavoLuaSetGeneratorRef(lua_State* L, uint32_t key, int ref);
KAVO_NATIVE_EXPORT void kavoLuaPushBlob(lua_State* L, const char* name, const uint8_t* bytes,
                                        size_t size);
KAVO_NATIVE_EXPORT int kavoLuaCreateViewModelInstance(lua_State* L, void* file, const char* name);
KAVO_NATIVE_EXPORT int kavoLuaCreateViewModelInstanceFromInstance(lua_State* L, void* file,
                                                                  const char* viewModel,
                                                                  const char* instance);
KAVO_NATIVE_EXPORT void kavoLuaDrawArtboardToStackRenderer(lua_State* L, int rendererIndex,
                                                           void* artboard, float xx, float xy,
                                                           float yx, float yy, float tx, float ty);
KAVO_NATIVE_EXPORT void* kavoLuaPushScriptedGamepadInvocation(
    lua_State* L, uint8_t kind, int32_t deviceId, uint64_t buttonMask, const float* buttons,
    intptr_t buttonCount, const float* axes, intptr_t axisCount, uint8_t deviceFlag,
    uint8_t isAxis, uint8_t index, float value);
KAVO_NATIVE_EXPORT void* kavoInitGPUScripting(void* factory);
KAVO_NATIVE_EXPORT KavoBufferResponse kavoLuaConsole(lua_State* L);
KAVO_NATIVE_EXPORT void kavoLuaConsoleClear(lua_State* L);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(float) == 4);
static_assert(sizeof(KavoMat2D) == 24 && offsetof(KavoMat2D, xy) == 4 &&
              offsetof(KavoMat2D, yx) == 8 && offsetof(KavoMat2D, yy) == 12 &&
              offsetof(KavoMat2D, tx) == 16 && offsetof(KavoMat2D, ty) == 20);
static_assert(sizeof(KavoBoundsOut) == 16 && offsetof(KavoBoundsOut, minY) == 4 &&
              offsetof(KavoBoundsOut, maxX) == 8 && offsetof(KavoBoundsOut, maxY) == 12);
static_assert(sizeof(KavoSegmentOut) == 16 && offsetof(KavoSegmentOut, y0) == 4 &&
              offsetof(KavoSegmentOut, x1) == 8 && offsetof(KavoSegmentOut, y1) == 12);
static_assert(sizeof(KavoPathMeasureOut) == 20 && offsetof(KavoPathMeasureOut, y) == 4 &&
              offsetof(KavoPathMeasureOut, tangentX) == 8 &&
              offsetof(KavoPathMeasureOut, tangentY) == 12 &&
              offsetof(KavoPathMeasureOut, distance) == 16);
static_assert(sizeof(KavoGradientStop) == 8 && offsetof(KavoGradientStop, color) == 4);
static_assert(sizeof(KavoVertex) == 8 && offsetof(KavoVertex, y) == 4);
static_assert(offsetof(KavoDeferredThreadStats, renderMicros) == 8 &&
              offsetof(KavoDeferredThreadStats, frameCount) == 16 &&
              offsetof(KavoDeferredThreadStats, otherCounter) == 24 &&
              sizeof(KavoDeferredThreadStats) == 32);
static_assert(std::is_trivially_copyable_v<KavoMat2D>);
static_assert(sizeof(KavoPathOpsResult) == 40 && offsetof(KavoPathOpsResult, points) == 8 &&
              offsetof(KavoPathOpsResult, verbs) == 16 &&
              offsetof(KavoPathOpsResult, verbCount) == 24 &&
              offsetof(KavoPathOpsResult, pointCount) == 28 &&
              offsetof(KavoPathOpsResult, fillRule) == 32 &&
              offsetof(KavoPathOpsResult, success) == 36);
static_assert(sizeof(KavoTextRun) == 32 && offsetof(KavoTextRun, size) == 8 &&
              offsetof(KavoTextRun, lineHeight) == 12 &&
              offsetof(KavoTextRun, letterSpacing) == 16 &&
              offsetof(KavoTextRun, unicharCount) == 20 && offsetof(KavoTextRun, script) == 24 &&
              offsetof(KavoTextRun, styleId) == 28 && offsetof(KavoTextRun, level) == 30);
static_assert(sizeof(KavoFontAxisCoord) == 8 && offsetof(KavoFontAxisCoord, value) == 4);
static_assert(sizeof(KavoFontFeature) == 8 && offsetof(KavoFontFeature, value) == 4);
static_assert(sizeof(KavoFontAxis) == 16 && offsetof(KavoFontAxis, min) == 4);
static_assert(sizeof(KavoGlyphRun) == 144 && offsetof(KavoGlyphRun, size) == 8 &&
              offsetof(KavoGlyphRun, glyphs) == 24 && offsetof(KavoGlyphRun, glyphCount) == 32 &&
              offsetof(KavoGlyphRun, textIndices) == 40 &&
              offsetof(KavoGlyphRun, advances) == 56 && offsetof(KavoGlyphRun, offsets) == 88 &&
              offsetof(KavoGlyphRun, styleId) == 120 && offsetof(KavoGlyphRun, level) == 122);
static_assert(sizeof(KavoParagraph) == 24 && offsetof(KavoParagraph, runCount) == 8 &&
              offsetof(KavoParagraph, direction) == 16);
static_assert(sizeof(KavoParagraphArray) == 16 && offsetof(KavoParagraphArray, count) == 8);
static_assert(sizeof(KavoGlyphLine) == 32 && offsetof(KavoGlyphLine, startIndex) == 4 &&
              offsetof(KavoGlyphLine, endRun) == 8 && offsetof(KavoGlyphLine, endIndex) == 12 &&
              offsetof(KavoGlyphLine, startX) == 16 && offsetof(KavoGlyphLine, top) == 20 &&
              offsetof(KavoGlyphLine, baseline) == 24 && offsetof(KavoGlyphLine, bottom) == 28);
static_assert(sizeof(KavoLineArray) == 16 && offsetof(KavoLineArray, count) == 8);
static_assert(sizeof(KavoLineArrays) == 16 && offsetof(KavoLineArrays, count) == 8);
static_assert(sizeof(KavoGlyphPath) == 32 && offsetof(KavoGlyphPath, points) == 8 &&
              offsetof(KavoGlyphPath, verbs) == 16 && offsetof(KavoGlyphPath, verbCount) == 24);
static_assert(sizeof(KavoYGLayout) == 16 && sizeof(KavoYGSize) == 8);
static_assert(sizeof(KavoBufferResponse) == 16 && offsetof(KavoBufferResponse, length) == 8);
#endif
