#include "kavo_core/scripting/code/local_cursor.hpp"

#include "kavo_core/scripting/code/code_file.hpp"
#include "kavo_core/scripting/code/code_units.hpp"

namespace kavo::model {

std::shared_ptr<LocalCursor> LocalCursor::withViewId(int64_t viewId) {
    auto cursor = std::make_shared<LocalCursor>();
    cursor->viewId_ = viewId;
    return cursor;
}

Cursor LocalCursor::cursor() const {
    CodeFile* file = codeFile();
    if (file == nullptr) return Cursor(CursorPosition{});
    return computeCursor(*file);
}

Cursor LocalCursor::computeCursor(CodeFile& codeFile) const {
    if (!startCharId_ || !endCharId_) {
        CursorPosition start =
            codeFile.cursorPositionFromFractional(startLineIndex(), startCodePointIndex());
        CursorPosition end =
            codeFile.cursorPositionFromFractional(endLineIndex(), endCodePointIndex());
        if (codeRunsEnabled()) {
            if (startOffset_ > 0) start.codePointIndex += startOffset_;
            if (endOffset_ > 0) end.codePointIndex += endOffset_;
        }
        return Cursor(start, end);
    }
    return Cursor(codeFile.cursorPositionFromCharId(startLineIndex(), *startCharId_),
                  codeFile.cursorPositionFromCharId(endLineIndex(), *endCharId_));
}

std::string LocalCursor::toString() const {
    const Cursor resolved = cursor();
    const auto show = [](const CursorPosition& p) {
        return std::to_string(p.lineIndex) + ":" + std::to_string(p.codePointIndex);
    };
    return "LocalCursor-> (" + startLineIndex().toString() + ", " +
           startCodePointIndex().toString() + "), (" + endLineIndex().toString() + ", " +
           endCodePointIndex().toString() + ") -> " + show(resolved.start) + "-" +
           show(resolved.end);
}

void LocalCursor::positionMoved() {
    positionChanged_ = true;
    if (CodeFile* file = codeFile()) file->markLocalCursorsNeedSort();
}

void LocalCursor::startLineIndexChanged(const fractional::FractionalIndex&, const fractional::FractionalIndex&) {
    positionMoved();
}
void LocalCursor::startCodePointIndexChanged(const fractional::FractionalIndex&, const fractional::FractionalIndex&) {
    positionMoved();
}
void LocalCursor::endLineIndexChanged(const fractional::FractionalIndex&, const fractional::FractionalIndex&) {
    positionMoved();
}
void LocalCursor::endCodePointIndexChanged(const fractional::FractionalIndex&, const fractional::FractionalIndex&) {
    positionMoved();
}

}  // namespace kavo::model
