#include "kavo_api/api/user_manager.hpp"

#include <nlohmann/json.hpp>

#include "kavo_api/api/api_exception.hpp"

namespace kavo::api {

Me Me::fromJson(const nlohmann::json& json) {
    Me me;
    if (!json.is_object()) return me;
    if (json.contains("ownerId") && json["ownerId"].is_number_integer())
        me.ownerId = json["ownerId"].get<int64_t>();
    if (json.contains("username") && json["username"].is_string())
        me.username = json["username"].get<std::string>();
    me.signedIn = json.value("signedIn", false);
    me.oauthLink = json.contains("oauth") && !json["oauth"].is_null();
    bool hasOwnTeam = json.contains("teams") && json["teams"].is_array() && !json["teams"].empty();
    me.mustCreateTeam = me.signedIn && !hasOwnTeam;
    return me;
}

UserManager::UserManager(WebServiceClient& api) : api_(api) {}

void UserManager::loadMe(std::function<void()> done, ErrorHandler onError, bool skipTravel) {
    api_.get(
        "/api/me",
        [this, done, skipTravel](const nlohmann::json& json) {
            Me me = Me::fromJson(json);
            me.skipTravel = skipTravel;
            me_.setValue(me);
            done();
        },
        [this, done, onError](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const ApiException& e) {
                if (e.statusCode() == 401) {
                    me_.setValue(Me{});
                    done();
                    return;
                }
            } catch (...) {
            }
            onError(error);
        });
}

void UserManager::signIn(const std::string& username, const std::string& password,
                         std::function<void()> done, ErrorHandler onError) {
    nlohmann::json body = {{"username", username}, {"password", password}};
    api_.post(
        "/signin", body,
        [this, done, onError](const nlohmann::json&) { loadMe(done, onError); }, onError);
}

void UserManager::logout() {
    if (api_.sessionCookie()) {
        api_.post("/api/signout", nlohmann::json::object(), [](const nlohmann::json&) {},
                  [](std::exception_ptr) {});
    }
    api_.clearSession();
    me_.setValue(Me{});
}

void loadRecentFiles(WebServiceClient& api, std::function<void(std::vector<RecentFile>)> onFiles,
                     ErrorHandler onError) {
    api.get(
        "/api/files/recents",
        [onFiles = std::move(onFiles)](const nlohmann::json& json) {
            std::vector<RecentFile> files;
            if (json.is_object() && json.contains("files") && json["files"].is_array()) {
                for (const auto& file : json["files"]) {
                    if (!file.is_object()) continue;
                    RecentFile entry;
                    if (file.contains("id") && file["id"].is_number_integer())
                        entry.id = file["id"].get<int64_t>();
                    if (file.contains("name") && file["name"].is_string())
                        entry.name = file["name"].get<std::string>();
                    files.push_back(std::move(entry));
                }
            }
            onFiles(std::move(files));
        },
        std::move(onError));
}

}  // namespace kavo::api
