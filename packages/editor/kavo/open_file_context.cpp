#include "editor/kavo/open_file_context.hpp"

#include <cmath>

namespace kavo::editor {

int SyncProgress::percent() const {
    return static_cast<int>(std::lround(fraction() * 100.0));
}

}  // namespace kavo::editor
