#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

#include "kavo_widgets/framework/pointer_event.hpp"
#include "kavo_widgets/framework/view.hpp"
#include "kavo_widgets/testing/fake_clock.hpp"

namespace kavo::ui {
class ViewHost;
class FrameScheduler;
}  // namespace kavo::ui

namespace kavo::ui::testing {

// Mounts a view tree offscreen on a fake clock, pumps frames and sends pointer
// events with controlled time stamps. A QApplication exists for every test of
// a program that links this harness.
class ViewTester {
public:
    explicit ViewTester(QSize size = QSize(800, 600));
    ~ViewTester();

    // Size of the host window (now, or when it is made).
    void resize(QSize size);
    // Mounts (or replaces) the root and runs the first frame.
    void mount(ViewBuilder root);
    ViewHost& host() const { return *host_; }
    FakeClock& clock() const { return *clock_; }
    FrameScheduler& scheduler() const;

    // Moves the clock by `by` (firing due timers), then runs a frame if one is scheduled.
    void pump(Duration by = Duration(0));
    // Runs `count` frames `interval` apart.
    void pumpFrames(int count, Duration interval = Duration(16667));

    void down(QPointF position, int buttons = kPrimaryButton, Qt::KeyboardModifiers modifiers = {});
    void move(QPointF position, int buttons = kPrimaryButton);
    void up(QPointF position);
    void hover(QPointF position);
    void scroll(QPointF position, QPointF scrollDelta);
    void panZoomStart(QPointF position);
    void panZoomUpdate(QPointF position, QPointF panDelta);
    void panZoomEnd(QPointF position);
    void leave();
    // Press and release at one point.
    void tap(QPointF position, int buttons = kPrimaryButton);
    void send(PointerEvent event);
    // A key press and release, to the focused widget (the host when none is focused).
    void keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    void typeText(const QString& text);

    template <class T>
    std::vector<T*> findAll() const {
        std::vector<T*> out;
        collect(rootView(), [&](View* v) {
            if (auto* t = dynamic_cast<T*>(v)) out.push_back(t);
        });
        return out;
    }
    template <class T>
    T* find() const {
        auto all = findAll<T>();
        return all.empty() ? nullptr : all.front();
    }

    QImage render() const;

private:
    View& rootView() const;
    static void collect(View& view, const std::function<void(View*)>& visit);

    QSize size_;
    std::shared_ptr<FakeClock> clock_;
    // The host sits in a plain window so that resizing it takes effect at once.
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<ViewHost> host_;
    int lastButtons_ = 0;
};

}  // namespace kavo::ui::testing
