#pragma once

#include <string>
#include <string_view>

namespace kavo::editor {

enum class KavoEnvironment;

// The label at the right of the tab bar: the environment's word and the editor's version,
// " SKIA" added when the stage draws on the toolkit's canvas.
std::string versionLabelText(KavoEnvironment environment, bool nativeRendererEnabled);
// The theme colour the label takes.
std::string_view versionLabelColour(KavoEnvironment environment, bool hovered);
// Clicking the label opens the release notes.
void launchChangelogUrl();

}  // namespace kavo::editor
