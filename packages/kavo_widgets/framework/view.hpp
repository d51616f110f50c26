#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace kavo::ui {

class Build;
class FrameScheduler;
class PointerRouter;
struct PointerEvent;
struct ViewContext;
class HitTestResult;

// Identity of a child among its siblings of the same type.
using ViewKey = std::variant<std::monostate, std::int64_t, std::string>;

// Declares the children of the view being built. A setting of this type is a
// view description: empty means "no view".
using ViewBuilder = std::function<void(Build&)>;

// How a view takes part in hit testing (pointer listeners, mouse regions).
enum class HitTestBehavior {
    deferToChild,  // hit only when a child is hit
    opaque,        // hit within its bounds; blocks what lies behind
    translucent,   // hit within its bounds; what lies behind may be hit too
};

// Base of every view: a QWidget that holds both the view's settings and its
// state. Lifecycle: initState when mounted, build when dirty (coalesced to the
// next frame, parents first), didUpdate when the parent rebuilt it with new
// settings, dispose when removed (children first). Ownership: a mounted view
// is owned by its parent widget; the root is owned by its ViewHost.
class View : public QWidget {
public:
    View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    ~View() override;

    bool mounted() const { return mounted_; }
    View* parentView() const { return parentView_; }
    const ViewKey& key() const { return key_; }
    int depth() const { return depth_; }
    ViewContext* context() const { return context_; }
    FrameScheduler* scheduler() const;
    PointerRouter* router() const;

    // Schedules a rebuild in the next frame.
    void markNeedsBuild();
    // Runs `update` and schedules a rebuild.
    template <class F>
    void setState(F&& update) {
        std::forward<F>(update)();
        markNeedsBuild();
    }
    void markNeedsLayout();
    void markNeedsPaint();
    bool needsBuild() const { return needsBuild_; }

    // Adds the views hit at `local` (this view's coordinates), innermost first;
    // returns whether this view was hit.
    virtual bool hitTest(HitTestResult& result, QPointF local);
    // Raw pointer events routed to this view because it was on the hit path.
    virtual void handlePointerEvent(const PointerEvent& event) { (void)event; }

    // Called when a scope this view depends on changed; rebuilds by default.
    virtual void didChangeDependencies() { markNeedsBuild(); }

    std::vector<View*> childViews() const;

    // Lays the children out: each child view fills this view unless overridden.
    virtual void layoutChildren();
    // The largest preferred size of the child views, for views that pass their child through.
    QSize sizeHint() const override;

protected:
    virtual void initState() {}
    virtual void build(Build& b) { (void)b; }
    virtual void dispose() {}
    virtual bool hitTestSelf(QPointF local) const {
        (void)local;
        return false;
    }
    bool hitTestChildren(HitTestResult& result, QPointF local);
    // Hit test of pointer listeners and mouse regions.
    bool hitTestWithBehavior(HitTestBehavior behavior, HitTestResult& result, QPointF local);

    void resizeEvent(QResizeEvent* event) override;

    // Rebuilds at once, for views whose children depend on their own size
    // (called from resizeEvent, like a layout-time builder).
    void rebuildForLayout() { performRebuild(); }

    // For ViewHost: mounts this view as the root of a tree.
    void mountAsRoot(ViewContext* context);
    // Disposes the subtree (children first); the widgets stay alive.
    void unmountTree();

private:
    friend class Build;
    friend class FrameScheduler;

    void mountUnder(View* parent, ViewKey key);
    void performRebuild();

    ViewContext* context_ = nullptr;
    View* parentView_ = nullptr;
    ViewKey key_;
    int depth_ = 0;
    bool mounted_ = false;
    bool needsBuild_ = true;
    bool building_ = false;
};

// A view configured by its parent with a settings value. The parent's build
// hands it new settings each time; didUpdate sees the previous ones.
template <class S>
class ConfiguredView : public View {
public:
    using Settings = S;
    const S& settings() const { return settings_; }

protected:
    virtual void didUpdate(const S& old) { (void)old; }

private:
    friend class Build;
    void configureInitial(S settings) { settings_ = std::move(settings); }
    void configure(S settings) {
        S old = std::exchange(settings_, std::move(settings));
        didUpdate(old);
        markNeedsBuild();
    }
    S settings_{};
};

// The context handed to build(): declares child views of the view being built.
// A child is reused when an unused existing child has the same type and key
// (in declaration order); the others are disposed when the build ends.
class Build {
public:
    View& view() const { return view_; }

    template <class T>
    T& add(typename T::Settings settings, ViewKey key = {}) {
        if (View* existing = takeReusable(typeid(T), key)) {
            auto& view = static_cast<T&>(*existing);
            view.configure(std::move(settings));
            return view;
        }
        auto fresh = std::make_unique<T>();
        fresh->configureInitial(std::move(settings));
        T& ref = *fresh;
        adopt(std::move(fresh), std::move(key));
        return ref;
    }

    template <class T>
    T& addPlain(ViewKey key = {}) {
        if (View* existing = takeReusable(typeid(T), key)) {
            existing->markNeedsBuild();
            return static_cast<T&>(*existing);
        }
        auto fresh = std::make_unique<T>();
        T& ref = *fresh;
        adopt(std::move(fresh), std::move(key));
        return ref;
    }

    // Declares whatever the builder declares; nothing for an empty builder.
    void add(const ViewBuilder& builder) {
        if (builder) builder(*this);
    }

private:
    friend class View;
    explicit Build(View& view);
    View* takeReusable(const std::type_info& type, const ViewKey& key);
    void adopt(std::unique_ptr<View> view, ViewKey key);
    void finish();

    View& view_;
    std::vector<View*> old_;
    std::vector<View*> used_;
};

// Entry of a hit path.
struct HitTestEntry {
    QPointer<View> view;
};

class HitTestResult {
public:
    void add(View* view) { path_.push_back({QPointer<View>(view)}); }
    const std::vector<HitTestEntry>& path() const { return path_; }
    bool contains(const View* view) const;

private:
    std::vector<HitTestEntry> path_;
};

// Hit test of any widget inside a view tree; plain Qt widgets are opaque.
bool hitTestWidget(QWidget* widget, HitTestResult& result, QPointF local);

}  // namespace kavo::ui
