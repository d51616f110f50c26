#include "editor/kavo/kavo.hpp"

#include <QCoreApplication>
#include <QTimer>

#include "editor/kavo/app_state.hpp"
#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/kavo_settings.hpp"
#include "editor/kavo/open_file_context.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "utilities/environment/configuration.hpp"
#include "utilities/environment/environment.hpp"
#include "utilities/logging/error_logger.hpp"

namespace kavo::editor {

namespace {

constexpr std::array<std::string_view, 4> kEnvironmentNames = {"development", "uat", "preprod",
                                                               "prod"};

}  // namespace

KavoEnvironment kavoEnvironmentFrom(std::string_view name) {
    for (std::size_t i = 0; i < kEnvironmentNames.size(); ++i) {
        if (kEnvironmentNames[i] == name) return static_cast<KavoEnvironment>(i);
    }
    return KavoEnvironment::development;
}

std::string_view kavoEnvironmentName(KavoEnvironment environment) {
    return kEnvironmentNames.at(static_cast<std::size_t>(environment));
}

std::string kavoEnvironmentText(KavoEnvironment environment) {
    return "KavoEnvironment." + std::string(kavoEnvironmentName(environment));
}

Kavo::Kavo(KavoServices services)
    : services_(services),
      environment_(kavoEnvironmentFrom(utilities::getVariable("KAVO_ENVIRONMENT", "prod"))) {
    services_.api.addToRequestHeader(std::string(kEditorVersionHeader),
                                     std::string(utilities::kEditorVersion));
    std::weak_ptr<bool> alive = alive_;
    retry_ = [alive](std::chrono::milliseconds delay, std::function<void()> run) {
        QTimer::singleShot(delay, QCoreApplication::instance(), [alive, run = std::move(run)] {
            if (alive.lock()) guarded(run);
        });
    };
    registerKeyListener();
}

Kavo::~Kavo() {
    unregisterKeyListener();
    if (scheduler_ != nullptr && frameCallbackId_ != 0) {
        scheduler_->removePersistentFrameCallback(frameCallbackId_);
    }
}

void Kavo::setFrameScheduler(ui::FrameScheduler* scheduler) {
    if (scheduler_ != nullptr && frameCallbackId_ != 0) {
        scheduler_->removePersistentFrameCallback(frameCallbackId_);
        frameCallbackId_ = 0;
        // Installed again on the next scheduler.
        frameCallbackPending_ = true;
    }
    scheduler_ = scheduler;
    if (frameCallbackPending_) installFrameCallback();
}

void Kavo::installFrameCallback() {
    frameCallbackPending_ = scheduler_ == nullptr;
    if (scheduler_ == nullptr || frameCallbackId_ != 0) return;
    frameCallbackId_ = scheduler_->addPersistentFrameCallback(
        [this](std::chrono::microseconds timeStamp) { drawFrame(timeStamp); });
}

void Kavo::initialize() {
    guarded([this] { initializeSession(); });
}

void Kavo::initializeSession() {
    ++initializeAttempts_;
    if (!services_.api.initialize()) {
        services_.appState.setCatastrophe(std::string("App is not ready"));
        return;
    }
    if (!services_.settings.ready()) services_.settings.init();
    std::weak_ptr<bool> alive = alive_;
    services_.users.loadMe(
        [this, alive] {
            if (alive.lock()) guarded([this] { afterFirstUser(); });
        },
        [this, alive](std::exception_ptr error) {
            if (!alive.lock()) return;
            if (ErrorPolicy::isIoError(error)) {
                // Nothing else would ever finish start-up: show why and ask again.
                disconnectedByInitialize_ = true;
                services_.appState.disconnected();
                retryWhenBackendAnswers();
            }
            handleUncaughtError(error);
        });
}

void Kavo::retryWhenBackendAnswers() {
    retry_(retryInterval(), [this] { initializeSession(); });
}

void Kavo::afterFirstUser() {
    if (disconnectedByInitialize_) {
        disconnectedByInitialize_ = false;
        if (services_.appState.value() == AppState::disconnected) services_.appState.reset();
    }
    onNewMe(services_.users.me().value(), false);
    services_.navigation.makeFirstTrip();
    navigateFirst();
    meSubscription_ = services_.users.me().listen(
        [this] { guarded([this] { onNewMe(services_.users.me().value(), true); }); });
    installFrameCallback();
}

void Kavo::navigateFirst() {
    const auto& me = services_.users.me().value();
    if (!me || !me->isSignedIn()) {
        services_.navigation.goLogin();
    } else if (me->mustCreateTeam) {
        services_.navigation.goGetStarted();
    } else {
        services_.navigation.goHome();
    }
}

void Kavo::onNewMe(const std::optional<api::Me>& me, bool travel) {
    if (me == me_) return;
    me_ = me;
    auto& errorLogger = utilities::SentryLogger::instance();
    if (me && me->isSignedIn()) {
        errorLogger.setUser(utilities::ErrorLogUser{std::to_string(*me->ownerId)});
        launchReported_ = true;
        if (travel && !me->skipTravel) services_.navigation.goHome();
        return;
    }
    errorLogger.setUser(std::nullopt);
    activeFile_.setValue(nullptr);
    if (travel) services_.navigation.goLogin();
}

void Kavo::drawFrame(std::chrono::microseconds timeStamp) {
    int64_t now = timeStamp.count();
    lastElapsed_ = isAnimating_ ? static_cast<double>(now - lastFrameTime_) * 0.000001 : 0.0;
    lastFrameTime_ = now;
    OpenFileContext* file = activeFile_.value();
    if (file != nullptr && file->advance(lastElapsed_)) {
        isAnimating_ = true;
        if (scheduler_ != nullptr) scheduler_->scheduleFrame();
        return;
    }
    isAnimating_ = false;
}

void Kavo::startShowingModal() {
    ++modalCount_;
    modal_.setValue(modalCount_ != 0);
}

void Kavo::completeShowingModal() {
    --modalCount_;
    modal_.setValue(modalCount_ != 0);
}

void Kavo::startDragOperation() {
    OpenFileContext* file = activeFile_.value();
    if (file != nullptr && file->isEditable()) dragging_.setValue(true);
}

bool Kavo::endDragOperation() {
    dragging_.setValue(false);
    return false;
}

}  // namespace kavo::editor
