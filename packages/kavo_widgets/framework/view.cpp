#include "kavo_widgets/framework/view.hpp"

#include <algorithm>

#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/framework/view_context.hpp"

namespace kavo::ui {

View::View() {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

View::~View() {
    // Owners unmount before deleting; this covers a tree torn down by Qt alone.
    // Derived parts are gone here, so only the framework state is released.
    mounted_ = false;
}

FrameScheduler* View::scheduler() const {
    return context_ ? context_->scheduler : nullptr;
}

PointerRouter* View::router() const {
    return context_ ? context_->router : nullptr;
}

void View::markNeedsBuild() {
    if (needsBuild_ && mounted_) return;
    needsBuild_ = true;
    // A parent that is building rebuilds its reconfigured children itself.
    if (mounted_ && !building_ && !(parentView_ != nullptr && parentView_->building_)) {
        if (auto* s = scheduler()) s->markNeedsBuild(this);
    }
}

void View::markNeedsLayout() {
    if (auto* s = scheduler()) s->markNeedsLayout(this);
}

void View::markNeedsPaint() {
    if (auto* s = scheduler()) {
        s->markNeedsPaint(this);
    } else {
        update();
    }
}

std::vector<View*> View::childViews() const {
    std::vector<View*> out;
    for (QObject* o : children()) {
        if (auto* v = dynamic_cast<View*>(o); v && v->parentView_ == this) out.push_back(v);
    }
    return out;
}

void View::layoutChildren() {
    for (View* child : childViews()) child->setGeometry(rect());
}

QSize View::sizeHint() const {
    QSize out;
    for (View* child : childViews()) {
        const QSize hint = child->sizeHint();
        if (hint.isValid()) out = out.isValid() ? out.expandedTo(hint) : hint;
    }
    return out;
}

void View::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

bool View::hitTest(HitTestResult& result, QPointF local) {
    if (!rect().contains(local.toPoint())) return false;
    if (hitTestChildren(result, local) || hitTestSelf(local)) {
        result.add(this);
        return true;
    }
    return false;
}

bool View::hitTestChildren(HitTestResult& result, QPointF local) {
    const auto& kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (w == nullptr || w->isWindow()) continue;
        if (hitTestWidget(w, result, local - QPointF(w->pos()))) return true;
    }
    return false;
}

bool View::hitTestWithBehavior(HitTestBehavior behavior, HitTestResult& result, QPointF local) {
    if (!rect().contains(local.toPoint())) return false;
    const bool hit = hitTestChildren(result, local) || behavior == HitTestBehavior::opaque;
    if (hit || behavior == HitTestBehavior::translucent) result.add(this);
    return hit;
}

bool hitTestWidget(QWidget* widget, HitTestResult& result, QPointF local) {
    if (widget->isHidden() || widget->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
    if (auto* v = dynamic_cast<View*>(widget)) return v->hitTest(result, local);
    return widget->rect().contains(local.toPoint());
}

bool HitTestResult::contains(const View* view) const {
    return std::any_of(path_.begin(), path_.end(),
                       [&](const HitTestEntry& e) { return e.view == view; });
}

void View::mountAsRoot(ViewContext* context) {
    context_ = context;
    parentView_ = nullptr;
    depth_ = 0;
    mounted_ = true;
    needsBuild_ = true;
    initState();
    performRebuild();
}

void View::mountUnder(View* parent, ViewKey key) {
    context_ = parent->context_;
    parentView_ = parent;
    key_ = std::move(key);
    depth_ = parent->depth_ + 1;
    setParent(parent);
    mounted_ = true;
    needsBuild_ = true;
    initState();
    show();
}

void View::unmountTree() {
    if (!mounted_) return;
    for (View* child : childViews()) child->unmountTree();
    mounted_ = false;
    dispose();
}

void View::performRebuild() {
    if (!mounted_) return;
    needsBuild_ = false;
    building_ = true;
    Build b(*this);
    build(b);
    building_ = false;
    needsBuild_ = false;  // a setState inside build is already served
    b.finish();
}

Build::Build(View& view) : view_(view), old_(view.childViews()) {}

View* Build::takeReusable(const std::type_info& type, const ViewKey& key) {
    for (auto& candidate : old_) {
        if (candidate != nullptr && typeid(*candidate) == type && candidate->key_ == key) {
            View* found = std::exchange(candidate, nullptr);
            used_.push_back(found);
            return found;
        }
    }
    return nullptr;
}

void Build::adopt(std::unique_ptr<View> view, ViewKey key) {
    View* raw = view.get();
    raw->mountUnder(&view_, std::move(key));
    view.release();  // owned by its parent widget from here on
    used_.push_back(raw);
}

void Build::finish() {
    for (View* stale : old_) {
        if (stale == nullptr) continue;
        stale->unmountTree();
        delete stale;
    }
    old_.clear();
    // Later declarations paint above earlier ones.
    for (View* v : used_) v->raise();
    // Sized before they build, so that views whose content depends on their size
    // never build at a provisional one.
    view_.layoutChildren();
    for (View* v : used_) {
        if (v->needsBuild_) v->performRebuild();
    }
}

}  // namespace kavo::ui
