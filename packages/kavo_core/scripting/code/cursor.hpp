#pragma once

#include <cstdint>
#include <string>

namespace kavo::model {

// A position in a code file: a zero-based line index and a column in code
// points, ordered by line, then column.
struct CursorPosition {
    int64_t lineIndex = 0;
    int64_t codePointIndex = 0;

    auto operator<=>(const CursorPosition&) const = default;
};

// A caret or selection: `start` is where it began, `end` the caret; `first`
// and `last` are the earlier and the later of the two.
struct Cursor {
    CursorPosition start;
    CursorPosition end;

    Cursor() = default;
    Cursor(CursorPosition startPosition, CursorPosition endPosition)
        : start(startPosition), end(endPosition) {}
    explicit Cursor(CursorPosition at) : start(at), end(at) {}

    const CursorPosition& first() const { return start < end ? start : end; }
    const CursorPosition& last() const { return start < end ? end : start; }
    bool isCollapsed() const { return start == end; }
    bool operator==(const Cursor&) const = default;
};

}  // namespace kavo::model
