#pragma once

#include <memory>

#include "kavo_widgets/framework/view.hpp"
#include "kavo_widgets/framework/view_context.hpp"

namespace kavo::ui {

class Clock;

// Root of a view tree: owns the clock, the frame scheduler and the pointer
// router that the tree's views share, and shows the view described by `root`.
// Destroying the host disposes the whole tree, children first.
class ViewHost : public View {
public:
    // The tree is built at `size`, so give the size the host will have.
    explicit ViewHost(ViewBuilder root, std::shared_ptr<Clock> clock = nullptr,
                      QSize size = QSize(1366, 768));
    ~ViewHost() override;

    Clock& clock() const { return *clock_; }
    FrameScheduler& frameScheduler() const { return *scheduler_; }
    PointerRouter& pointerRouter() const { return *router_; }

    // Replaces the root description; rebuilt in the next frame.
    void setRoot(ViewBuilder root);

protected:
    void build(Build& b) override;

private:
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<FrameScheduler> scheduler_;
    std::unique_ptr<PointerRouter> router_;
    ViewContext context_;
    ViewBuilder root_;
    int hoverCallback_ = 0;
    std::function<void()> pendingFrameEndFlush_;
};

}  // namespace kavo::ui
