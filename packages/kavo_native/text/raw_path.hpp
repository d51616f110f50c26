// Glyph outlines as sequences of path commands, read in place from native
// memory or from application-side buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "kavo_native/ffi/raw_path_verb.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {

struct TextBindings;

class RawPathCommand {
public:
    RawPathCommand(RawPathVerb verb, const float* points, std::size_t available)
        : verb_(verb), points_(points), available_(available) {}
    RawPathVerb verb() const { return verb_; }
    // Point i from the command's first point; past the path's points is a range error.
    Vec2D point(std::size_t i) const;

private:
    RawPathVerb verb_;
    const float* points_;
    std::size_t available_;
};

// moveNext / current over verbs and their points. A byte that is not a verb
// throws "Unexpected nativeVerb: " and its value, after the commands before it.
class RawPathIterator {
public:
    RawPathIterator(const float* points, std::size_t pointCount, const uint8_t* verbs,
                    std::size_t verbCount)
        : points_(points), pointCount_(pointCount), verbs_(verbs), verbCount_(verbCount) {}
    bool moveNext();
    RawPathCommand current() const;

private:
    const float* points_;
    std::size_t pointCount_;
    const uint8_t* verbs_;
    std::size_t verbCount_;
    std::ptrdiff_t verbIndex_ = -1;
    std::ptrdiff_t pointIndex_ = -1;
    RawPathVerb verb_ = RawPathVerb::move;
};

class RawPath {
public:
    virtual ~RawPath() = default;
    virtual RawPathIterator iterator() const = 0;
    virtual void dispose() {}
};

// An outline made by the native library; disposing hands it back once.
class RawPathFFI : public RawPath {
public:
    RawPathFFI(TextBindings& bindings, const KavoGlyphPath& path);
    ~RawPathFFI() override;
    RawPathFFI(const RawPathFFI&) = delete;
    RawPathFFI& operator=(const RawPathFFI&) = delete;
    RawPathIterator iterator() const override;
    void dispose() override;

private:
    TextBindings* bindings_;
    KavoGlyphPath path_;
    std::size_t pointCount_ = 0;
};

// Points (x, y float pairs) and verb bytes held here.
class BufferRawPath : public RawPath {
public:
    BufferRawPath(std::vector<float> points, std::vector<uint8_t> verbs)
        : points_(std::move(points)), verbs_(std::move(verbs)) {}
    RawPathIterator iterator() const override;

private:
    std::vector<float> points_;
    std::vector<uint8_t> verbs_;
};

}  // namespace kavo::native
