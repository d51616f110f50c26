#include "editor/widgets/screens.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <map>

#include "editor/kavo/app_state.hpp"
#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/open_file_context.hpp"
#include "kavo_widgets/controls/click_listener.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "utilities/environment/configuration.hpp"
#include "utilities/logging/error_info.hpp"

namespace kavo::editor {

namespace {

QFont screenFont(double pixelSize, int weight) {
    QFont font("Inter");
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

int linesHeight(const std::vector<TextLine>& lines) {
    int total = 0;
    for (const auto& line : lines) total += line.spaceBefore + static_cast<int>(line.pixelSize * 1.4);
    return total;
}

// Paints lines as one block, centred in the area or from its top.
void paintCentredLines(QPainter& painter, QRect area, const std::vector<TextLine>& lines,
                       bool centreVertically = true) {
    int total = linesHeight(lines);
    int y = area.top() + (centreVertically ? (area.height() - total) / 2 : 0);
    for (const auto& line : lines) {
        y += line.spaceBefore;
        int height = static_cast<int>(line.pixelSize * 1.4);
        painter.setFont(screenFont(line.pixelSize, line.weight));
        painter.setPen(QColor::fromRgba(line.color));
        painter.drawText(QRect(area.left(), y, area.width(), height), Qt::AlignCenter,
                         QString::fromStdString(line.text));
        y += height;
    }
}

void fillScreen(QWidget& widget, QPainter& painter) {
    painter.fillRect(widget.rect(), QColor::fromRgba(palette::kPanelDarkest));
}

}  // namespace

RootScreen chooseScreen(bool rendererSupported, AppState state, NavigationView view) {
    if (!rendererSupported) return RootScreen::noRenderer;
    switch (state) {
        case AppState::catastrophe:
            return RootScreen::catastrophe;
        case AppState::disconnected:
            return RootScreen::disconnected;
        case AppState::outdated:
            return RootScreen::outdated;
        case AppState::normal:
            break;
    }
    switch (view) {
        case NavigationView::login:
            return RootScreen::login;
        case NavigationView::getStarted:
            return RootScreen::getStarted;
        case NavigationView::home:
        case NavigationView::editor:
            return RootScreen::tabs;
        case NavigationView::none:
            break;
    }
    return RootScreen::loading;
}

std::string localized(const std::string& key) {
    static const std::map<std::string, std::string> english = {
        {"no_kavo_renderer", "The Kavo Renderer is not supported on this device."},
        {"catastrophe_title", "Oops,\nsomething went wrong!"},
        {"catastrophe_caption", "If the problem persists, please contact us."},
        {"no_connection", "No connection. Retrying..."},
        {"no_connection_detail", "Kavo requires an active internet connection"},
        {"download-update-title", "It's time to update"},
        {"download-update-caption", "Kavo's latest changes require an update to the desktop app"},
        {"download-update-action", "Update Kavo"},
        {"download-update-manual", "Or download the latest version manually"},
        {"reconnecting_in", "Connection lost. Reconnecting in"},
        {"reconnect_now", "Reconnect Now"},
        {"loading_file", "LOADING FILE..."},
    };
    auto found = english.find(key);
    return found == english.end() ? key : found->second;
}

std::string errorText(const std::exception_ptr& error) {
    if (!error) return "null";
    return utilities::ErrorInfo::fromExceptionPtr(error).description;
}

std::string crashReport(std::chrono::system_clock::time_point now, const std::string& environment,
                        const std::optional<api::Me>& me, const std::string& errorText) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
    std::time_t seconds = static_cast<std::time_t>(micros.count() / 1'000'000);
    int64_t fraction = micros.count() % 1'000'000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &utc);
    char fractionText[16];
    if (fraction % 1000 == 0) {
        std::snprintf(fractionText, sizeof fractionText, ".%03lldZ",
                      static_cast<long long>(fraction / 1000));
    } else {
        std::snprintf(fractionText, sizeof fractionText, ".%06lldZ", static_cast<long long>(fraction));
    }
    std::string owner = me && me->ownerId ? std::to_string(*me->ownerId) : "null";
    std::string signedIn = me ? (me->signedIn ? "true" : "false") : "null";
    return std::string("Date: ") + date + fractionText + "\n" + "System: Linux\n" +
           "Application: App\n" + "Editor Version: " + std::string(utilities::kEditorVersion) +
           "\n" + "Editor Environment: " + environment + "\n" + "User: " + owner +
           " - signedIn: " + signedIn + "\n" + "Error: \n\n" + errorText;
}

std::string timeoutString(std::chrono::microseconds remaining) {
    int64_t us = remaining.count();
    if (us > 3'600'000'000LL) return "> 1 hour";
    int64_t seconds = us / 1'000'000;
    if (us <= 60'000'000LL) return std::to_string(seconds);
    int64_t rest = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::chrono::milliseconds remainingTimeout(std::chrono::system_clock::time_point now,
                                           std::chrono::system_clock::time_point attempt) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(attempt - now);
    return left.count() < 0 ? std::chrono::milliseconds(0) : left;
}

double LoopingAnimation::elapsedSeconds() const {
    return start_ ? static_cast<double>((now_ - *start_).count()) * 1e-6 : 0.0;
}

void LoopingAnimation::initState() {
    scheduleTick();
}

void LoopingAnimation::dispose() {
    if (frameCallback_ != 0 && scheduler() != nullptr) scheduler()->cancelFrameCallback(frameCallback_);
    frameCallback_ = 0;
}

void LoopingAnimation::scheduleTick() {
    if (scheduler() == nullptr) return;
    frameCallback_ = scheduler()->scheduleFrameCallback([this](std::chrono::microseconds timeStamp) {
        frameCallback_ = 0;
        if (!start_) start_ = timeStamp;
        now_ = timeStamp;
        update();
        if (mounted()) scheduleTick();
    });
}

void LoopingAnimation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFrame(painter, settings().animation, QSizeF(size()), elapsedSeconds());
}

void LoopingAnimation::paintFrame(QPainter& painter, ScreenAnimation animation, QSizeF size,
                                  double seconds) {
    const double side = std::min(size.width(), size.height());
    const QPointF centre(size.width() / 2, size.height() / 2);
    const double cycle = std::fmod(seconds, 1.6) / 1.6;  // 0..1 over 1.6 s
    switch (animation) {
        case ScreenAnimation::none:
            return;
        case ScreenAnimation::noConnection: {
            // Three arcs over a dot; the lit arc walks outwards.
            int lit = static_cast<int>(cycle * 4);
            for (int i = 0; i < 3; ++i) {
                double radius = side * (0.18 + 0.14 * i);
                QColor colour = QColor::fromRgba(i < lit ? palette::kRegularLight : palette::kBorder);
                painter.setPen(QPen(colour, side * 0.07, Qt::SolidLine, Qt::RoundCap));
                QRectF box(centre.x() - radius, centre.y() + side * 0.25 - radius, radius * 2, radius * 2);
                painter.drawArc(box, 45 * 16, 90 * 16);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(palette::kRegularLight));
            painter.drawEllipse(QPointF(centre.x(), centre.y() + side * 0.25), side * 0.06, side * 0.06);
            return;
        }
        case ScreenAnimation::loader: {
            painter.setPen(QPen(QColor::fromRgba(palette::kBorder), side * 0.08));
            painter.drawEllipse(centre, side * 0.4, side * 0.4);
            painter.setPen(QPen(QColor::fromRgba(palette::kAccent), side * 0.08, Qt::SolidLine, Qt::RoundCap));
            QRectF box(centre.x() - side * 0.4, centre.y() - side * 0.4, side * 0.8, side * 0.8);
            painter.drawArc(box, static_cast<int>(-cycle * 360 * 16), 100 * 16);
            return;
        }
        case ScreenAnimation::crash: {
            // A cracked disc that rocks slowly.
            painter.translate(centre);
            painter.rotate(std::sin(seconds * 2.0) * 6.0);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(palette::kPanel));
            painter.drawEllipse(QPointF(0, 0), side * 0.4, side * 0.4);
            painter.setPen(QPen(QColor::fromRgba(palette::kRegularGrey), side * 0.02));
            QPolygonF crack({{-side * 0.05, -side * 0.4}, {side * 0.04, -side * 0.15}, {-side * 0.06, 0},
                             {side * 0.05, side * 0.18}, {0, side * 0.4}});
            painter.drawPolyline(crack);
            return;
        }
    }
}

void TextScreen::build(ui::Build& b) {
    if (animation() != ScreenAnimation::none) b.add<LoopingAnimation>({.animation = animation()});
}

int TextScreen::blockTop() const {
    int total = (animation() == ScreenAnimation::none ? 0 : animationSize()) + linesHeight(lines());
    return (height() - total) / 2;
}

void TextScreen::layoutChildren() {
    int side = animationSize();
    for (View* child : childViews()) child->setGeometry((width() - side) / 2, blockTop(), side, side);
}

void TextScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillScreen(*this, painter);
    int top = blockTop() + (animation() == ScreenAnimation::none ? 0 : animationSize());
    paintCentredLines(painter, QRect(0, top, width(), height() - top), lines(), false);
}

std::vector<TextLine> NoKavoRendererScreen::lines() const {
    return {{localized("no_kavo_renderer")}};
}

std::vector<TextLine> DisconnectedScreen::lines() const {
    return {{localized("no_connection"), palette::kRegularLight, 14, 400, 16},
            {localized("no_connection_detail"), palette::kRegularGrey, 14, 400, 8}};
}

std::vector<TextLine> OutdatedScreen::lines() const {
    return {{localized("download-update-title"), palette::kRegularLight, 24, 600},
            {localized("download-update-caption"), palette::kRegularGrey, 14, 400, 8},
            {localized("download-update-action"), palette::kAccent, 14, 600, 24},
            {localized("download-update-manual"), palette::kRegularGrey, 12, 400, 8}};
}

std::vector<TextLine> LoadingScreen::lines() const {
    return {{"Kavo", palette::kRegularGrey, 20, 600, 16}};
}

std::vector<TextLine> GetStartedView::lines() const {
    return {{"Get started", palette::kRegularLight, 24, 600},
            {"Create a team to keep your files in.", palette::kRegularGrey, 14, 400, 8}};
}

std::vector<std::string> Catastrophe::buttonLabels() const {
    if (settings().copyErrorEnabled) return {"Restart", "Copy crash report"};
    return {"Restart", "Report Issue"};
}

void Catastrophe::copyError() const {
    QGuiApplication::clipboard()->setText(QString::fromStdString(settings().crashReport));
}

namespace {

std::vector<TextLine> catastropheText() {
    return {{"Oops,", palette::kRegularLight, 32, 700},
            {"something went wrong!", palette::kRegularLight, 32, 700},
            {localized("catastrophe_caption"), palette::kRegularGrey, 14, 400, 12}};
}

}  // namespace

std::vector<QRect> Catastrophe::buttonRects() const {
    constexpr int kButtonHeight = 32, kGap = 12, kSpaceAbove = 24;
    QRect column(width() / 10, 0, width() * 2 / 5, height());
    int textHeight = linesHeight(catastropheText());
    int top = (height() - textHeight - kSpaceAbove - kButtonHeight) / 2 + textHeight + kSpaceAbove;
    std::vector<int> widths = {100, settings().copyErrorEnabled ? 180 : 120};
    int total = widths[0] + kGap + widths[1];
    int x = column.left() + (column.width() - total) / 2;
    std::vector<QRect> rects;
    for (int w : widths) {
        rects.emplace_back(x, top, w, kButtonHeight);
        x += w + kGap;
    }
    return rects;
}

void Catastrophe::build(ui::Build& b) {
    b.add<LoopingAnimation>({.animation = ScreenAnimation::crash});
    auto restart = settings().onRestart;
    b.add<ui::ClickListener>({.onClick = [restart](ui::PropagatingEvent&) {
                                  if (restart) restart();
                              },
                              .behavior = ui::HitTestBehavior::opaque},
                             std::string("restart"));
    // The maker's contact page opens from the external links of the shell.
    if (settings().copyErrorEnabled) {
        b.add<ui::ClickListener>({.onClick = [this](ui::PropagatingEvent&) { copyError(); },
                                  .behavior = ui::HitTestBehavior::opaque},
                                 std::string("copy"));
    }
}

void Catastrophe::layoutChildren() {
    // The animation takes the larger right part, beside the text column; the buttons'
    // listeners lie over the painted buttons.
    int side = std::min(width() / 2, height() * 2 / 3);
    auto rects = buttonRects();
    std::size_t button = 0;
    for (View* child : childViews()) {
        if (dynamic_cast<LoopingAnimation*>(child) != nullptr) {
            child->setGeometry(width() / 2 + (width() / 2 - side) / 2, (height() - side) / 2, side, side);
        } else if (button < rects.size()) {
            child->setGeometry(rects[button++]);
        }
    }
}

void Catastrophe::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillScreen(*this, painter);
    auto rects = buttonRects();
    auto text = catastropheText();
    int top = rects.front().top() - 24 - linesHeight(text);
    paintCentredLines(painter, QRect(width() / 10, top, width() * 2 / 5, height() - top), text, false);
    auto labels = buttonLabels();
    painter.setFont(screenFont(14, 600));
    for (std::size_t i = 0; i < rects.size(); ++i) {
        bool primary = i == 0;
        painter.fillRect(rects[i], QColor::fromRgba(primary ? palette::kAccent : palette::kPanel));
        painter.setPen(QColor::fromRgba(palette::kRegularLight));
        painter.drawText(rects[i], Qt::AlignCenter, QString::fromStdString(labels[i]));
    }
}

void Login::signIn() {
    if (busy_ || settings().users == nullptr) return;
    busy_ = true;
    message_.clear();
    QPointer<Login> self(this);
    settings().users->signIn(
        username_.text(), password_.text(),
        [self] {
            if (self) self->setState([&] { self->busy_ = false; });
        },
        [self](std::exception_ptr error) {
            if (!self) return;
            self->setState([&] {
                self->busy_ = false;
                self->message_ = errorText(error);
            });
        });
}

void Login::build(ui::Build& b) {
    b.add<ui::TextField>({.controller = &username_, .placeholder = "User name", .pixelSize = 14},
                         std::string("username"));
    b.add<ui::TextField>({.controller = &password_,
                          .placeholder = "Password",
                          .onSubmitted = [this](const std::string&) { signIn(); },
                          .pixelSize = 14},
                         std::string("password"));
    b.add<ui::ClickListener>({.onClick = [this](ui::PropagatingEvent&) { signIn(); },
                              .behavior = ui::HitTestBehavior::opaque});
}

void Login::layoutChildren() {
    auto children = childViews();
    const int width = 280;
    int x = (this->width() - width) / 2;
    int y = this->height() / 2 - 40;
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->setGeometry(x, y + static_cast<int>(i) * 40, width, 30);
    }
    if (children.size() == 3) {
        if (auto* field = dynamic_cast<ui::TextField*>(children[1])) {
            field->editor().setEchoMode(QLineEdit::Password);
        }
    }
}

void Login::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillScreen(*this, painter);
    QRect title(0, height() / 2 - 110, width(), 40);
    painter.setFont(screenFont(24, 600));
    painter.setPen(QColor::fromRgba(palette::kRegularLight));
    painter.drawText(title, Qt::AlignCenter, "Sign in to Kavo");
    int width = 280;
    int x = (this->width() - width) / 2;
    int y = this->height() / 2 - 40;
    painter.setPen(QColor::fromRgba(palette::kBorder));
    for (int i = 0; i < 2; ++i) painter.drawRect(x - 1, y + i * 40 - 1, width + 1, 31);
    painter.fillRect(x, y + 80, width, 30, QColor::fromRgba(palette::kAccent));
    painter.setPen(QColor::fromRgba(palette::kRegularLight));
    painter.setFont(screenFont(14, 600));
    painter.drawText(QRect(x, y + 80, width, 30), Qt::AlignCenter, busy_ ? "Signing in..." : "Sign in");
    if (!message_.empty()) {
        painter.setPen(QColor(0xFF, 0x6B, 0x6B));
        painter.drawText(QRect(0, y + 120, this->width(), 30), Qt::AlignCenter,
                         QString::fromStdString(message_));
    }
}

void Home::initState() {
    if (settings().api == nullptr) return;
    QPointer<Home> self(this);
    api::loadRecentFiles(
        *settings().api,
        [self](std::vector<api::RecentFile> files) {
            if (!self || !self->mounted()) return;
            self->files_ = std::move(files);
            self->loaded_ = true;
            self->update();
        },
        [self](std::exception_ptr error) {
            if (self && self->mounted()) {
                self->loaded_ = true;
                self->update();
            }
            handleUncaughtError(error);
        });
}

void Home::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillScreen(*this, painter);
    // Title strip with the user's name, then the recents.
    painter.fillRect(QRect(0, 0, width(), 39), QColor::fromRgba(palette::kPanel));
    painter.fillRect(QRect(0, 39, width(), 1), QColor::fromRgba(palette::kBorder));
    painter.setPen(QColor::fromRgba(palette::kRegularLight));
    painter.setFont(screenFont(13, 600));
    painter.drawText(QRect(16, 0, width() - 32, 39), Qt::AlignVCenter | Qt::AlignLeft, "Home");
    painter.setPen(QColor::fromRgba(palette::kRegularGrey));
    painter.drawText(QRect(16, 0, width() - 32, 39), Qt::AlignVCenter | Qt::AlignRight,
                     QString::fromStdString(settings().username));
    painter.setPen(QColor::fromRgba(palette::kRegularLight));
    painter.setFont(screenFont(18, 600));
    painter.drawText(QRect(32, 64, width() - 64, 30), Qt::AlignLeft | Qt::AlignVCenter, "Recents");
    painter.setFont(screenFont(13, 400));
    int y = 110;
    if (loaded_ && files_.empty()) {
        painter.setPen(QColor::fromRgba(palette::kRegularGrey));
        painter.drawText(QRect(32, y, width() - 64, 24), Qt::AlignLeft | Qt::AlignVCenter,
                         "No recent files yet.");
    }
    for (const auto& file : files_) {
        painter.fillRect(QRect(32, y, width() - 64, 28), QColor::fromRgba(palette::kPanel));
        painter.setPen(QColor::fromRgba(palette::kRegularLight));
        painter.drawText(QRect(44, y, width() - 88, 28), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(file.name));
        y += 32;
    }
}

void CountDown::initState() {
    tick();
}

void CountDown::tick() {
    auto now = settings().now ? settings().now() : std::chrono::system_clock::now();
    remaining_ = remainingTimeout(now, settings().attempt);
    update();
    if (scheduler() == nullptr) return;
    timer_ = scheduler()->clock().startTimer(std::chrono::milliseconds(250), [this] { tick(); });
}

void CountDown::dispose() {
    timer_.cancel();
}

std::string CountDown::text() const {
    return localized("reconnecting_in") + " " +
           timeoutString(std::chrono::duration_cast<std::chrono::microseconds>(remaining_)) + "...";
}

void CountDown::reconnectNow() {
    if (settings().onReconnectNow) settings().onReconnectNow();
}

void CountDown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCentredLines(painter, rect(),
                      {{text()}, {localized("reconnect_now"), palette::kAccent, 14, 600, 12}});
}

void FileLoadProgressBar::initState() {
    subscribe();
}

void FileLoadProgressBar::didUpdate(const FileLoadProgressBarSettings& old) {
    if (old.file != settings().file) subscribe();
}

void FileLoadProgressBar::dispose() {
    subscription_ = {};
}

void FileLoadProgressBar::subscribe() {
    OpenFileContext* file = settings().file;
    subscription_ = file != nullptr ? file->changes().listen([this] { markNeedsBuild(); update(); })
                                    : utilities::Subscription();
}

bool FileLoadProgressBar::showing() const {
    return settings().file != nullptr && settings().file->syncProgress().has_value();
}

double FileLoadProgressBar::fraction() const {
    return showing() ? settings().file->syncProgress()->fraction() : 0.0;
}

std::string FileLoadProgressBar::text() const {
    if (!showing()) return {};
    return localized("loading_file") + " " + std::to_string(settings().file->syncProgress()->percent()) +
           "%";
}

void FileLoadProgressBar::paintEvent(QPaintEvent*) {
    if (!showing()) return;
    QPainter painter(this);
    int width = std::min(600, this->width());
    QRect column((this->width() - width) / 2, height() / 2 - 20, width, 40);
    QFont mono("monospace");
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    painter.setFont(mono);
    painter.setPen(QColor::fromRgba(palette::kRegularLight));
    painter.drawText(QRect(column.left(), column.top(), width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(text()));
    QRect track(column.left(), column.top() + 28, width, 4);
    painter.fillRect(track, QColor::fromRgba(palette::kBorder));
    painter.fillRect(QRect(track.topLeft(), QSize(static_cast<int>(width * fraction()), 4)),
                     QColor::fromRgba(palette::kAccent));
}

}  // namespace kavo::editor
