#pragma once

#include <functional>
#include <string>

class QUrl;

namespace kavo::editor {

// Hands an address to the system browser or mail program; false when nothing took it.
using UrlOpener = std::function<bool(const QUrl& url)>;

// Replaces how addresses are opened; an empty opener puts the desktop service back.
void setUrlOpener(UrlOpener opener);

// Opens the address now. Only http, https and mailto addresses go out: anything else, or an
// address the platform refuses, throws a non-catastrophic KavoException
// "Could not launch <address>".
void openUrlNow(const std::string& url);

// Opens the address after 100 ms; a failure goes to the error policy, which only reports it.
// The desktop has no browser targets, so `newTab` changes nothing here.
void launchUrl(const std::string& url, bool newTab = true);

}  // namespace kavo::editor
