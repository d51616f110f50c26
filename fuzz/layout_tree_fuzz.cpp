// Layout styles and tree changes as a stored file or a peer could drive them:
// the input is a list of operations on a few nodes (style settings with any
// values, inserts, removals, measure functions, grid tracks and lines), each
// followed now and then by a calculation and reads of every result. No
// operation may crash the engine, loop without end or leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kavo_native/kavo_native_abi.h"
#include "layout_engine.hpp"

namespace {

constexpr int kFuzzNodes = 6;

class FuzzLayoutReader {
public:
    FuzzLayoutReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t small() { return static_cast<int8_t>(byte()); }
    float number() {
        float v = 0;
        if (size_ - std::min(at_, size_) >= sizeof v) {
            std::memcpy(&v, data_ + at_, sizeof v);
            at_ += sizeof v;
        }
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

KavoYGSize fuzzLayoutMeasure(KavoLayoutNode*, float width, int32_t mode, float height, int32_t) {
    return {mode == 0 ? 40 : width, std::isnan(height) ? 10 : height};
}

void fuzzLayoutReadAll(KavoLayoutNode* node) {
    (void)yogaNodeGetLayout(node);
    (void)yogaNodeGetPadding(node);
    (void)yogaNodeHasError(node);
    (void)yogaNodeCheckAndResetUpdated(node);
    for (bool row : {false, true}) {
        const uint32_t n =
            row ? yogaNodeGetGridRowLineCount(node) : yogaNodeGetGridColumnLineCount(node);
        std::vector<float> lines(n);
        yogaNodeCopyGridLineOffsets(node, row, lines.data(), n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::native::layout::setLayoutNotes(false);
    FuzzLayoutReader in(data, size);
    KavoLayoutNode* nodes[kFuzzNodes];
    KavoLayoutStyle* styles[kFuzzNodes];
    for (int i = 0; i < kFuzzNodes; ++i) {
        nodes[i] = makeYogaNode();
        styles[i] = makeYogaStyle();
    }
    for (int step = 0; step < 400 && !in.done(); ++step) {
        const uint8_t op = in.byte();
        const int a = in.byte() % kFuzzNodes;
        KavoLayoutStyle* s = styles[a];
        switch (op % 16) {
            case 0: yogaNodeInsertChild(nodes[a], nodes[in.byte() % kFuzzNodes], in.small()); break;
            case 1: yogaNodeRemoveChild(nodes[a], nodes[in.byte() % kFuzzNodes]); break;
            case 2: yogaNodeClearChildren(nodes[a]); break;
            case 3: yogaNodeSetStyle(nodes[a], s); break;
            case 4:
                if (in.byte() % 2) yogaNodeSetMeasureFunc(nodes[a], &fuzzLayoutMeasure);
                else yogaNodeClearMeasureFunc(nodes[a]);
                break;
            case 5: {
                const int32_t which = in.small(), value = in.small();
                switch (which & 7) {
                    case 0: yogaStyleSetFlexDirection(s, value); break;
                    case 1: yogaStyleSetFlexWrap(s, value); break;
                    case 2: yogaStyleSetJustifyContent(s, value); break;
                    case 3: yogaStyleSetAlignItems(s, value); break;
                    case 4: yogaStyleSetAlignSelf(s, value); break;
                    case 5: yogaStyleSetJustifySelf(s, value); break;
                    case 6: yogaStyleSetPositionType(s, value); break;
                    default: yogaStyleSetDisplay(s, value); break;
                }
                break;
            }
            case 6: {
                const int32_t which = in.small(), index = in.small();
                const float value = in.number();
                const int32_t unit = in.small();
                switch (which & 7) {
                    case 0: yogaStyleSetDimension(s, index, value, unit); break;
                    case 1: yogaStyleSetMinDimension(s, index, value, unit); break;
                    case 2: yogaStyleSetMaxDimension(s, index, value, unit); break;
                    case 3: yogaStyleSetMargin(s, index, value, unit); break;
                    case 4: yogaStyleSetPadding(s, index, value, unit); break;
                    case 5: yogaStyleSetPosition(s, index, value, unit); break;
                    case 6: yogaStyleSetBorder(s, index, value, unit); break;
                    default: yogaStyleSetGap(s, index, value, unit); break;
                }
                break;
            }
            case 7: yogaStyleSetFlexGrow(s, in.number()); break;
            case 8: yogaStyleSetFlexBasis(s, in.number(), in.small()); break;
            case 9: yogaStyleSetAspectRatio(s, in.number()); break;
            case 10: yogaStyleSetGridTrackCount(s, in.small(), in.byte()); break;
            case 11: {
                const int32_t collection = in.small();
                const uint32_t index = in.byte();
                yogaStyleSetGridTrack(s, collection, index, in.small(), in.number());
                break;
            }
            case 12: {
                const int32_t collection = in.small();
                const uint32_t index = in.byte();
                const int32_t minType = in.small();
                const float minValue = in.number();
                const int32_t maxType = in.small();
                yogaStyleSetGridTrackMinMax(s, collection, index, minType, minValue, maxType,
                                            in.number());
                break;
            }
            case 13: {
                const int32_t position = in.small(), type = in.small();
                yogaStyleSetGridLine(s, position, type, in.small() * 300);
                break;
            }
            case 14: {
                const float rows[3] = {in.number(), in.number(), in.number()};
                yogaNodeSetGridVirtualContributions(nodes[a], rows, in.byte() % 4, rows, 2);
                yogaNodeMarkDirty(nodes[a]);
                break;
            }
            default: {
                const float width = in.number(), height = in.number();
                yogaNodeCalculateLayout(nodes[a], width, height, in.small());
                for (KavoLayoutNode* n : nodes) fuzzLayoutReadAll(n);
                break;
            }
        }
    }
    for (int i = 0; i < kFuzzNodes; ++i) {
        yogaNodeCalculateLayout(nodes[i], NAN, NAN, 1);
        fuzzLayoutReadAll(nodes[i]);
    }
    // Disposed in an order that leaves parents and children both ways.
    for (int i = 0; i < kFuzzNodes; i += 2) disposeYogaNode(nodes[i]);
    for (int i = 1; i < kFuzzNodes; i += 2) disposeYogaNode(nodes[i]);
    for (KavoLayoutStyle* s : styles) disposeYogaStyle(s);
    return 0;
}
