#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kavo::editor {

// The app's update check. Packages bring updates on this desktop, so nothing is installed
// here: the feed is read and, when asked interactively, the user is told whether a newer
// version exists and where to download it.
class UpdaterNative {
public:
    // Fetches an address; the body, or none when it could not be read.
    using Fetch = std::function<void(const std::string& url,
                                     std::function<void(std::optional<std::string> body)> done)>;
    // Tells the user the outcome of an interactive check.
    using Tell = std::function<void(const std::string& message)>;

    struct Options {
        std::string environment;     // "development", "uat", "preprod" or "prod"
        std::string feedUrl;         // empty: nothing to check
        std::string currentVersion;
        std::string downloadsUrl;
        Fetch fetch;                 // a plain network GET by default
        Tell tell;
    };

    explicit UpdaterNative(Options options);

    // Nothing in development or without a feed. In the background only the newest version is
    // noted; interactively the user is told.
    void checkUpdates(bool inBackground = false);
    const std::optional<std::string>& latestVersion() const { return latest_; }

    // The highest version the feed lists (an item's "version" element or an enclosure's
    // "version" attribute, any namespace); none when it lists none or is not XML.
    static std::optional<std::string> latestVersionInFeed(const std::string& feed);
    // Compares dotted versions part by part as numbers: negative, zero or positive.
    static int compareVersions(const std::string& a, const std::string& b);

private:
    Options options_;
    std::optional<std::string> latest_;
};

// The updater of this process: the feed of APPCAST_FEED_URL and the downloads page.
UpdaterNative& appUpdater();

}  // namespace kavo::editor
