#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kavo_api/api/user_manager.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::ui {
class FrameScheduler;
}

namespace kavo::editor {

class AppStateManager;
class KavoSettings;
class OpenFileContext;
class VizirManager;

enum class KavoEnvironment { development, uat, preprod, prod };

// The value named exactly by `name`; development for any other text.
KavoEnvironment kavoEnvironmentFrom(std::string_view name);
std::string_view kavoEnvironmentName(KavoEnvironment environment);
// "KavoEnvironment." and the name.
std::string kavoEnvironmentText(KavoEnvironment environment);

inline constexpr std::string_view kEditorVersionHeader = "Kavo-Editor-Version";

// What the controller reaches of the rest of the app.
struct KavoServices {
    api::WebServiceClient& api;
    api::UserManager& users;
    AppStateManager& appState;
    VizirManager& navigation;
    KavoSettings& settings;
};

// The app controller: one for the process. Brings the signed-in session up, runs the frame
// callback that advances the active file, and keeps the app-wide flags views observe.
class Kavo {
public:
    using RetryScheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    explicit Kavo(KavoServices services);
    ~Kavo();
    Kavo(const Kavo&) = delete;
    Kavo& operator=(const Kavo&) = delete;

    KavoEnvironment environment() const { return environment_; }

    // The view tree's scheduler, for the frame callback (set once the root view runs). Set
    // it to null before the scheduler goes away.
    void setFrameScheduler(ui::FrameScheduler* scheduler);
    // How a retry waits; a Qt timer by default, tests step it by hand.
    void setRetryScheduler(RetryScheduler scheduler) { retry_ = std::move(scheduler); }
    std::chrono::milliseconds retryInterval() const { return std::chrono::milliseconds(1000); }

    // Brings the session up and installs the frame callback. Errors go to the error policy;
    // an unreachable backend shows the disconnected screen and is asked again until it answers.
    void initialize();
    bool initialized() const { return frameCallbackId_ != 0 || frameCallbackPending_; }
    int initializeAttempts() const { return initializeAttempts_; }

    void drawFrame(std::chrono::microseconds timeStamp);
    double lastElapsedSeconds() const { return lastElapsed_; }
    bool isAnimating() const { return isAnimating_; }

    void onNewMe(const std::optional<api::Me>& me, bool travel = true);
    const std::optional<api::Me>& me() const { return me_; }

    utilities::ValueNotifier<OpenFileContext*>& activeFile() { return activeFile_; }

    void startShowingModal();
    void completeShowingModal();
    int modalCount() const { return modalCount_; }
    bool isShowingModal() const { return modal_.value(); }

    void startDragOperation();
    bool endDragOperation();
    bool isDragging() const { return dragging_.value(); }
    const utilities::ValueListenable<bool>& draggingListenable() const { return dragging_; }

private:
    void initializeSession();
    void afterFirstUser();
    void navigateFirst();
    void retryWhenBackendAnswers();
    void installFrameCallback();

    KavoServices services_;
    KavoEnvironment environment_;
    ui::FrameScheduler* scheduler_ = nullptr;
    RetryScheduler retry_;
    int frameCallbackId_ = 0;
    bool frameCallbackPending_ = false;
    bool disconnectedByInitialize_ = false;
    int initializeAttempts_ = 0;
    std::optional<api::Me> me_;
    utilities::Subscription meSubscription_;
    utilities::ValueNotifier<OpenFileContext*> activeFile_{nullptr};
    utilities::ValueNotifier<bool> modal_{false};
    utilities::ValueNotifier<bool> dragging_{false};
    int modalCount_ = 0;
    int64_t lastFrameTime_ = 0;
    bool isAnimating_ = false;
    double lastElapsed_ = 0;
    bool launchReported_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavo::editor
