#include "kavo_application.hpp"

#include <QWidget>

#include "editor/kavo/error_policy.hpp"

namespace kavo::editor {

KavoApplication::KavoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KavoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (receiver != nullptr && receiver->isWidgetType()) {
            handleFrameworkError(std::current_exception());
        } else {
            handleUncaughtError(std::current_exception());
        }
    }
    return false;
}

}  // namespace kavo::editor
