#include "kavo_widgets/controls/cursor_view.hpp"

#include "kavo_widgets/controls/listenable_builders.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/scope.hpp"
#include "utilities/async/frame_debounce.hpp"

namespace kavo::ui {

namespace {

struct ActualCursorSettings {
    QPointF position{};
};

// Draws the top request's view at the pointer, when the top request has one.
class ActualCursor : public ConfiguredView<ActualCursorSettings> {
protected:
    void build(Build& b) override {
        Cursor* cursor = CustomCursor::of(*this);
        if (cursor == nullptr || cursor->instances().empty()) return;
        const auto& top = *cursor->instances().back();
        if (top.cursorKey() || !top.builder()) return;
        b.add<Positioned>({.offset = settings().position, .child = top.builder()});
    }
};

}  // namespace

CursorView::CursorView() : cursor_(std::make_unique<Cursor>()), pointer_(QPointF(0, 0)) {}

CursorView::~CursorView() {
    // The shared frame set keeps its own reference to the callback.
    if (rebuild_) utilities::cancelFrameDebounce(rebuild_);
}

void CursorView::initState() {
    rebuild_ = std::make_shared<const std::function<void()>>([this] {
        if (mounted()) markNeedsBuild();
    });
    cursorSubscription_ = cursor_->listen([this] { utilities::frameDebounce(rebuild_); });
}

void CursorView::dispose() {
    cursorSubscription_.cancel();
    utilities::cancelFrameDebounce(rebuild_);
}

void CursorView::trackPointer(const PointerEvent& event) {
    pointer_.setValue(event.position);
}

void CursorView::build(Build& b) {
    auto content = [this](Build& b) {
        PropagatingListenerSettings p;
        p.behavior = HitTestBehavior::deferToChild;
        p.enabled = true;
        p.moveThreshold = 0;
        p.suppressUpAfterDrag = false;
        p.onPointerDown = [this](PropagatingEvent& e) {
            if (mounted() && settings().onPointerDown) settings().onPointerDown(e);
        };
        p.onPointerUp = [this](PropagatingEvent& e) {
            if (mounted() && settings().onPointerUp) settings().onPointerUp(e);
        };
        p.onPointerMove = [this](PropagatingEvent& e) {
            if (!mounted()) return;
            trackPointer(e.pointerEvent);
            if (settings().onPointerMove) settings().onPointerMove(e);
        };
        p.child = [this](Build& b) {
            b.add(settings().child);
            b.add<ValueListenableBuilder<QPointF>>(
                {.valueListenable = &pointer_,
                 .builder = [](Build& b, const QPointF& position,
                               const ViewBuilder&) { b.add<ActualCursor>({.position = position}); },
                 .child = {}});
        };
        b.add<PropagatingListenerRoot>({.child = [p](Build& b) { b.add<PropagatingListener>(p); }});
    };
    MouseRegionSettings region;
    region.opaque = false;
    region.child = content;
    region.onHover = [this](const PointerEvent& e) {
        if (!mounted()) return;
        trackPointer(e);
        PropagatingEvent wrapped(e);
        if (settings().onPointerMove) settings().onPointerMove(wrapped);
    };
    b.add<Scope<detail::CustomCursorValue>>(
        {.value = {cursor_.get()}, .child = [region](Build& b) { b.add<MouseRegion>(region); }});
}

}  // namespace kavo::ui
