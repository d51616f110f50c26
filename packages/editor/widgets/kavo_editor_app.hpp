#pragma once

#include <functional>

#include "editor/widgets/screens.hpp"
#include "kavo_widgets/framework/view.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::editor {

// How any view reaches the app controller: the root view hands it down.
struct KavoContext {
    Kavo* kavo = nullptr;
    bool operator==(const KavoContext&) const = default;
    // The nearest controller, null when there is none; `of` makes `from` depend on it.
    static Kavo* of(ui::View& from);
    static Kavo* find(const ui::View& from);
};

struct KavoEditorAppSettings {
    Kavo* kavo = nullptr;
    AppStateManager* appState = nullptr;
    VizirManager* navigation = nullptr;
    api::UserManager* users = nullptr;
    api::WebServiceClient* api = nullptr;
    std::function<bool()> rendererSupported{};
    bool copyErrorEnabled = false;
    // Starts the application again (the catastrophe screen's "Restart").
    std::function<void()> onRestart{};
};

// The root of the window: a blocking screen for the app state, else the view the
// navigation shows. Rebuilds when either changes.
class KavoEditorApp : public ui::ConfiguredView<KavoEditorAppSettings> {
public:
    static constexpr int kWindowDragStripHeight = 39;
    RootScreen screen() const { return screen_; }

protected:
    void initState() override;
    void didUpdate(const KavoEditorAppSettings& old) override;
    void build(ui::Build& b) override;
    void dispose() override;

private:
    void subscribe();
    void buildScreen(ui::Build& b);
    RootScreen currentScreen() const;

    RootScreen screen_ = RootScreen::loading;
    utilities::Subscription stateSubscription_;
    utilities::Subscription navigationSubscription_;
    utilities::Subscription meSubscription_;
    utilities::Subscription activeFileSubscription_;
};

// A strip along the top edge where a press starts moving the window.
class WindowDragStrip : public ui::View {
public:
    void layoutChildren() override;

protected:
    void build(ui::Build& b) override;
};

}  // namespace kavo::editor
