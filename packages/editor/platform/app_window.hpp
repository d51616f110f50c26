#pragma once

#include <functional>

#include <QSize>

class QWidget;

namespace kavo::editor {

inline constexpr QSize kMinimumWindowSize{600, 500};
inline constexpr QSize kDefaultWindowSize{1366, 768};
inline constexpr int kWindowSizeTolerance = 2;

// Whether a window of this size is set to the default size (and centred) once ready.
bool windowNeedsDefaultSize(QSize current);

// Moves the window so that its frame is centred in its screen's available area.
void centreOnScreen(QWidget& window);

// Once the window is ready: the minimum size, then the default size centred on its screen
// unless it is already within the tolerance of it.
void applyWindowLimits(QWidget& window);

// Calls onReady once, after the window's first expose and the first frame after it; the
// frame is asked for through requestFrame, which runs its argument after that frame.
void whenWindowReady(QWidget& window, std::function<void(std::function<void()>)> requestFrame,
                     std::function<void()> onReady);

}  // namespace kavo::editor
