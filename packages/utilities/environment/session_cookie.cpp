#include "utilities/environment/session_cookie.hpp"

#include <QString>
#include <QUrl>

#include <optional>
#include <tuple>

namespace kavo::utilities {
namespace {

std::optional<std::tuple<QString, QString, int>> originOf(std::string_view text) {
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("ws")) scheme = QStringLiteral("http");
    if (scheme == QLatin1String("wss")) scheme = QStringLiteral("https");
    int defaultPort = -1;
    if (scheme == QLatin1String("http")) defaultPort = 80;
    if (scheme == QLatin1String("https")) defaultPort = 443;
    if (defaultPort < 0) return std::nullopt;
    return std::make_tuple(scheme, url.host().toLower(), url.port(defaultPort));
}

}  // namespace

bool cookieMatchesOrigin(std::string_view cookieOrigin, std::string_view url) {
    const auto a = originOf(cookieOrigin);
    const auto b = originOf(url);
    return a && b && *a == *b;
}

}  // namespace kavo::utilities
