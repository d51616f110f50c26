#pragma once

namespace kavo::editor {

// An open file as the app controller drives it. The open-file work completes it; here it
// is what the frame callback and the drag flag need.
class OpenFileContext {
public:
    virtual ~OpenFileContext() = default;
    // Advances the file's animations; true while something still moves.
    virtual bool advance(double elapsedSeconds) = 0;
    virtual bool isEditable() const = 0;
};

}  // namespace kavo::editor
