// The native layout engine's nodes and styles, as wrappers that own them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/layout/layout_types.hpp"

struct KavoYGSize;
struct KavoYGLayout;
struct KavoLayoutNode;

namespace kavo::native {

class LayoutNode;
class LayoutStyleFFI;

// Asked by the engine for a leaf's size during a calculation; nothing means 0 by 0.
using LayoutMeasureFunction = std::function<std::optional<LayoutSize>(
    LayoutNode& node, double width, LayoutMeasureMode widthMode, double height,
    LayoutMeasureMode heightMode)>;

// The layout symbols of the library, each looked up once on first use.
class LayoutBindings {
public:
    explicit LayoutBindings(SymbolSource& source);
    static LayoutBindings& instance();

    using Node = void*;
    using Style = void*;
    using MeasureCallback = KavoYGSize (*)(KavoLayoutNode*, float, int32_t, float, int32_t);

    NativeFunction<Node()> makeNode;
    NativeFunction<Style()> makeStyle;
    NativeFunction<void(Node)> disposeNode;
    NativeFunction<void(Style)> disposeStyle;
    NativeFunction<void(Node, Node, int32_t)> insertChild;
    NativeFunction<void(Node, Node)> removeChild;
    NativeFunction<void(Node)> clearChildren;
    NativeFunction<void(Node)> markDirty;
    NativeFunction<void(Node, float, float, int32_t)> calculateLayout;
    NativeFunction<KavoYGLayout(Node)> getLayout;
    NativeFunction<KavoYGLayout(Node)> getPadding;
    NativeFunction<bool(Node)> checkAndResetUpdated;
    NativeFunction<bool(Node)> hasError;
    NativeFunction<void(Node, Style)> setStyle;
    NativeFunction<void(Node, MeasureCallback)> setMeasureFunc;
    NativeFunction<void(Node)> clearMeasureFunc;
    NativeFunction<float(Node, bool)> getGridGap;
    NativeFunction<uint32_t(Node)> gridRowLineCount;
    NativeFunction<uint32_t(Node)> gridColumnLineCount;
    NativeFunction<uint32_t(Node, bool, float*, uint32_t)> copyGridLineOffsets;
    NativeFunction<bool(Node, const float*, uint32_t, const float*, uint32_t)>
        setGridVirtualContributions;

    NativeFunction<void(Style, int32_t)> flexDirection, flexWrap, direction, justifyContent,
        justifyItems, justifySelf, alignItems, alignContent, alignSelf, positionType, display;
    NativeFunction<void(Style, float)> flexGrow, flexShrink, aspectRatio;
    NativeFunction<void(Style, float, int32_t)> flexBasis;
    NativeFunction<void(Style, int32_t, float, int32_t)> dimension, minDimension, maxDimension,
        position, margin, padding, border, gap;
    NativeFunction<void(Style, int32_t, int32_t, int32_t)> gridLine;
    NativeFunction<void(Style, int32_t, uint32_t)> gridTrackCount;
    NativeFunction<void(Style, int32_t, uint32_t, int32_t, float)> gridTrack;
    NativeFunction<void(Style, int32_t, uint32_t, int32_t, float, int32_t, float)> gridTrackMinMax;
};

// The node interface layout code programs against.
class LayoutNode {
public:
    virtual ~LayoutNode() = default;
    virtual void insertChild(LayoutNode& child, int index) = 0;
    virtual void removeChild(LayoutNode& child) = 0;
    virtual void clearChildren() = 0;
    virtual void markDirty() = 0;
    virtual void calculateLayout(double width, double height, LayoutDirection direction) = 0;
    virtual void setStyle(const LayoutStyleFFI& style) = 0;
    virtual void setMeasureFunction(LayoutMeasureFunction fn) = 0;
    virtual const LayoutMeasureFunction& measureFunction() const = 0;
    virtual Layout layout() const = 0;
    virtual LayoutPadding layoutPadding() const = 0;
    virtual bool checkAndResetUpdated() = 0;
    virtual bool hasError() const = 0;
    virtual double gridRowGap() const = 0;
    virtual double gridColumnGap() const = 0;
    virtual const std::vector<float>& gridRowLineOffsets() = 0;
    virtual const std::vector<float>& gridColumnLineOffsets() = 0;
    virtual bool setGridVirtualContributions(const std::vector<float>& rows,
                                             const std::vector<float>& columns) = 0;
    virtual void dispose() = 0;
};

// Owns its native node: released by dispose or, failing that, the destructor.
// A parent does not own its children; each is released through its own wrapper.
class LayoutNodeFFI final : public LayoutNode,
                            public std::enable_shared_from_this<LayoutNodeFFI> {
public:
    LayoutNodeFFI(LayoutBindings& bindings, void* node);
    ~LayoutNodeFFI() override;
    LayoutNodeFFI(const LayoutNodeFFI&) = delete;
    LayoutNodeFFI& operator=(const LayoutNodeFFI&) = delete;

    void* nativeNode() const { return node_; }

    void insertChild(LayoutNode& child, int index) override;
    void removeChild(LayoutNode& child) override;
    void clearChildren() override;
    void markDirty() override;
    void calculateLayout(double width, double height, LayoutDirection direction) override;
    void setStyle(const LayoutStyleFFI& style) override;
    void setMeasureFunction(LayoutMeasureFunction fn) override;
    const LayoutMeasureFunction& measureFunction() const override { return measure_; }
    Layout layout() const override;
    LayoutPadding layoutPadding() const override;
    bool checkAndResetUpdated() override;
    bool hasError() const override;
    double gridRowGap() const override;
    double gridColumnGap() const override;
    const std::vector<float>& gridRowLineOffsets() override;
    const std::vector<float>& gridColumnLineOffsets() override;
    bool setGridVirtualContributions(const std::vector<float>& rows,
                                     const std::vector<float>& columns) override;
    void dispose() override;

    // The process-wide measure callback the engine calls; answers through one
    // shared record.
    static KavoYGSize proxyMeasure(KavoLayoutNode* node, float width, int32_t widthMode, float height,
                                   int32_t heightMode);
    // Answers 0 for every node; no native function receives it yet.
    static float proxyBaseline(void* node, float width, float height);

private:
    void* checkedNode() const;
    const std::vector<float>& readGridLineOffsets(bool row);

    LayoutBindings* bindings_;
    void* node_;
    LayoutMeasureFunction measure_;
    std::vector<float> rowLines_, columnLines_;
};

std::shared_ptr<LayoutNodeFFI> makeLayoutNode(LayoutBindings& bindings = LayoutBindings::instance());
// Adopts a node the library made; the wrapper owns it from then on.
std::shared_ptr<LayoutNodeFFI> makeLayoutNodeExternal(
    void* node, LayoutBindings& bindings = LayoutBindings::instance());

// Owns its native style, released by the destructor.
class LayoutStyleFFI {
public:
    LayoutStyleFFI(LayoutBindings& bindings, void* style);
    ~LayoutStyleFFI();
    LayoutStyleFFI(const LayoutStyleFFI&) = delete;
    LayoutStyleFFI& operator=(const LayoutStyleFFI&) = delete;

    void* nativeStyle() const { return style_; }

    void flexDirection(LayoutFlexDirection v);
    void flexWrap(LayoutWrap v);
    void direction(LayoutDirection v);
    void justifyContent(LayoutJustify v);
    void justifyItems(LayoutJustify v);
    void justifySelf(LayoutJustify v);
    void alignItems(LayoutAlign v);
    void alignContent(LayoutAlign v);
    void alignSelf(LayoutAlign v);
    void positionType(LayoutPosition v);
    void display(LayoutDisplay v);
    void flexGrow(double v);
    void flexShrink(double v);
    void flexBasis(LayoutValue v);
    void aspectRatio(std::optional<double> v);
    void setDimension(LayoutDimension d, LayoutValue v);
    void setMinDimension(LayoutDimension d, LayoutValue v);
    void setMaxDimension(LayoutDimension d, LayoutValue v);
    void setPosition(LayoutEdge e, LayoutValue v);
    void setMargin(LayoutEdge e, LayoutValue v);
    void setPadding(LayoutEdge e, LayoutValue v);
    void setBorder(LayoutEdge e, LayoutValue v);
    void setGap(LayoutGutter g, LayoutValue v);
    void setGridLine(LayoutGridLinePosition p, LayoutGridLine line);
    void setGridTracks(LayoutGridCollection c, const std::vector<LayoutGridTrack>& tracks);

private:
    LayoutBindings* bindings_;
    void* style_;
};

std::unique_ptr<LayoutStyleFFI> makeLayoutStyle(LayoutBindings& bindings = LayoutBindings::instance());

}  // namespace kavo::native
