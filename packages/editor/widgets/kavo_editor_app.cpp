#include "editor/widgets/kavo_editor_app.hpp"

#include <QWindow>

#include "editor/kavo/app_state.hpp"
#include "editor/kavo/kavo.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/controls/active_file.hpp"
#include "kavo_widgets/controls/propagating_listener.hpp"
#include "kavo_widgets/framework/pointer_event.hpp"
#include "kavo_widgets/framework/scope.hpp"

namespace kavo::editor {

namespace {

// Places the screen and, over its top edge, the window-moving strip.
struct StackedWithStripSettings {
    ui::ViewBuilder child{};
};
class StackedWithStrip : public ui::ConfiguredView<StackedWithStripSettings> {
public:
    void layoutChildren() override {
        auto children = childViews();
        for (std::size_t i = 0; i < children.size(); ++i) {
            bool strip = i + 1 == children.size();
            children[i]->setGeometry(
                strip ? QRect(0, 0, width(), KavoEditorApp::kWindowDragStripHeight) : rect());
        }
    }

protected:
    void build(ui::Build& b) override {
        b.add(settings().child);
        b.addPlain<WindowDragStrip>();
    }
};

}  // namespace

Kavo* KavoContext::of(ui::View& from) {
    const auto* found = ui::Scope<KavoContext>::of(from);
    return found ? found->kavo : nullptr;
}

Kavo* KavoContext::find(const ui::View& from) {
    const auto* found = ui::Scope<KavoContext>::find(from);
    return found ? found->kavo : nullptr;
}

void WindowDragStrip::build(ui::Build& b) {
    b.add<ui::PointerListener>({.behavior = ui::HitTestBehavior::translucent,
                                .onPointerDown = [this](const ui::PointerEvent&) {
                                    QWindow* handle = window()->windowHandle();
                                    if (handle != nullptr) handle->startSystemMove();
                                }});
}

void WindowDragStrip::layoutChildren() {
    for (View* child : childViews()) child->setGeometry(rect());
}

void KavoEditorApp::initState() {
    subscribe();
}

void KavoEditorApp::didUpdate(const KavoEditorAppSettings& old) {
    if (old.appState != settings().appState || old.navigation != settings().navigation ||
        old.users != settings().users || old.kavo != settings().kavo) {
        subscribe();
    }
}

void KavoEditorApp::dispose() {
    stateSubscription_ = {};
    navigationSubscription_ = {};
    meSubscription_ = {};
    activeFileSubscription_ = {};
}

void KavoEditorApp::subscribe() {
    auto rebuild = [this] { markNeedsBuild(); };
    stateSubscription_ = settings().appState ? settings().appState->state().listen(rebuild)
                                             : utilities::Subscription();
    navigationSubscription_ = settings().navigation
                                  ? settings().navigation->current().listen(rebuild)
                                  : utilities::Subscription();
    meSubscription_ =
        settings().users ? settings().users->me().listen(rebuild) : utilities::Subscription();
    activeFileSubscription_ = settings().kavo ? settings().kavo->activeFile().listen(rebuild)
                                              : utilities::Subscription();
}

RootScreen KavoEditorApp::currentScreen() const {
    bool supported = !settings().rendererSupported || settings().rendererSupported();
    AppState state = settings().appState ? settings().appState->value() : AppState::normal;
    NavigationView view =
        settings().navigation ? settings().navigation->current().value() : NavigationView::none;
    return chooseScreen(supported, state, view);
}

void KavoEditorApp::build(ui::Build& outer) {
    // The controller and the active file, for every view below.
    Kavo* kavo = settings().kavo;
    ui::ActiveFile active{kavo ? kavo->activeFile().value() : nullptr,
                          kavo ? &kavo->draggingListenable() : nullptr};
    // One root for the pointer listeners of every screen.
    outer.add<ui::PropagatingListenerRoot>({.child = [this, kavo, active](ui::Build& root) {
        root.add<ui::Scope<KavoContext>>({.value = {kavo}, .child = [this, active](ui::Build& inner) {
            inner.add<ui::Scope<ui::ActiveFile>>({.value = active, .child = [this](ui::Build& b) {
                buildScreen(b);
            }});
        }});
    }});
}

void KavoEditorApp::buildScreen(ui::Build& b) {
    screen_ = currentScreen();
    auto withStrip = [&b](ui::ViewBuilder screen) {
        b.add<StackedWithStrip>({.child = std::move(screen)});
    };
    switch (screen_) {
        case RootScreen::noRenderer:
            withStrip([](ui::Build& c) { c.addPlain<NoKavoRendererScreen>(); });
            break;
        case RootScreen::catastrophe: {
            std::string environment =
                settings().kavo ? std::string(kavoEnvironmentName(settings().kavo->environment()))
                                : std::string("prod");
            std::optional<api::Me> me = settings().users ? settings().users->me().value() : std::nullopt;
            std::string report = crashReport(std::chrono::system_clock::now(), environment, me,
                                             errorText(settings().appState->exception()));
            bool copy = settings().copyErrorEnabled;
            auto restart = settings().onRestart;
            withStrip([report, copy, restart](ui::Build& c) {
                c.add<Catastrophe>({.crashReport = report, .copyErrorEnabled = copy, .onRestart = restart});
            });
            break;
        }
        case RootScreen::disconnected:
            withStrip([](ui::Build& c) { c.addPlain<DisconnectedScreen>(); });
            break;
        case RootScreen::outdated:
            withStrip([](ui::Build& c) { c.addPlain<OutdatedScreen>(); });
            break;
        case RootScreen::login: {
            auto* users = settings().users;
            withStrip([users](ui::Build& c) { c.add<Login>({.users = users}); });
            break;
        }
        case RootScreen::getStarted:
            b.addPlain<GetStartedView>();
            break;
        case RootScreen::tabs: {
            std::string username;
            if (settings().users && settings().users->me().value())
                username = settings().users->me().value()->username;
            b.add<Home>({.api = settings().api, .username = username});
            break;
        }
        case RootScreen::loading:
            b.addPlain<LoadingScreen>();
            break;
    }
}

}  // namespace kavo::editor
