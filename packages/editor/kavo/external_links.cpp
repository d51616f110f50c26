#include "editor/kavo/external_links.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/kavo_exception.hpp"

namespace kavo::editor {

namespace {

bool openWithDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

UrlOpener& urlOpenerSlot() {
    static UrlOpener opener = openWithDesktop;
    return opener;
}

bool isLaunchableScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "mailto") return !url.path().isEmpty();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

}  // namespace

void setUrlOpener(UrlOpener opener) {
    urlOpenerSlot() = opener ? std::move(opener) : UrlOpener(openWithDesktop);
}

void openUrlNow(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    // Anything but a web page or a mail address could start a program or open a local file.
    bool opened = address.isValid() && isLaunchableScheme(address) && urlOpenerSlot()(address);
    if (!opened) throw KavoException("Could not launch " + url, false);
}

void launchUrl(const std::string& url, bool /*newTab*/) {
    QTimer::singleShot(100, QCoreApplication::instance(), [url] { guarded([&] { openUrlNow(url); }); });
}

}  // namespace kavo::editor
