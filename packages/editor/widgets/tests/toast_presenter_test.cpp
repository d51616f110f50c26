// The toast view's choices: precedence, showing once, the hide timer, reset and readiness.
#include <gtest/gtest.h>

#include "editor/kavo/editor_alert.hpp"
#include "editor/widgets/toast_presenter.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::editor {
namespace {

using std::chrono::milliseconds;
using Toasts = utilities::ValueNotifier<std::optional<Toast>>;

class ToastPresenterTest : public ::testing::Test {
protected:
    void SetUp() override { utilities::setTimerSource(&timers); }
    void TearDown() override { utilities::setTimerSource(nullptr); }

    static ToastSource sourceOf(Toasts& toasts) {
        return {&toasts, [&toasts] { toasts.setValue(std::nullopt); }};
    }
    // Handles that record what the animation was told.
    ToastHandles recording() {
        return {
            [this] { log.push_back("show"); },
            [this] { log.push_back("hide"); },
            [this](const std::string& text) { log.push_back("message " + text); },
            [this](bool flash) { log.push_back(flash ? "flash on" : "flash off"); },
            [this](double padding) { log.push_back("padding " + std::to_string(int(padding))); },
            [this](const std::string& value) { log.push_back("spinner " + value); }};
    }
    int count(const std::string& entry) const {
        return int(std::count(log.begin(), log.end(), entry));
    }

    utilities::FakeTimers timers;
    Toasts appWide;
    Toasts file;
    std::vector<std::string> log;
};

TEST_F(ToastPresenterTest, AppWideToastHidesTheFilesWhileItLasts) {
    ToastPresenter presenter(sourceOf(appWide));
    presenter.setFile(sourceOf(file));
    presenter.setReady(recording());
    file.setValue(Toast{"file"});
    ASSERT_NE(presenter.current(), nullptr);
    EXPECT_EQ(presenter.current()->text, "file");
    appWide.setValue(Toast{"app"});
    EXPECT_EQ(presenter.current()->text, "app");
    appWide.setValue(std::nullopt);
    EXPECT_EQ(presenter.current()->text, "file");
    EXPECT_EQ(count("show"), 1) << "a toast replacing another only changes the message";
    EXPECT_EQ(log,
              (std::vector<std::string>{"message file", "flash off", "show", "padding 16",
                                        "spinner Hide", "message app", "padding 16", "spinner Hide",
                                        "message file", "padding 16", "spinner Hide"}));
    presenter.setFile({});
    EXPECT_EQ(presenter.current(), nullptr) << "no active file counts as no file toast";
    EXPECT_FALSE(presenter.shown());
}

struct HideCase {
    const char* name;
    std::optional<milliseconds> duration;
    bool autoHide;
    milliseconds hidesAfter;  // zero: never
};

class ToastHideTimer : public ToastPresenterTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(ToastHideTimer, FiresHideAfterItsDuration) {
    const auto& c = GetParam();
    ToastPresenter presenter(sourceOf(appWide));
    presenter.setReady(recording());
    appWide.setValue(Toast{"saved", c.duration, false, c.autoHide});
    EXPECT_EQ(presenter.hideTimerRunning(), c.autoHide);
    if (c.hidesAfter.count() == 0) {
        timers.advance(milliseconds(60000));
        EXPECT_EQ(count("hide"), 0);
        return;
    }
    timers.advance(c.hidesAfter - milliseconds(1));
    EXPECT_EQ(count("hide"), 0);
    timers.advance(milliseconds(1));
    EXPECT_EQ(count("hide"), 1);
    EXPECT_FALSE(presenter.hideTimerRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToastHideTimer,
    ::testing::Values(HideCase{"DefaultDuration", std::nullopt, true, milliseconds(3000)},
                      HideCase{"OwnDuration", milliseconds(500), true, milliseconds(500)},
                      HideCase{"Stays", milliseconds(500), false, milliseconds(0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToastPresenterTest, NewAutoHidingToastRestartsTheTimerAndStaysShown) {
    ToastPresenter presenter(sourceOf(appWide));
    presenter.setReady(recording());
    appWide.setValue(Toast{"one", std::nullopt, false, true});
    timers.advance(milliseconds(2000));
    appWide.setValue(Toast{"two", std::nullopt, false, true});
    timers.advance(milliseconds(2000));
    EXPECT_EQ(count("hide"), 0);
    EXPECT_TRUE(presenter.shown());
    EXPECT_EQ(count("show"), 1);
    timers.advance(milliseconds(1000));
    EXPECT_EQ(count("hide"), 1);
    EXPECT_EQ(timers.timers.size(), 0u) << "at most one hide timer";
}

TEST_F(ToastPresenterTest, ResetClearsBothToastsAndShowsAgainNextTime) {
    ToastPresenter presenter(sourceOf(appWide));
    presenter.setFile(sourceOf(file));
    presenter.setReady(recording());
    file.setValue(Toast{"file", std::nullopt, true});
    appWide.setValue(Toast{"app"});
    presenter.onReset();
    EXPECT_FALSE(file.value());
    EXPECT_FALSE(appWide.value());
    EXPECT_FALSE(presenter.shown());
    file.setValue(Toast{"again", std::nullopt, true});
    EXPECT_EQ(count("show"), 2);
    EXPECT_EQ(count("flash on"), 2);
}

TEST_F(ToastPresenterTest, ToastsBeforeReadyWaitForTheFirstBuild) {
    ToastPresenter presenter(sourceOf(appWide));
    appWide.setValue(Toast{"early"});
    EXPECT_FALSE(presenter.shown());
    EXPECT_TRUE(log.empty());
    presenter.setReady(recording());
    EXPECT_TRUE(presenter.shown());
    EXPECT_EQ(log.front(), "message early");

    ToastPresenter gone(sourceOf(file));
    file.setValue(Toast{"late"});
    file.setValue(std::nullopt);
    gone.setReady(recording());
    EXPECT_FALSE(gone.shown()) << "the toast went before the view was ready";
}

TEST_F(ToastPresenterTest, AbsentHandlesAreSkipped) {
    ToastPresenter presenter(sourceOf(appWide));
    ToastHandles some;
    some.message = [this](const std::string& text) { log.push_back(text); };
    presenter.setReady(some);
    appWide.setValue(Toast{"only text", std::nullopt, true, true});
    timers.advance(milliseconds(3000));
    EXPECT_EQ(log, (std::vector<std::string>{"only text"}));
    EXPECT_TRUE(presenter.shown());
}

TEST_F(ToastPresenterTest, DisposeClearsTheFilesToastAndStopsTheTimer) {
    auto presenter = std::make_unique<ToastPresenter>(sourceOf(appWide));
    presenter->setFile(sourceOf(file));
    presenter->setReady(recording());
    file.setValue(Toast{"file", std::nullopt, false, true});
    appWide.setValue(Toast{"app"});
    presenter.reset();
    EXPECT_FALSE(file.value());
    EXPECT_TRUE(appWide.value()) << "the app-wide toast outlives the view";
    EXPECT_TRUE(timers.timers.empty());
    EXPECT_EQ(file.listenerCount(), 0u);
    EXPECT_EQ(appWide.listenerCount(), 0u);
    timers.advance(milliseconds(5000));
    EXPECT_EQ(count("hide"), 0);
}

}  // namespace
}  // namespace kavo::editor
