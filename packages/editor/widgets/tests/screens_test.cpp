// The root view's choice of screen, the crash report and the reconnection count-down.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "editor/kavo/app_state.hpp"
#include "editor/kavo/kavo.hpp"
#include "editor/kavo/kavo_settings.hpp"
#include "kavo_widgets/controls/active_file.hpp"
#include "kavo_widgets/controls/propagating_listener.hpp"
#include "editor/kavo/open_file_context.hpp"
#include "editor/widgets/kavo_editor_app.hpp"
#include "editor/widgets/screens.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "kavo_widgets/testing/fake_clock.hpp"
#include "kavo_widgets/testing/view_tester.hpp"
#include "server/app/kavo_server.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::editor {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(ChooseScreenTest, RendererThenStateThenNavigation) {
    struct Case {
        bool renderer;
        AppState state;
        NavigationView view;
        RootScreen screen;
    };
    const std::vector<Case> cases = {
        {false, AppState::catastrophe, NavigationView::home, RootScreen::noRenderer},
        {false, AppState::normal, NavigationView::login, RootScreen::noRenderer},
        {true, AppState::catastrophe, NavigationView::home, RootScreen::catastrophe},
        {true, AppState::disconnected, NavigationView::home, RootScreen::disconnected},
        {true, AppState::outdated, NavigationView::login, RootScreen::outdated},
        {true, AppState::normal, NavigationView::login, RootScreen::login},
        {true, AppState::normal, NavigationView::getStarted, RootScreen::getStarted},
        {true, AppState::normal, NavigationView::home, RootScreen::tabs},
        {true, AppState::normal, NavigationView::none, RootScreen::loading},
        {true, AppState::disconnected, NavigationView::none, RootScreen::disconnected},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseScreen(c.renderer, c.state, c.view), c.screen)
            << c.renderer << " " << static_cast<int>(c.state) << " " << static_cast<int>(c.view);
    }
}

TEST(CountDownTest, TimeoutTexts) {
    struct Case {
        int64_t micros;
        const char* text;
    };
    for (const auto& c : std::vector<Case>{{0, "0"},
                                           {999'999, "0"},
                                           {59'999'999, "59"},
                                           {60'000'000, "60"},
                                           {60'000'001, "1:00"},
                                           {61'000'000, "1:01"},
                                           {609'000'000, "10:09"},
                                           {3'600'000'000, "60:00"},
                                           {3'600'000'001, "> 1 hour"},
                                           {3'600'500'000, "> 1 hour"}}) {
        EXPECT_EQ(timeoutString(microseconds(c.micros)), c.text) << c.micros;
    }
}

TEST(CountDownTest, RemainingNeverNegative) {
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1000));
    EXPECT_EQ(remainingTimeout(now, now + milliseconds(1500)), milliseconds(1500));
    EXPECT_EQ(remainingTimeout(now, now - milliseconds(1)), milliseconds(0));
}

TEST(CountDownTest, RecountsEveryQuarterSecondUntilDisposed) {
    ui::testing::ViewTester tester;
    auto wallStart = std::chrono::system_clock::time_point(std::chrono::seconds(5000));
    auto* clock = &tester.clock();
    auto now = [clock, wallStart] { return wallStart + clock->now(); };
    int reconnects = 0;
    bool shown = true;
    tester.mount([&](ui::Build& b) {
        if (!shown) return;
        b.add<CountDown>({.attempt = wallStart + std::chrono::seconds(62),
                          .onReconnectNow = [&] { ++reconnects; },
                          .now = now});
    });
    auto* countDown = tester.find<CountDown>();
    ASSERT_NE(countDown, nullptr);
    EXPECT_EQ(countDown->text(), "Connection lost. Reconnecting in 1:02...");
    tester.pump(milliseconds(250));
    EXPECT_EQ(countDown->text(), "Connection lost. Reconnecting in 1:01...");
    tester.pump(milliseconds(1750));
    EXPECT_EQ(countDown->text(), "Connection lost. Reconnecting in 60...");
    tester.pump(std::chrono::seconds(70));
    EXPECT_EQ(countDown->text(), "Connection lost. Reconnecting in 0...");
    countDown->reconnectNow();
    EXPECT_EQ(reconnects, 1);
    shown = false;
    tester.mount([&](ui::Build&) {});
    EXPECT_EQ(tester.find<CountDown>(), nullptr);
    EXPECT_EQ(tester.clock().pendingTimers(), 0u);
}

TEST(CrashReportTest, LinesWithAndWithoutAUser) {
    auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1769903999000));
    EXPECT_EQ(crashReport(when, "prod", std::nullopt, "boom"),
              "Date: 2026-01-31 23:59:59.000Z\nSystem: Linux\nApplication: App\n"
              "Editor Version: 0.9.225\nEditor Environment: prod\n"
              "User: null - signedIn: null\nError: \n\nboom");
    api::Me me;
    me.ownerId = 1234;
    me.signedIn = true;
    auto precise = when + microseconds(123456);
    std::string report = crashReport(precise, "uat", me, "boom");
    EXPECT_NE(report.find("Date: 2026-01-31 23:59:59.123456Z\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nUser: 1234 - signedIn: true\n"), std::string::npos) << report;
}

TEST(CatastropheTest, ButtonsRestartAndCopyTheCrashReportWhenThatIsOn) {
    Catastrophe screen;
    EXPECT_EQ(screen.buttonLabels(), (std::vector<std::string>{"Restart", "Report Issue"}));
    ui::testing::ViewTester tester(QSize(1366, 768));
    int restarts = 0;
    tester.mount([&](ui::Build& b) {
        b.add<ui::PropagatingListenerRoot>({.child = [&](ui::Build& c) {
            c.add<Catastrophe>(
                {.crashReport = "the report", .copyErrorEnabled = true, .onRestart = [&] { ++restarts; }});
        }});
    });
    auto* shown = tester.find<Catastrophe>();
    EXPECT_EQ(shown->buttonLabels(), (std::vector<std::string>{"Restart", "Copy crash report"}));
    auto rects = shown->buttonRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].width(), 180);
    QGuiApplication::clipboard()->clear();
    tester.tap(rects[1].center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the report");
    EXPECT_EQ(restarts, 0);
    tester.tap(rects[0].center());
    EXPECT_EQ(restarts, 1);
    tester.render().save(QString(KAVO_TEST_OUTPUT_DIR) + "/catastrophe_screen.png");
}

class LoadingFile : public OpenFileContext {
public:
    bool advance(double) override { return false; }
    bool isEditable() const override { return true; }
    std::optional<SyncProgress> syncProgress() const override { return progress; }
    void announce(std::optional<SyncProgress> next) {
        progress = next;
        changes().notifyListeners();
    }
    std::optional<SyncProgress> progress;
};

TEST(FileLoadProgressBarTest, PercentageFollowsTheSyncProgress) {
    struct Case {
        SyncProgress progress;
        double fraction;
        const char* text;
    };
    for (const auto& c : std::vector<Case>{{{0, 0}, 0.0, "LOADING FILE... 0%"},
                                           {{5, 0}, 0.0, "LOADING FILE... 0%"},
                                           {{3, 8}, 0.375, "LOADING FILE... 38%"},
                                           {{1, 3}, 1.0 / 3.0, "LOADING FILE... 33%"},
                                           {{8, 8}, 1.0, "LOADING FILE... 100%"}}) {
        EXPECT_DOUBLE_EQ(c.progress.fraction(), c.fraction);
        LoadingFile file;
        file.progress = c.progress;
        ui::testing::ViewTester tester;
        tester.mount([&](ui::Build& b) { b.add<FileLoadProgressBar>({.file = &file}); });
        EXPECT_EQ(tester.find<FileLoadProgressBar>()->text(), c.text);
    }
}

TEST(FileLoadProgressBarTest, NothingWithoutAFileOrBeforeTheFirstProgress) {
    LoadingFile file;
    OpenFileContext* shown = nullptr;
    ui::testing::ViewTester tester;
    tester.mount([&](ui::Build& b) { b.add<FileLoadProgressBar>({.file = shown}); });
    auto* bar = tester.find<FileLoadProgressBar>();
    EXPECT_FALSE(bar->showing());
    shown = &file;
    tester.mount([&](ui::Build& b) { b.add<FileLoadProgressBar>({.file = shown}); });
    EXPECT_FALSE(bar->showing());
    file.announce(SyncProgress{1, 4});
    tester.pump();
    EXPECT_EQ(bar->text(), "LOADING FILE... 25%");
    // Moving to another file lets go of the first one's notifier.
    LoadingFile other;
    shown = &other;
    tester.mount([&](ui::Build& b) { b.add<FileLoadProgressBar>({.file = shown}); });
    EXPECT_FALSE(file.changes().hasListeners());
    EXPECT_TRUE(other.changes().hasListeners());
    // A file destroyed while the bar still listens leaves nothing dangling behind.
    {
        LoadingFile shortLived;
        shown = &shortLived;
        tester.mount([&](ui::Build& b) { b.add<FileLoadProgressBar>({.file = shown}); });
    }
    shown = nullptr;
    tester.mount([&](ui::Build& b) { b.add<FileLoadProgressBar>({.file = shown}); });
    EXPECT_FALSE(bar->showing());
}

TEST(ScreenAnimationTest, PlaysWhileShownAndStopsAskingForFramesWhenGone) {
    ui::testing::ViewTester tester(QSize(600, 400));
    bool shown = true;
    auto root = [&](ui::Build& b) {
        if (shown) b.addPlain<DisconnectedScreen>();
    };
    tester.mount(root);
    auto* animation = tester.find<LoopingAnimation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->geometry(), QRect(280, 149, 40, 40));
    tester.pumpFrames(31);
    EXPECT_NEAR(animation->elapsedSeconds(), 0.5, 0.02);
    QImage frame = tester.render();
    frame.save(QString(KAVO_TEST_OUTPUT_DIR) + "/disconnected_screen.png");
    // Something of the animation is drawn in its box, and the text lines below it.
    auto lit = [&](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(frame.pixel(x, y)) > 160) return true;
        return false;
    };
    EXPECT_TRUE(lit(QRect(280, 149, 40, 40)));
    EXPECT_TRUE(lit(QRect(200, 205, 200, 19)));
    shown = false;
    tester.mount(root);
    tester.pump();
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST(KavoEditorAppTest, FollowsStateAndNavigation) {
    AppStateManager appState;
    VizirManager navigation;
    bool rendererSupported = true;
    ui::testing::ViewTester tester(QSize(1366, 768));
    tester.mount([&](ui::Build& b) {
        b.add<KavoEditorApp>({.appState = &appState,
                              .navigation = &navigation,
                              .rendererSupported = [&] { return rendererSupported; }});
    });
    auto screen = [&] { return tester.find<KavoEditorApp>()->screen(); };
    EXPECT_EQ(screen(), RootScreen::loading);
    EXPECT_NE(tester.find<LoadingScreen>(), nullptr);

    navigation.goLogin();
    tester.pump();
    EXPECT_EQ(screen(), RootScreen::login);
    EXPECT_NE(tester.find<Login>(), nullptr);
    EXPECT_NE(tester.find<WindowDragStrip>(), nullptr);
    EXPECT_EQ(tester.find<WindowDragStrip>()->height(), KavoEditorApp::kWindowDragStripHeight);

    appState.disconnected();
    tester.pump();
    EXPECT_NE(tester.find<DisconnectedScreen>(), nullptr);
    EXPECT_EQ(tester.find<Login>(), nullptr);

    appState.setCatastrophe(std::string("App is not ready"));
    tester.pump();
    EXPECT_NE(tester.find<Catastrophe>(), nullptr);

    // Back to normal shows the navigation's view again.
    appState.reset();
    navigation.goHome();
    tester.pump();
    EXPECT_EQ(screen(), RootScreen::tabs);
    EXPECT_NE(tester.find<Home>(), nullptr);
    EXPECT_EQ(tester.find<WindowDragStrip>(), nullptr);

    navigation.goGetStarted();
    tester.pump();
    EXPECT_NE(tester.find<GetStartedView>(), nullptr);
}

TEST(KavoEditorAppTest, SignInViewSignsInWithTheTypedPassword) {
    test_support::ensureCoreApplication();
    QTemporaryDir dir;
    server::ServerOptions options;
    options.databasePath = dir.filePath("server.sqlite").toStdString();
    options.passwordIterations = 1000;
    options.seedPassword = "secret";
    server::KavoServer backend(options);
    uint16_t port = backend.listen();
    api::WebServiceClient client("http://127.0.0.1:" + std::to_string(port), "_vantor_prod");
    api::UserManager users(client);
    AppStateManager appState;
    VizirManager navigation;
    navigation.goLogin();
    ui::testing::ViewTester tester(QSize(1366, 768));
    tester.mount([&](ui::Build& b) {
        b.add<KavoEditorApp>({.appState = &appState, .navigation = &navigation, .users = &users});
    });
    auto* login = tester.find<Login>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->username().text(), "local");
    QRect button(1366 / 2 - 140, 768 / 2 - 40 + 80, 280, 30);

    login->password().setText("wrong");
    tester.tap(button.center());
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !login->message().empty(); }));
    EXPECT_FALSE(client.sessionCookie());

    login->password().setText("secret");
    tester.tap(button.center());
    ASSERT_TRUE(test_support::processEventsUntil(
        [&] { return users.me().value() && users.me().value()->isSignedIn(); }));
    EXPECT_TRUE(client.sessionCookie());
}

TEST(KavoEditorAppTest, HandsTheControllerAndTheActiveFileDown) {
    api::WebServiceClient client("", "c");
    api::UserManager users(client);
    AppStateManager appState;
    VizirManager navigation;
    KavoSettings settings;
    Kavo kavo({client, users, appState, navigation, settings});
    ui::testing::ViewTester tester;
    tester.mount([&](ui::Build& b) {
        b.add<KavoEditorApp>({.kavo = &kavo, .appState = &appState, .navigation = &navigation});
    });
    auto* screen = tester.find<LoadingScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(KavoContext::find(*screen), &kavo);
    EXPECT_EQ(ui::ActiveFile::of(*screen)->file, nullptr);
    EXPECT_EQ(ui::ActiveFile::of(*screen)->dragging, &kavo.draggingListenable());

    LoadingFile file;
    kavo.activeFile().setValue(&file);
    tester.pump();
    EXPECT_EQ(ui::ActiveFile::of(*tester.find<LoadingScreen>())->file, &file);
    kavo.activeFile().setValue(nullptr);
    tester.pump();
    EXPECT_EQ(ui::ActiveFile::of(*tester.find<LoadingScreen>())->file, nullptr);
}

}  // namespace
}  // namespace kavo::editor
