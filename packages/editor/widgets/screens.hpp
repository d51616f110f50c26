#pragma once

#include <chrono>
#include <functional>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "kavo_api/api/user_manager.hpp"
#include "kavo_widgets/framework/clock.hpp"
#include "kavo_widgets/framework/text_field.hpp"
#include "kavo_widgets/framework/view.hpp"
#include "utilities/observable/listenable.hpp"

class QPainter;
class QSizeF;

namespace kavo::editor {

class AppStateManager;
class Kavo;
class OpenFileContext;
class VizirManager;
enum class AppState;
enum class NavigationView;

// What the root view shows.
enum class RootScreen { noRenderer, catastrophe, disconnected, outdated, login, getStarted, tabs, loading };

// The renderer check wins over every state; the blocking states over navigation.
RootScreen chooseScreen(bool rendererSupported, AppState state, NavigationView view);

// The theme colours these screens use, with the fallbacks the theme gives them.
namespace palette {
inline constexpr unsigned kPanelDarkest = 0xFF111111;
inline constexpr unsigned kPanel = 0xFF1D1D1D;
inline constexpr unsigned kBorder = 0xFF333333;
inline constexpr unsigned kRegularLight = 0xFFFFFFFF;
inline constexpr unsigned kRegularGrey = 0xFF8C8C8C;
inline constexpr unsigned kAccent = 0xFF57A5E0;
}  // namespace palette

// English texts of the screens, by their keys.
std::string localized(const std::string& key);

// "Date: ...", "System: Linux", ... the lines of a crash report joined by "\n".
std::string crashReport(std::chrono::system_clock::time_point now, const std::string& environment,
                        const std::optional<api::Me>& me, const std::string& errorText);
// The exception's text, plus its stack trace when it carries one.
std::string errorText(const std::exception_ptr& error);

// Remaining time of a reconnection count-down as shown: "> 1 hour", whole seconds up to a
// minute, else minutes ":" seconds.
std::string timeoutString(std::chrono::microseconds remaining);
// From now until the attempt in whole milliseconds, never negative.
std::chrono::milliseconds remainingTimeout(std::chrono::system_clock::time_point now,
                                           std::chrono::system_clock::time_point attempt);

// A screen that paints a few centred lines of text.
struct TextLine {
    std::string text;
    unsigned color = palette::kRegularLight;
    double pixelSize = 14;
    int weight = 400;
    int spaceBefore = 0;
};

// The screens' animations, drawn in code as a function of time (the runtime files and their
// player come with the runtime views).
enum class ScreenAnimation { none, noConnection, loader, crash };

struct LoopingAnimationSettings {
    ScreenAnimation animation = ScreenAnimation::none;
};
// Plays a screen animation in a loop: one frame after another while it is shown.
class LoopingAnimation : public ui::ConfiguredView<LoopingAnimationSettings> {
public:
    // Seconds played so far.
    double elapsedSeconds() const;
    // The frame at `seconds`, into an area of the given size.
    static void paintFrame(QPainter& painter, ScreenAnimation animation, QSizeF size, double seconds);

protected:
    void initState() override;
    void dispose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleTick();
    int frameCallback_ = 0;
    std::optional<std::chrono::microseconds> start_;
    std::chrono::microseconds now_{0};
};

class TextScreen : public ui::View {
public:
    // The lines this screen paints, top to bottom, below its animation.
    virtual std::vector<TextLine> lines() const = 0;
    virtual ScreenAnimation animation() const { return ScreenAnimation::none; }
    virtual int animationSize() const { return 40; }
    void layoutChildren() override;

protected:
    void build(ui::Build& b) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int blockTop() const;
};

class NoKavoRendererScreen : public TextScreen {
public:
    std::vector<TextLine> lines() const override;
};

struct CatastropheSettings {
    std::string crashReport{};
    bool copyErrorEnabled = false;
    std::function<void()> onRestart{};
};
class Catastrophe : public ui::ConfiguredView<CatastropheSettings> {
public:
    std::vector<std::string> buttonLabels() const;
    // Where the buttons are, in the order of their labels.
    std::vector<QRect> buttonRects() const;
    void copyError() const;
    void layoutChildren() override;

protected:
    void build(ui::Build& b) override;
    void paintEvent(QPaintEvent* event) override;
};

class DisconnectedScreen : public TextScreen {
public:
    std::vector<TextLine> lines() const override;
    ScreenAnimation animation() const override { return ScreenAnimation::noConnection; }
};

class OutdatedScreen : public TextScreen {
public:
    std::vector<TextLine> lines() const override;
};

class LoadingScreen : public TextScreen {
public:
    std::vector<TextLine> lines() const override;
    ScreenAnimation animation() const override { return ScreenAnimation::loader; }
};

class GetStartedView : public TextScreen {
public:
    std::vector<TextLine> lines() const override;
};

struct LoginSettings {
    api::UserManager* users = nullptr;
};
// Sign-in with a user name and a password.
class Login : public ui::ConfiguredView<LoginSettings> {
public:
    void signIn();
    const std::string& message() const { return message_; }
    ui::TextEditingController& username() { return username_; }
    ui::TextEditingController& password() { return password_; }
    void layoutChildren() override;

protected:
    void build(ui::Build& b) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ui::TextEditingController username_{"local"};
    ui::TextEditingController password_;
    std::string message_;
    bool busy_ = false;
};

struct HomeSettings {
    api::WebServiceClient* api = nullptr;
    std::string username{};
};
// The signed-in home: the recent files of the user.
class Home : public ui::ConfiguredView<HomeSettings> {
public:
    bool loaded() const { return loaded_; }
    const std::vector<api::RecentFile>& files() const { return files_; }

protected:
    void initState() override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<api::RecentFile> files_;
    bool loaded_ = false;
};

struct CountDownSettings {
    std::chrono::system_clock::time_point attempt{};
    std::function<void()> onReconnectNow{};
    // The wall clock; the system's when empty.
    std::function<std::chrono::system_clock::time_point()> now{};
};
// Reconnection count-down of a file whose connection timed out.
class CountDown : public ui::ConfiguredView<CountDownSettings> {
public:
    std::string text() const;
    std::chrono::milliseconds remaining() const { return remaining_; }
    void reconnectNow();

protected:
    void initState() override;
    void dispose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    std::chrono::milliseconds remaining_{0};
    ui::Timer timer_;
};

struct FileLoadProgressBarSettings {
    OpenFileContext* file = nullptr;
};
// "LOADING FILE..." with the percentage and a bar, while the active file syncs.
class FileLoadProgressBar : public ui::ConfiguredView<FileLoadProgressBarSettings> {
public:
    // Nothing is drawn without a file or before its sync progress is known.
    bool showing() const;
    // "LOADING FILE... 38%".
    std::string text() const;
    double fraction() const;

protected:
    void initState() override;
    void didUpdate(const FileLoadProgressBarSettings& old) override;
    void dispose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void subscribe();
    utilities::Subscription subscription_;
};

}  // namespace kavo::editor
