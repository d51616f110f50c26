#pragma once

#include <optional>
#include <string>

#include <QColor>

#include "kavo_widgets/framework/view.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::editor {
class OpenFileContext;
}

namespace kavo::ui {

// The editor's active open file and its application-wide drag state, handed
// down from the app controller to the shared controls.
struct ActiveFile {
    editor::OpenFileContext* file = nullptr;
    // True while an application-wide drag operation is under way.
    const utilities::ValueListenable<bool>* dragging = nullptr;
    bool operator==(const ActiveFile&) const = default;

    // The nearest active file (null when none is active); makes `from` depend on it.
    static const ActiveFile* of(View& from);
};

// Colours of the theme by name, as the shared controls need them.
class ThemeColors {
public:
    virtual ~ThemeColors() = default;
    // The named colour ("border", "white", "panelDarkest", ...), if the theme has it.
    virtual std::optional<QColor> named(const std::string& name) const = 0;
    virtual QColor bodyText() const = 0;
    virtual QColor tertiaryText() const = 0;
};

struct ThemeScope {
    const ThemeColors* colors = nullptr;
    bool operator==(const ThemeScope&) const = default;
    static const ThemeColors* of(View& from);
};

}  // namespace kavo::ui
