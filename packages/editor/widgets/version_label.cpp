#include "editor/widgets/version_label.hpp"

#include "editor/kavo/external_links.hpp"
#include "editor/kavo/kavo.hpp"
#include "utilities/environment/configuration.hpp"
#include "utilities/environment/environment.hpp"

namespace kavo::editor {

std::string versionLabelText(KavoEnvironment environment, bool nativeRendererEnabled) {
    std::string_view word = "BETA";
    switch (environment) {
        case KavoEnvironment::development: word = "DEV"; break;
        case KavoEnvironment::uat: word = "UAT"; break;
        case KavoEnvironment::preprod: word = "EARLY ACCESS"; break;
        case KavoEnvironment::prod: word = "BETA"; break;
    }
    std::string text = std::string(word) + " " + std::string(utilities::kEditorVersion);
    if (!nativeRendererEnabled) text += " SKIA";
    return text;
}

std::string_view versionLabelColour(KavoEnvironment environment, bool hovered) {
    if (hovered) return "textPrimary";
    if (environment == KavoEnvironment::uat) return "warning";
    if (environment == KavoEnvironment::preprod) return "focus";
    return "textTertiary";
}

void launchChangelogUrl() {
    // The forum's host is a setting, like the other page hosts.
    launchUrl(utilities::getVariable("FORUM_HOST", "") + "/c/announcements/");
}

}  // namespace kavo::editor
