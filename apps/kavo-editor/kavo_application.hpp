#pragma once

#include <QApplication>

namespace kavo::editor {

// The application object: an error thrown by any event handler ends in the error policy
// instead of leaving the event loop. Errors of widgets (build, layout, paint) take the
// framework-error path.
class KavoApplication : public QApplication {
public:
    KavoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kavo::editor
