// The app controller: start-up against a real local server (the unreachable-backend case
// included), the frame callback's elapsed times and the app-wide flags.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "editor/kavo/app_state.hpp"
#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/kavo.hpp"
#include "editor/kavo/kavo_settings.hpp"
#include "editor/kavo/open_file_context.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/testing/fake_clock.hpp"
#include "server/app/kavo_server.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::editor {
namespace {

using std::chrono::microseconds;

class RecordingFile : public OpenFileContext {
public:
    bool advance(double elapsedSeconds) override {
        advanced.push_back(elapsedSeconds);
        return animating;
    }
    bool isEditable() const override { return editable; }
    std::vector<double> advanced;
    bool animating = true;
    bool editable = true;
};

uint16_t unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A controller over its own client, managers and settings; the backend is started on demand.
class KavoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        port = unusedPort();
        makeClient("http://127.0.0.1:" + std::to_string(port));
        settings.init(std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
        installErrorPolicy(&policy);
    }
    void TearDown() override {
        installErrorPolicy(nullptr);
        if (kavo) kavo->setFrameScheduler(nullptr);
    }

    void makeClient(const std::string& host) {
        users.reset();
        api = std::make_unique<api::WebServiceClient>(host, "_vantor_prod");
        users = std::make_unique<api::UserManager>(*api);
    }

    Kavo& makeKavo() {
        kavo = std::make_unique<Kavo>(KavoServices{*api, *users, appState, navigation, settings});
        kavo->setRetryScheduler([this](std::chrono::milliseconds, std::function<void()> run) {
            pendingRetries.push_back(std::move(run));
        });
        return *kavo;
    }

    // The local server on the reserved port; its session is handed to the client.
    void startServer(bool handSession) {
        server::ServerOptions options;
        options.databasePath = dir.filePath("server.sqlite").toStdString();
        options.port = port;
        options.passwordIterations = 1000;
        options.seedPassword = "secret";
        options.sessionForParent = handSession;
        backend = std::make_unique<server::KavoServer>(options);
        backend->listen();
        auto ready = nlohmann::json::parse(backend->readyLine());
        if (handSession) api->setSessionToken(ready["session"]);
    }

    void runPendingRetry() {
        ASSERT_EQ(pendingRetries.size(), 1u);
        auto run = std::move(pendingRetries.front());
        pendingRetries.clear();
        run();
    }

    QTemporaryDir dir;
    uint16_t port = 0;
    std::unique_ptr<api::WebServiceClient> api;
    std::unique_ptr<api::UserManager> users;
    AppStateManager appState;
    VizirManager navigation;
    KavoSettings settings;
    std::vector<std::string> policyErrors;
    ErrorPolicy policy{{.report = [this](std::exception_ptr, const std::string&) {
                            policyErrors.push_back("reported");
                            return true;
                        },
                        .setCatastrophe = [this](std::exception_ptr e) { appState.setCatastrophe(e); }}};
    std::unique_ptr<server::KavoServer> backend;
    std::unique_ptr<Kavo> kavo;
    std::vector<std::function<void()>> pendingRetries;
    ui::testing::FakeClock clock;
    ui::FrameScheduler scheduler{clock};
};

TEST_F(KavoFixture, OpenFileDragOperationsGoThroughTheApp) {
    Kavo& k = makeKavo();
    for (auto [permissions, drags] : {std::pair{"rw", true}, std::pair{"r", false}}) {
        OpenFileContext file(File{.permissions = permissions}, &k);
        k.activeFile().setValue(&file);
        file.startDragOperation();
        EXPECT_EQ(k.isDragging(), drags) << permissions;
        EXPECT_FALSE(file.endDragOperation());
        EXPECT_FALSE(k.isDragging());
        EXPECT_EQ(file.commands().size(), file.commandsFor(k.environment()).size());
        k.activeFile().setValue(nullptr);
    }
}

using KavoStartupTest = KavoFixture;

TEST_F(KavoStartupTest, HandedSessionGoesStraightHomeAndInstallsTheFrameCallback) {
    startServer(true);
    Kavo& k = makeKavo();
    k.setFrameScheduler(&scheduler);
    k.initialize();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return k.initialized(); }));
    EXPECT_EQ(navigation.current().value(), NavigationView::home);
    EXPECT_TRUE(navigation.firstTripMade());
    ASSERT_TRUE(k.me() && k.me()->isSignedIn());
    EXPECT_EQ(k.me()->username, "local");
    EXPECT_EQ(api->requestHeaders().at("Kavo-Editor-Version"), "0.9.225");
    EXPECT_EQ(appState.value(), AppState::normal);

    // Signing out later follows the user stream to the sign-in view.
    users->logout();
    EXPECT_EQ(navigation.current().value(), NavigationView::login);
    EXPECT_FALSE(k.me()->isSignedIn());
}

TEST_F(KavoStartupTest, WithoutASessionTheFirstViewIsTheSignIn) {
    startServer(false);
    Kavo& k = makeKavo();
    k.initialize();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return k.initialized(); }));
    EXPECT_EQ(navigation.current().value(), NavigationView::login);
    // Installed once the view tree's scheduler arrives.
    k.setFrameScheduler(&scheduler);
    RecordingFile file;
    k.activeFile().setValue(&file);
    scheduler.scheduleFrame();
    scheduler.handleFrame();
    EXPECT_EQ(file.advanced.size(), 1u);
}

TEST_F(KavoStartupTest, UnreachableBackendShowsDisconnectedAndStartsOnceItAnswers) {
    Kavo& k = makeKavo();
    k.setFrameScheduler(&scheduler);
    k.initialize();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !pendingRetries.empty(); }));
    EXPECT_EQ(appState.value(), AppState::disconnected);
    EXPECT_FALSE(k.initialized());
    EXPECT_EQ(navigation.current().value(), NavigationView::none);
    // The transport error is ignored by the policy: no report, no catastrophe.
    EXPECT_TRUE(policyErrors.empty());

    // Still down: asked again, still disconnected.
    runPendingRetry();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !pendingRetries.empty(); }));
    EXPECT_EQ(appState.value(), AppState::disconnected);

    startServer(true);
    runPendingRetry();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return k.initialized(); }));
    EXPECT_EQ(appState.value(), AppState::normal);
    EXPECT_EQ(navigation.current().value(), NavigationView::home);
    EXPECT_TRUE(pendingRetries.empty());
    EXPECT_EQ(k.initializeAttempts(), 3);
}

TEST_F(KavoStartupTest, AnotherStateSetMeanwhileIsLeftAlone) {
    Kavo& k = makeKavo();
    k.initialize();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !pendingRetries.empty(); }));
    appState.outdated();
    startServer(true);
    runPendingRetry();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return k.initialized(); }));
    EXPECT_EQ(appState.value(), AppState::outdated);
}

TEST_F(KavoFixture, NoBackendHostIsACatastrophe) {
    makeClient("");
    Kavo& k = makeKavo();
    k.initialize();
    EXPECT_EQ(appState.value(), AppState::catastrophe);
    EXPECT_FALSE(k.initialized());
}

TEST_F(KavoFixture, FrameElapsedTimes) {
    Kavo& k = makeKavo();
    k.setFrameScheduler(&scheduler);
    RecordingFile file;
    k.activeFile().setValue(&file);
    struct Frame {
        int64_t timeStamp;
        bool animating;
        double elapsed;
        bool frameScheduled;
    };
    // The first frame after an idle gap advances by nothing.
    std::vector<Frame> frames = {{1'000'000, true, 0.0, true},
                                 {1'016'667, true, 0.016667, true},
                                 {1'050'000, false, 0.033333, false},
                                 {9'000'000, true, 0.0, true},
                                 {9'016'667, true, 0.016667, true}};
    for (const auto& frame : frames) {
        file.animating = frame.animating;
        scheduler.setAutomaticFrames(false);
        k.drawFrame(microseconds(frame.timeStamp));
        EXPECT_NEAR(file.advanced.back(), frame.elapsed, 1e-9) << frame.timeStamp;
        EXPECT_EQ(scheduler.hasScheduledFrame(), frame.frameScheduled) << frame.timeStamp;
        EXPECT_EQ(k.isAnimating(), frame.animating);
        if (scheduler.hasScheduledFrame()) scheduler.handleFrame();
    }
    // Without an active file nothing advances and nothing is scheduled.
    k.activeFile().setValue(nullptr);
    k.drawFrame(microseconds(10'000'000));
    EXPECT_FALSE(k.isAnimating());
    EXPECT_FALSE(scheduler.hasScheduledFrame());
}

TEST_F(KavoFixture, ModalCounterAndDragFlag) {
    Kavo& k = makeKavo();
    k.completeShowingModal();
    EXPECT_EQ(k.modalCount(), -1);
    EXPECT_TRUE(k.isShowingModal());
    k.startShowingModal();
    EXPECT_EQ(k.modalCount(), 0);
    EXPECT_FALSE(k.isShowingModal());

    k.startDragOperation();
    EXPECT_FALSE(k.isDragging()) << "no active file";
    RecordingFile file;
    file.editable = false;
    k.activeFile().setValue(&file);
    k.startDragOperation();
    EXPECT_FALSE(k.isDragging()) << "read-only file";
    file.editable = true;
    k.startDragOperation();
    EXPECT_TRUE(k.isDragging());
    EXPECT_FALSE(k.endDragOperation());
    EXPECT_FALSE(k.isDragging());
}

TEST_F(KavoStartupTest, TheFrameCallbackMovesToTheNextSchedulerAndLeavesTheOldOne) {
    startServer(true);
    Kavo& k = makeKavo();
    RecordingFile file;
    k.activeFile().setValue(&file);
    auto first = std::make_unique<ui::FrameScheduler>(clock);
    k.setFrameScheduler(first.get());
    k.initialize();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return k.initialized(); }));
    // Detached before its scheduler goes: nothing of the controller is left in it.
    k.setFrameScheduler(nullptr);
    first->scheduleFrame();
    first->handleFrame();
    EXPECT_TRUE(file.advanced.empty());
    first.reset();
    k.setFrameScheduler(&scheduler);
    scheduler.scheduleFrame();
    scheduler.handleFrame();
    EXPECT_EQ(file.advanced.size(), 1u);
}

TEST(KavoEnvironmentTest, NamesMatchExactly) {
    struct Case {
        const char* text;
        KavoEnvironment environment;
    };
    for (const auto& c : std::vector<Case>{{"development", KavoEnvironment::development},
                                           {"uat", KavoEnvironment::uat},
                                           {"preprod", KavoEnvironment::preprod},
                                           {"prod", KavoEnvironment::prod},
                                           {"Prod", KavoEnvironment::development},
                                           {"", KavoEnvironment::development}}) {
        EXPECT_EQ(kavoEnvironmentFrom(c.text), c.environment) << c.text;
    }
    EXPECT_EQ(kavoEnvironmentText(KavoEnvironment::preprod), "KavoEnvironment.preprod");
}

}  // namespace
}  // namespace kavo::editor
