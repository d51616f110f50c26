// One recording function per native symbol of the layout bindings.
#include "fake_symbol_source.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "kavo_native/layout/layout_bindings.hpp"

namespace kavo::native::testing {

void FakeSymbolSource::addLayoutSymbols() {
    using N = NativeHandle;
    using Measure = LayoutBindings::MeasureCallback;
    add<"makeYogaNode", N()>();
    add<"makeYogaStyle", N()>();
    add<"disposeYogaNode", void(N)>();
    add<"disposeYogaStyle", void(N)>();
    add<"yogaNodeInsertChild", void(N, N, int32_t)>();
    add<"yogaNodeRemoveChild", void(N, N)>();
    add<"yogaNodeClearChildren", void(N)>();
    add<"yogaNodeMarkDirty", void(N)>();
    add<"yogaNodeCalculateLayout", void(N, float, float, int32_t)>();
    add<"yogaNodeGetLayout", KavoYGLayout(N)>();
    add<"yogaNodeGetPadding", KavoYGLayout(N)>();
    add<"yogaNodeCheckAndResetUpdated", bool(N)>();
    add<"yogaNodeHasError", bool(N)>();
    add<"yogaNodeSetStyle", void(N, N)>();
    add<"yogaNodeSetMeasureFunc", void(N, Measure)>();
    add<"yogaNodeClearMeasureFunc", void(N)>();
    add<"yogaNodeGetGridGap", float(N, bool)>();
    add<"yogaNodeGetGridRowLineCount", uint32_t(N)>();
    add<"yogaNodeGetGridColumnLineCount", uint32_t(N)>();
    add<"yogaNodeCopyGridLineOffsets", uint32_t(N, bool, float*, uint32_t)>();
    add<"yogaNodeSetGridVirtualContributions",
        bool(N, const float*, uint32_t, const float*, uint32_t)>();
    add<"yogaStyleSetFlexDirection", void(N, int32_t)>();
    add<"yogaStyleSetFlexWrap", void(N, int32_t)>();
    add<"yogaStyleSetDirection", void(N, int32_t)>();
    add<"yogaStyleSetJustifyContent", void(N, int32_t)>();
    add<"yogaStyleSetJustifyItems", void(N, int32_t)>();
    add<"yogaStyleSetJustifySelf", void(N, int32_t)>();
    add<"yogaStyleSetAlignItems", void(N, int32_t)>();
    add<"yogaStyleSetAlignContent", void(N, int32_t)>();
    add<"yogaStyleSetAlignSelf", void(N, int32_t)>();
    add<"yogaStyleSetPositionType", void(N, int32_t)>();
    add<"yogaStyleSetDisplay", void(N, int32_t)>();
    add<"yogaStyleSetFlexGrow", void(N, float)>();
    add<"yogaStyleSetFlexShrink", void(N, float)>();
    add<"yogaStyleSetAspectRatio", void(N, float)>();
    add<"yogaStyleSetFlexBasis", void(N, float, int32_t)>();
    add<"yogaStyleSetDimension", void(N, int32_t, float, int32_t)>();
    add<"yogaStyleSetMinDimension", void(N, int32_t, float, int32_t)>();
    add<"yogaStyleSetMaxDimension", void(N, int32_t, float, int32_t)>();
    add<"yogaStyleSetPosition", void(N, int32_t, float, int32_t)>();
    add<"yogaStyleSetMargin", void(N, int32_t, float, int32_t)>();
    add<"yogaStyleSetPadding", void(N, int32_t, float, int32_t)>();
    add<"yogaStyleSetBorder", void(N, int32_t, float, int32_t)>();
    add<"yogaStyleSetGap", void(N, int32_t, float, int32_t)>();
    add<"yogaStyleSetGridLine", void(N, int32_t, int32_t, int32_t)>();
    add<"yogaStyleSetGridTrackCount", void(N, int32_t, uint32_t)>();
    add<"yogaStyleSetGridTrack", void(N, int32_t, uint32_t, int32_t, float)>();
    add<"yogaStyleSetGridTrackMinMax",
        void(N, int32_t, uint32_t, int32_t, float, int32_t, float)>();
}

}  // namespace kavo::native::testing
