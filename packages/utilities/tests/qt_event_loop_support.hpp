#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

namespace kavo::test_support {

// One QCoreApplication for the whole test program, made on first use.
inline void ensureCoreApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "kavo_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Runs the event loop until done() holds or the safety limit passes; answers done().
// The limit only stops a broken test from hanging: nothing waits for it to expire.
inline bool processEventsUntil(const std::function<bool()>& done, int limitMs = 5000) {
    ensureCoreApplication();
    QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

}  // namespace kavo::test_support
