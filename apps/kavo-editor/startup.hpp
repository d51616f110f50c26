#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace kavo::api {
class UserManager;
class WebServiceClient;
}  // namespace kavo::api

namespace kavo::ui {
class ViewHost;
}

namespace kavo::native {
class FFIAudioBackend;
class FFIFactory;
}

namespace kavo::model {
class NativePathEffectEngine;
}

namespace kavo::editor {

class AppStateManager;
class AppVersionManager;
class ConnectivityHandler;
class ConnectivitySource;
class EmbeddedServer;
class ErrorPolicy;
class Kavo;
class KeyPressChannel;
class VizirManager;
class WebsocketCommsManager;

// Closing the window asks the controller for an orderly shutdown instead of ending at once.
class WindowCloseGuard : public QObject {
public:
    explicit WindowCloseGuard(Kavo& kavo) : kavo_(kavo) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Kavo& kavo_;
};

// Everything start-up made; lives until the process ends (the window closes).
struct EditorSession {
    EditorSession();
    ~EditorSession();

    std::unique_ptr<EmbeddedServer> server;
    std::unique_ptr<ErrorPolicy> policy;
    std::unique_ptr<AppStateManager> appState;
    std::unique_ptr<VizirManager> navigation;
    std::unique_ptr<AppVersionManager> version;
    std::unique_ptr<WebsocketCommsManager> socket;
    std::unique_ptr<api::UserManager> users;
    std::unique_ptr<Kavo> kavo;
    std::unique_ptr<ConnectivityHandler> connectivity;
    std::unique_ptr<ConnectivitySource> connectivitySource;
    std::unique_ptr<WindowCloseGuard> closeGuard;
    std::unique_ptr<KeyPressChannel> keys;
    std::unique_ptr<ui::ViewHost> window;
    // What the model builds its paths, dashes and trims with; none without the native library.
    std::shared_ptr<native::FFIFactory> pathFactory;
    std::unique_ptr<model::NativePathEffectEngine> pathEffects;
    std::unique_ptr<native::FFIAudioBackend> audioBackend;
    // Set once the window reported ready and got its size.
    bool windowReady = false;
    // Why start-up could not finish (empty when it did).
    std::string failure;
};

// The PEM bytes of each trusted certificate, in the order they are added.
const std::vector<std::pair<std::string, std::string>>& bundledCertificates();

// The start-up body: call with the application object made. Without WEB_HOST it starts the
// local server first and signs its seeded user in.
std::unique_ptr<EditorSession> startEditor(const std::vector<std::string>& arguments);

// The program: application object, start-up, event loop.
int kavoEditorMain(int argc, char** argv);

}  // namespace kavo::editor
