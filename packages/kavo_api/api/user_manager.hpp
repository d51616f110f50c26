#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kavo_api/api/web_service_client.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::api {

// The signed-in user as the backend describes it.
struct Me {
    std::optional<int64_t> ownerId;
    std::string username;
    bool signedIn = false;
    // Signed in but without a team of their own yet.
    bool mustCreateTeam = false;
    // The record carries an OAuth link to finish (the sign-in view shows the link panel).
    bool oauthLink = false;
    // Set when loadMe was asked not to navigate.
    bool skipTravel = false;

    bool isSignedIn() const { return signedIn && ownerId.has_value(); }
    static Me fromJson(const nlohmann::json& json);
    friend bool operator==(const Me&, const Me&) = default;
};

// The signed-in user: loads it, signs in and out, and publishes every new record.
class UserManager {
public:
    explicit UserManager(WebServiceClient& api);

    // The latest record; empty until the first load answered.
    utilities::ValueNotifier<std::optional<Me>>& me() { return me_; }

    // GET /api/me. A 401 publishes a signed-out record; other failures go to onError
    // (a transport failure as HttpException) and publish nothing.
    void loadMe(std::function<void()> done, ErrorHandler onError, bool skipTravel = false);
    void signIn(const std::string& username, const std::string& password,
                std::function<void()> done, ErrorHandler onError);
    // Forgets the session at once and tells the backend; publishes a signed-out record.
    void logout();

private:
    WebServiceClient& api_;
    utilities::ValueNotifier<std::optional<Me>> me_;
};

// A file of the recents list.
struct RecentFile {
    int64_t id = 0;
    std::string name;
};

// GET /api/files/recents.
void loadRecentFiles(WebServiceClient& api, std::function<void(std::vector<RecentFile>)> onFiles,
                     ErrorHandler onError);

}  // namespace kavo::api
