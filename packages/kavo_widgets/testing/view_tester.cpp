#include "kavo_widgets/testing/view_tester.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QTest>
#include <QWidget>

#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/framework/pointer_router.hpp"
#include "kavo_widgets/framework/view_host.hpp"

namespace kavo::ui::testing {
namespace {

// Views draw text in Inter (Debian's fonts-inter); make sure Qt finds it even
// where fontconfig does not list it, so renderings are the same everywhere.
void pinInterfaceFont() {
    if (QFontDatabase::families().contains(QStringLiteral("Inter"))) return;
    const QDir dir(QStringLiteral("/usr/share/fonts/opentype/inter"));
    for (const QString& file : dir.entryList({QStringLiteral("Inter-*.otf")}, QDir::Files)) {
        QFontDatabase::addApplicationFont(dir.filePath(file));
    }
}

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QApplication::instance() == nullptr)
            app_ = std::make_unique<QApplication>(argc_, argv_);
        pinInterfaceFont();
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "view_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

ViewTester::ViewTester(QSize size) : size_(size), clock_(std::make_shared<FakeClock>()) {}

ViewTester::~ViewTester() {
    host_.reset();
    window_.reset();
}

FrameScheduler& ViewTester::scheduler() const {
    return host_->frameScheduler();
}

void ViewTester::resize(QSize size) {
    size_ = size;
    if (window_) window_->resize(size);
    if (host_) host_->resize(size);
}

void ViewTester::mount(ViewBuilder root) {
    if (host_) {
        host_->setRoot(std::move(root));
        pump();
        return;
    }
    window_ = std::make_unique<QWidget>();
    window_->resize(size_);
    host_ = std::make_unique<ViewHost>(std::move(root), clock_, size_);
    host_->frameScheduler().setAutomaticFrames(false);
    host_->setParent(window_.get());
    host_->setGeometry(QRect(QPoint(0, 0), size_));
    window_->show();
    // Keyboard focus needs an active window, offscreen too.
    QApplication::setActiveWindow(window_.get());
    pump();
}

void ViewTester::pump(Duration by) {
    clock_->advance(by);
    if (host_ && host_->frameScheduler().hasScheduledFrame()) host_->frameScheduler().handleFrame();
}

void ViewTester::pumpFrames(int count, Duration interval) {
    for (int i = 0; i < count; ++i) {
        clock_->advance(interval);
        host_->frameScheduler().handleFrame();
    }
}

void ViewTester::send(PointerEvent event) {
    if (event.timeStamp == Duration(0)) event.timeStamp = clock_->now();
    host_->pointerRouter().dispatch(event);
}

namespace {
PointerEvent eventOf(PointerEventKind kind, QPointF position, int buttons = 0) {
    PointerEvent e;
    e.kind = kind;
    e.position = position;
    e.buttons = buttons;
    return e;
}
}  // namespace

void ViewTester::down(QPointF position, int buttons, Qt::KeyboardModifiers modifiers) {
    lastButtons_ = buttons;
    auto e = eventOf(PointerEventKind::down, position, buttons);
    e.modifiers = modifiers;
    send(e);
}

void ViewTester::move(QPointF position, int buttons) {
    send(eventOf(PointerEventKind::move, position, buttons));
}

void ViewTester::up(QPointF position) {
    send(eventOf(PointerEventKind::up, position));
}

void ViewTester::hover(QPointF position) {
    send(eventOf(PointerEventKind::hover, position));
}

void ViewTester::scroll(QPointF position, QPointF scrollDelta) {
    auto e = eventOf(PointerEventKind::signal, position);
    e.scrollDelta = scrollDelta;
    send(e);
}

void ViewTester::panZoomStart(QPointF position) {
    send(eventOf(PointerEventKind::panZoomStart, position));
}

void ViewTester::panZoomUpdate(QPointF position, QPointF panDelta) {
    auto e = eventOf(PointerEventKind::panZoomUpdate, position);
    e.panDelta = panDelta;
    send(e);
}

void ViewTester::panZoomEnd(QPointF position) {
    send(eventOf(PointerEventKind::panZoomEnd, position));
}

namespace {
QWidget* keyTarget(QWidget& fallback) {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? focused : &fallback;
}
}  // namespace

void ViewTester::keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(keyTarget(*host_), key, modifiers);
}

void ViewTester::typeText(const QString& text) {
    QTest::keyClicks(keyTarget(*host_), text);
}

void ViewTester::leave() {
    host_->pointerRouter().pointerLeft(clock_->now());
}

void ViewTester::tap(QPointF position, int buttons) {
    down(position, buttons);
    up(position);
}

View& ViewTester::rootView() const {
    return *host_;
}

QImage ViewTester::render() const {
    return host_->grab().toImage();
}

void ViewTester::collect(View& view, const std::function<void(View*)>& visit) {
    visit(&view);
    for (View* child : view.childViews()) collect(*child, visit);
}

}  // namespace kavo::ui::testing
