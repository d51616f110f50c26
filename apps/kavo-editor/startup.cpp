#include "startup.hpp"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <cstdio>

#include "editor/kavo/app_state.hpp"
#include "editor/kavo/connectivity_handler.hpp"
#include "editor/kavo/editor_constants.hpp"
#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/kavo.hpp"
#include "editor/kavo/key_press_channel.hpp"
#include "editor/kavo/kavo_settings.hpp"
#include "editor/platform/app_window.hpp"
#include "editor/platform/connectivity.hpp"
#include "editor/platform/trust_store.hpp"
#include "editor/widgets/kavo_editor_app.hpp"
#include "embedded_server.hpp"
#include "kavo_api/api/user_manager.hpp"
#include "kavo_api/api/web_service_client.hpp"
#include "kavo_core/assets/audio_backend.hpp"
#include "kavo_core/shapes/paint/native_path_effects.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_native/audio/audio_bindings.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_application.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/framework/view_host.hpp"
#include "utilities/environment/configuration.hpp"
#include "utilities/environment/environment.hpp"
#include "utilities/logging/configure_logger.hpp"
#include "utilities/logging/error_reporting_client.hpp"
#include "utilities/telemetry/telemetry.hpp"

namespace kavo::editor {

EditorSession::EditorSession() = default;
EditorSession::~EditorSession() {
    // The window's views hold the controller and the managers; the controller holds the
    // window's frame scheduler.
    keys.reset();
    if (kavo) kavo->setFrameScheduler(nullptr);
    if (window && closeGuard) window->removeEventFilter(closeGuard.get());
    window.reset();
    connectivitySource.reset();
    installErrorPolicy(nullptr);
    if (audioBackend) model::setAudioBackend(nullptr);
    if (pathFactory) {
        model::setPathEffectEngine(nullptr);
        model::setPathRenderFactory(nullptr);
    }
}

namespace {

ErrorPolicyActions policyActions(EditorSession& session) {
    ErrorPolicyActions actions;
    actions.signOut = [&session] {
        session.users->logout();
        session.navigation->goLogin();
    };
    actions.report = [](std::exception_ptr error, const std::string& stackTrace) {
        return utilities::Telemetry::instance().reportException(
            utilities::ErrorInfo::fromExceptionPtr(error),
            stackTrace.empty() ? std::nullopt : std::optional<std::string>(stackTrace));
    };
    actions.setCatastrophe = [&session](std::exception_ptr error) {
        session.appState->setCatastrophe(std::move(error));
    };
    actions.passOn = printUncaughtError;
    return actions;
}

std::optional<std::string> applicationSupportDirectory() {
    QString directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        std::fprintf(stderr, "Failed to get application support directory: %s\n",
                     directory.isEmpty() ? "no location" : "cannot create it");
        return std::nullopt;
    }
    return directory.toStdString();
}

// Documents draw their paths, dashes and trims through the native library when it is there.
void installNativePaths(EditorSession& session) {
    auto& bindings = native::RenderBindings::instance();
    if (bindings.source.lookup("kavoFactory") == nullptr) return;
    session.pathFactory = std::make_shared<native::FFIFactory>(bindings, bindings.kavoFactory());
    session.pathEffects = std::make_unique<model::NativePathEffectEngine>(bindings);
    model::setPathRenderFactory(session.pathFactory.get());
    model::setPathEffectEngine(session.pathEffects.get());
}

// Audio assets decode and play through the native library when it has audio.
void installNativeAudio(EditorSession& session) {
    auto& bindings = native::RenderBindings::instance();
    if (bindings.source.lookup("initAudioDevice") == nullptr) return;
    session.audioBackend = std::make_unique<native::FFIAudioBackend>(native::AudioBindings::instance());
    model::setAudioBackend(session.audioBackend.get());
}

}  // namespace

bool WindowCloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || kavo_.shutdownFinished()) {
        return QObject::eventFilter(watched, event);
    }
    // The window stays until the open files are written; the shutdown then ends the process.
    event->ignore();
    guarded([this] { kavo_.shutdown(ShutdownKind::quit); });
    return true;
}

std::unique_ptr<EditorSession> startEditor(const std::vector<std::string>& arguments) {
    QCoreApplication::setOrganizationName("Kavo");
    QCoreApplication::setApplicationName("kavo-editor");
    auto session = std::make_unique<EditorSession>();
    EditorSession& s = *session;
    s.appState = std::make_unique<AppStateManager>();
    s.navigation = std::make_unique<VizirManager>();
    s.policy = std::make_unique<ErrorPolicy>(policyActions(s));
    installErrorPolicy(s.policy.get());
    installNativePaths(s);
    installNativeAudio(s);

    // The local backend first: the host variables are read once and cached.
    std::optional<std::string> parentSession;
    if (qEnvironmentVariableIsEmpty("WEB_HOST")) {
        s.server = std::make_unique<EmbeddedServer>();
        QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        auto info = s.server->start(EmbeddedServer::locateProgram(),
                                    (data + "/server/kavo-server.sqlite").toStdString());
        if (!info) {
            s.failure = s.server->error();
            std::fprintf(stderr, "kavo-editor: %s\n", s.failure.c_str());
        } else {
            EmbeddedServer::exportHosts(*info);
            parentSession = info->session;
        }
    }

    auto& api = api::WebServiceClient::instance();
    try {
        api.configureProxy(api::parseProxyArguments(arguments));
    } catch (...) {
    }
    if (parentSession) api.setSessionToken(*parentSession);

    for (const auto& [path, pem] : bundledCertificates()) {
        addTrustedCertificates(QByteArray::fromStdString(pem));
    }

    auto directory = applicationSupportDirectory();
    utilities::configureLogger(
        &api.network(),
        [&api]() -> std::optional<utilities::SessionCookie> { return api.sessionCookie(); },
        directory);
    utilities::initializeSentry(utilities::getVariable("RELEASE_NAME", "linux_desktop"),
                                utilities::getVariable("SENTRY_ENV", "prod"),
                                utilities::sentryDSN());
    // The host has no session id of its own.
    utilities::SentryLogger::instance().setSessionId(
        QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());

    auto& settings = KavoSettings::instance();
    s.users = std::make_unique<api::UserManager>(api);
    settings.setOwnerProvider([users = s.users.get()]() -> std::optional<int64_t> {
        const auto& me = users->me().value();
        return me && me->isSignedIn() ? me->ownerId : std::nullopt;
    });
    s.kavo = std::make_unique<Kavo>(
        KavoServices{api, *s.users, *s.appState, *s.navigation, settings});

    s.version = std::make_unique<AppVersionManager>();
    s.socket = std::make_unique<WebsocketCommsManager>();
    s.connectivity =
        std::make_unique<ConnectivityHandler>(api, *s.appState, *s.version, *s.socket);
    s.connectivitySource = std::make_unique<ConnectivitySource>(
        [handler = s.connectivity.get()](const std::vector<ConnectivityResult>& results) {
            guarded([&] { handler->onChange(results); });
        });

    s.kavo->initialize();

    KavoEditorAppSettings root{.kavo = s.kavo.get(),
                               .appState = s.appState.get(),
                               .navigation = s.navigation.get(),
                               .users = s.users.get(),
                               .api = &api,
                               .rendererSupported = {},
                               .copyErrorEnabled = utilities::getBoolVariable("ENABLE_COPY_ERROR", false),
                               // A new editor (with a new local server) replaces this one
                               // once the open files are written.
                               .onRestart = [kavo = s.kavo.get()] {
                                   kavo->shutdown(ShutdownKind::restart);
                               }};
    s.window = std::make_unique<ui::ViewHost>(
        [root](ui::Build& b) { b.add<KavoEditorApp>(root); }, nullptr, kDefaultWindowSize);
    s.window->setWindowTitle("Kavo - Editor");
    s.closeGuard = std::make_unique<WindowCloseGuard>(*s.kavo);
    s.window->installEventFilter(s.closeGuard.get());
    s.kavo->setCloseWindow([window = s.window.get()] { window->close(); });
    // A text control with the keyboard keeps shortcut keys from the app.
    s.kavo->setAppFocusTest([] {
        QWidget* focused = QApplication::focusWidget();
        return focused == nullptr ||
               !(focused->inherits("QLineEdit") || focused->inherits("QTextEdit") ||
                 focused->inherits("QPlainTextEdit") || focused->inherits("QAbstractSpinBox"));
    });
    s.keys = std::make_unique<KeyPressChannel>(
        [kavo = s.kavo.get()](const std::vector<shortcuts::ShortcutKey>& pressed) {
            kavo->reconcileOnResume(pressed);
        });
    s.kavo->setFrameScheduler(&s.window->frameScheduler());

    ui::FrameScheduler* scheduler = &s.window->frameScheduler();
    whenWindowReady(
        *s.window,
        [scheduler](std::function<void()> afterFrame) {
            scheduler->addPostFrameCallback(
                [afterFrame = std::move(afterFrame)](std::chrono::microseconds) { afterFrame(); });
            scheduler->scheduleFrame();
        },
        [&s] {
            applyWindowLimits(*s.window);
            s.windowReady = true;
        });
    // Where the host first puts the window; once ready it gets its limits.
    centreOnScreen(*s.window);
    s.window->show();
    return session;
}

int kavoEditorMain(int argc, char** argv) {
    KavoApplication app(argc, argv);
    if (QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal") {
        std::fprintf(stderr, "kavo-editor: no display; the window is not visible here\n");
    }
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto session = startEditor(arguments);
    int rc = QApplication::exec();
    session.reset();
    return rc;
}

}  // namespace kavo::editor
