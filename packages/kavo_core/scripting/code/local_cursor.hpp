#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/store/id.hpp"
#include "kavo_core/generated/local_cursor_base.hpp"
#include "kavo_core/scripting/code/code_component.hpp"
#include "kavo_core/scripting/code/cursor.hpp"

namespace kavo::model {

// One caret or selection of the local user, kept by line order and
// character order so that it stays on its characters while others type.
// Collaborators' cursors are LocalCursors of no document.
class LocalCursor : public LocalCursorBase {
public:
    LocalCursor() = default;
    static std::shared_ptr<LocalCursor> withViewId(int64_t viewId);

    int64_t viewId() const { return viewId_; }
    void setViewId(int64_t viewId) { viewId_ = viewId; }
    bool positionChanged() const { return positionChanged_; }
    void setPositionChanged(bool changed) { positionChanged_ = changed; }
    int64_t startOffset() const { return startOffset_; }
    int64_t endOffset() const { return endOffset_; }
    void setStartOffset(int64_t offset) { startOffset_ = offset; }
    void setEndOffset(int64_t offset) { endOffset_ = offset; }
    const std::optional<core::Id>& startCharId() const { return startCharId_; }
    const std::optional<core::Id>& endCharId() const { return endCharId_; }
    void setStartCharId(std::optional<core::Id> id) { startCharId_ = id; }
    void setEndCharId(std::optional<core::Id> id) { endCharId_ = id; }
    int64_t idealCodePointIndex() const { return idealCodePointIndex_; }
    void setIdealCodePointIndex(int64_t index) { idealCodePointIndex_ = index; }
    int64_t resetIdealCodePointIndex() { return idealCodePointIndex_ = -1; }

    // Collapsed at 0:0 without a code file.
    Cursor cursor() const;
    Cursor computeCursor(CodeFile& codeFile) const;
    std::string toString() const override;

protected:
    void startLineIndexChanged(const fractional::FractionalIndex& from, const fractional::FractionalIndex& to) override;
    void startCodePointIndexChanged(const fractional::FractionalIndex& from,
                                    const fractional::FractionalIndex& to) override;
    void endLineIndexChanged(const fractional::FractionalIndex& from, const fractional::FractionalIndex& to) override;
    void endCodePointIndexChanged(const fractional::FractionalIndex& from, const fractional::FractionalIndex& to) override;

private:
    void positionMoved();

    int64_t viewId_ = 0;
    bool positionChanged_ = true;
    int64_t startOffset_ = 0;
    int64_t endOffset_ = 0;
    std::optional<core::Id> startCharId_;
    std::optional<core::Id> endCharId_;
    int64_t idealCodePointIndex_ = -1;
};

}  // namespace kavo::model
