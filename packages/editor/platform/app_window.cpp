#include "editor/platform/app_window.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

namespace kavo::editor {

namespace {

// Fires once on the first expose of the watched window, then removes itself.
class FirstExposeFilter : public QObject {
public:
    FirstExposeFilter(QWidget& window, std::function<void()> onExpose)
        : QObject(&window), onExpose_(std::move(onExpose)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose || event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            auto run = std::move(onExpose_);
            deleteLater();
            if (run) run();
        }
        return false;
    }

private:
    std::function<void()> onExpose_;
};

}  // namespace

bool windowNeedsDefaultSize(QSize current) {
    return std::abs(current.width() - kDefaultWindowSize.width()) > kWindowSizeTolerance ||
           std::abs(current.height() - kDefaultWindowSize.height()) > kWindowSizeTolerance;
}

void applyWindowLimits(QWidget& window) {
    window.setMinimumSize(kMinimumWindowSize);
    if (!windowNeedsDefaultSize(window.size())) return;
    window.resize(kDefaultWindowSize);
    centreOnScreen(window);
}

void centreOnScreen(QWidget& window) {
    QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect area = screen->availableGeometry();
    QSize outer = window.size() + (window.frameGeometry().size() - window.geometry().size());
    window.move(area.x() + (area.width() - outer.width()) / 2,
                area.y() + (area.height() - outer.height()) / 2);
}

void whenWindowReady(QWidget& window, std::function<void(std::function<void()>)> requestFrame,
                     std::function<void()> onReady) {
    QPointer<QWidget> guard(&window);
    auto* filter = new FirstExposeFilter(
        window, [guard, requestFrame = std::move(requestFrame), onReady = std::move(onReady)] {
            requestFrame([guard, onReady] {
                if (guard) onReady();
            });
        });
    window.installEventFilter(filter);
}

}  // namespace kavo::editor
