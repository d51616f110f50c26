// The editor program under a real X server: start-up through the entry calls, its own
// local server, automatic sign-in, and the window as a person sees it.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QTimer>
#include <csignal>
#include <cstdio>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include "editor/kavo/app_state.hpp"
#include "editor/kavo/kavo.hpp"
#include "shortcuts/shortcut_key.hpp"
#include "editor/widgets/screens.hpp"
#include "embedded_server.hpp"
#include "kavo_api/api/api_exception.hpp"
#include "kavo_api/api/user_manager.hpp"
#include "kavo_application.hpp"
#include "kavo_core/shapes/paint/stroke_effect.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "startup.hpp"

namespace kavo::editor {
namespace {

// An Xvfb of our own on a display number it picks itself.
class VirtualDisplay {
public:
    bool start(QSize screen) {
        QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty()) {
            reason_ = "Xvfb is not installed";
            return false;
        }
        // Goes with the test process, even when that one dies.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start(program, {"-displayfd", "1", "-screen", "0",
                                 QString("%1x%2x24").arg(screen.width()).arg(screen.height()),
                                 "-nolisten", "tcp"});
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine() && waited.elapsed() < 20000) {
            if (process_.state() == QProcess::NotRunning) break;
            process_.waitForReadyRead(100);
        }
        QByteArray number = process_.readLine().trimmed();
        if (number.isEmpty()) {
            reason_ = "Xvfb did not start: " + process_.readAllStandardError().toStdString();
            return false;
        }
        display_ = ":" + number;
        return true;
    }
    ~VirtualDisplay() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }
    const QByteArray& display() const { return display_; }
    const std::string& reason() const { return reason_; }

private:
    QProcess process_;
    QByteArray display_;
    std::string reason_;
};

bool waitFor(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

QRgb probe(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xFF000000u;
}

// The X keyboard library reads atom names with strndup over buffers that are not
// terminated, which AddressSanitizer's strict string check reports although strndup stops at
// the given length. Under that check the test runs again in a child without it.
enum class Rerun { no, ran, skipped };

Rerun rerunWithoutStrictStringChecks() {
    QByteArray options = qgetenv("ASAN_OPTIONS");
    if (!options.contains("strict_string_checks=1")) return Rerun::no;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", QString::fromUtf8(options).replace("strict_string_checks=1",
                                                                           "strict_string_checks=0"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start("/proc/self/exe", {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    EXPECT_TRUE(child.waitForFinished(180000));
    QByteArray output = child.readAll();
    std::fputs(output.constData(), stdout);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    return output.contains("[  SKIPPED ]") ? Rerun::skipped : Rerun::ran;
}

TEST(EditorWindowTest, StartsItsServerSignsInAndShowsTheHomeViewInASizedCentredWindow) {
    switch (rerunWithoutStrictStringChecks()) {
        case Rerun::ran:
            return;
        case Rerun::skipped:
            GTEST_SKIP() << "no X server for the window test (see the child's output)";
        case Rerun::no:
            break;
    }
    const QSize screen(1600, 1000);
    VirtualDisplay display;
    if (!display.start(screen)) GTEST_SKIP() << "no X server for the window test: " << display.reason();

    QTemporaryDir data;
    qputenv("DISPLAY", display.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_DATA_HOME", data.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", data.filePath("config").toUtf8());
    qunsetenv("WEB_HOST");
    qunsetenv("KAVO_SERVER_BINARY");

    int argc = 1;
    char name[] = "kavo-editor";
    char* argv[] = {name, nullptr};
    KavoApplication app(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");

    auto session = startEditor({});
    ASSERT_TRUE(session->failure.empty()) << session->failure;
    // Documents build their paths, dashes and trims through the native library.
    EXPECT_NE(model::pathRenderFactory(), nullptr);
    EXPECT_NE(model::pathEffectEngine(), nullptr);
    ASSERT_TRUE(session->server && session->server->running());

    // Signed in without a prompt, and the home view listed the recents.
    bool home = false;
    auto homeSubscription = session->navigation->current().listen(
        [&] { home = session->navigation->current().value() == NavigationView::home; });
    ASSERT_TRUE(waitFor([&] { return home && session->windowReady; }, 60000))
        << "state " << static_cast<int>(session->appState->value()) << ", view "
        << static_cast<int>(session->navigation->current().value());
    const auto& me = session->users->me().value();
    ASSERT_TRUE(me && me->isSignedIn());
    EXPECT_EQ(me->username, "local");
    ASSERT_TRUE(waitFor(
        [&] {
            for (QWidget* child : session->window->findChildren<QWidget*>()) {
                if (auto* view = dynamic_cast<Home*>(child)) return view->loaded();
            }
            return false;
        },
        20000));

    QWidget& window = *session->window;
    EXPECT_EQ(window.windowTitle(), "Kavo - Editor");
    EXPECT_EQ(window.minimumSize(), QSize(600, 500));
    EXPECT_EQ(window.size(), QSize(1366, 768));
    auto centre = QPoint(screen.width() / 2, screen.height() / 2);
    waitFor([&] { return (window.frameGeometry().center() - centre).manhattanLength() <= 2; }, 5000);
    QRect placed = window.frameGeometry();
    EXPECT_NEAR(placed.center().x(), screen.width() / 2, 2);
    EXPECT_NEAR(placed.center().y(), screen.height() / 2, 2);

    QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    ASSERT_EQ(shot.size(), QSize(1366, 768));
    shot.save(QString(KAVO_TEST_OUTPUT_DIR) + "/editor_home.png");
    EXPECT_EQ(probe(shot, 300, 10), palette::kPanel) << "title strip";
    EXPECT_EQ(probe(shot, 300, 39), palette::kBorder) << "title strip's edge";
    EXPECT_EQ(probe(shot, 683, 600), palette::kPanelDarkest) << "body";
    EXPECT_EQ(probe(shot, 1300, 500), palette::kPanelDarkest) << "body, right";
    // Some text was drawn in the title strip ("Home") and the section title ("Recents").
    auto hasLightText = [&](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(shot.pixel(x, y)) > 160) return true;
        return false;
    };
    EXPECT_TRUE(hasLightText(QRect(16, 10, 60, 20))) << "\"Home\"";
    EXPECT_TRUE(hasLightText(QRect(32, 64, 100, 30))) << "\"Recents\"";

    // An error thrown by any event handler reaches the policy and the program goes on: a 401
    // signs the user out and shows the sign-in view.
    QTimer::singleShot(0, [] { throw api::ApiException(401, "session expired"); });
    ASSERT_TRUE(waitFor([&] { return session->navigation->current().value() == NavigationView::login; },
                        10000));
    EXPECT_FALSE(session->users->me().value()->isSignedIn());
    EXPECT_EQ(session->appState->value(), AppState::normal);
    // Any other error turns the window into the catastrophe screen.
    QTimer::singleShot(0, [] { throw std::logic_error("a bug"); });
    ASSERT_TRUE(waitFor([&] { return session->appState->value() == AppState::catastrophe; }, 10000));

    // Shortcut keys reach the controller from the window's key events: Control plays the
    // command key, and a key event is counted once although it travels to the widgets too.
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    QKeyEvent commandDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::sendEvent(handle, &commandDown);
    EXPECT_EQ(session->kavo->pressedKeys(), std::vector<shortcuts::ShortcutKey>{shortcuts::ShortcutKey::systemCmd});
    EXPECT_EQ(static_cast<int>(session->kavo->selectionMode().value()), 1) << "multi";
    QKeyEvent commandUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &commandUp);
    EXPECT_TRUE(session->kavo->pressedKeys().empty());

    // Closing the window first writes the open files; with none open that ends at once, and
    // only then does the window close.
    EXPECT_FALSE(session->window->close());
    EXPECT_TRUE(session->kavo->shutdownFinished());
    EXPECT_TRUE(session->window->close());

    // Closing the editor stops its server.
    qint64 serverPid = session->server->processId();
    ASSERT_GT(serverPid, 0);
    session.reset();
    EXPECT_FALSE(QDir(QString("/proc/%1").arg(serverPid)).exists());
    EXPECT_EQ(model::pathRenderFactory(), nullptr);
    EXPECT_EQ(model::pathEffectEngine(), nullptr);
}

TEST(EmbeddedServerTest, ReadyLineNeedsTheSessionAndTheAddresses) {
    auto info = parseReadyLine(
        R"({"event":"ready","http":"http://127.0.0.1:5","coop":"ws://127.0.0.1:5","cookieName":"c","session":"t","password":"p"})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->http, "http://127.0.0.1:5");
    EXPECT_EQ(info->coop, "ws://127.0.0.1:5");
    EXPECT_EQ(info->cookieName, "c");
    EXPECT_EQ(info->session, "t");
    for (const char* line :
         {R"({"event":"ready","http":"http://127.0.0.1:5","cookieName":"c"})",
          R"({"event":"started","http":"h","cookieName":"c","session":"t"})", "not json", "[]"}) {
        EXPECT_FALSE(parseReadyLine(line)) << line;
    }
}

}  // namespace
}  // namespace kavo::editor
