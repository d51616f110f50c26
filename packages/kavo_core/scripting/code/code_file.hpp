#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/store/id.hpp"
#include "fractional/fractional_index.hpp"
#include "kavo_core/document/code_file_compaction.hpp"
#include "kavo_core/generated/code_file_base.hpp"
#include "kavo_core/scripting/code/code_object.hpp"
#include "kavo_core/scripting/code/code_units.hpp"
#include "kavo_core/scripting/code/cursor.hpp"
#include "kavo_core/scripting/code/module_details.hpp"

namespace QCoro {
template <typename T>
class Task;
}

namespace kavo::model {

class AddOperation;
class CodeComponent;
struct HighlightResult;
class ScriptingWorkspace;
class CodeLine;
class EraseOperation;
class LocalCursor;

enum class CodeFileType { luau, wgsl, document, korvel };

// A line order, a character order and the offset added inside a run.
struct FractionalPosition {
    fractional::FractionalIndex lineOrder{-1, 1};
    fractional::FractionalIndex codePointOrder{-1, 1};
    int64_t offset = 0;
};

// A line order and the id of the character at the position.
struct CharIdPosition {
    fractional::FractionalIndex lineOrder{-1, 1};
    core::Id charId;
};

struct InsertOptions {
    std::vector<std::shared_ptr<class CodePoint>>* inserted = nullptr;
    LocalCursor* localCursor = nullptr;
    bool raw = false;
};

// The collaborative text of one script, shader or text document. Its lines,
// runs, points and cursors are document objects journaled under the file's
// own id, so undo in a code view stays inside the file. UI thread only.
class CodeFile : public CodeFileBase, public CodeObject, public CompactableCodeFile {
public:
    ~CodeFile() override;

    CodeFileType codeFileType() const;
    void setCodeFileType(CodeFileType type) { setCodeFileTypeValue(static_cast<int64_t>(type)); }
    bool isWGSL() const { return codeFileType() == CodeFileType::wgsl; }
    bool isKorvel() const { return codeFileType() == CodeFileType::korvel; }
    bool isDocument() const { return codeFileType() == CodeFileType::document; }

    const std::shared_ptr<const ModuleDetails>& moduleDetails() const { return moduleDetails_; }
    void setModuleDetails(std::shared_ptr<const ModuleDetails> details);
    bool checkReadOnly() const { return moduleDetails_ && moduleDetails_->isReadOnly(); }

    // ---- Reading ----
    const std::vector<CodeLine*>& lines();
    CodeLine* lineAtIndex(int64_t index);
    CodeLine* lineAt(const CursorPosition& position) { return lineAtIndex(position.lineIndex); }
    std::string text();
    std::string sourceText();
    std::string textRange(int64_t firstLine, int64_t lastLine);

    // ---- Maintenance ----
    void markNeedsLinesSorted() { needsLinesSorted_ = true; }
    // Marks the text changed and queues one workspace request for the
    // document's next dirt-cleaning pass.
    void markTextChanged();
    bool textChanged() const { return textChanged_; }
    const std::shared_ptr<ScriptingWorkspace>& workspace() const { return workspace_; }
    void setWorkspace(std::shared_ptr<ScriptingWorkspace> workspace);
    // Sends the text with a new revision; only the latest revision's answer
    // is applied.
    QCoro::Task<void> processTextChange();
    bool isProcessing() const { return isProcessing_; }
    int64_t sourceRevision() const { return sourceRevision_; }
    int64_t highlightVersion() const { return highlightVersion_; }
    const std::shared_ptr<const HighlightResult>& highlight() const { return highlight_; }
    // Edits spanning several batches hold text processing back meanwhile.
    void beginBatchGroup() { batchGroupDepth_++; }
    void endBatchGroup();
    void addCodeComponent(CodeComponent& component);
    void removeCodeComponent(CodeComponent& component);
    // Gives a code component this file's id, then adds it to the document.
    void addObject(const std::shared_ptr<core::Core>& object);
    // Gives the lines the orders 1/1, 2/1, ... in their current order; the
    // local cursors keep their columns.
    void renumberLines();
    // False while another collaborator's code cursors were last in this file,
    // or while a collaborator's code cursors cannot be known (a player of no
    // code editor): it may be editing the file.
    bool canCompact() const override;
    bool needsCompaction() override;
    void compactLines() override { compactRuns(); }
    int compactRuns();
    int convertPointsToRuns();

    static std::shared_ptr<CodeFile> fromText(std::string_view text, core::CoreContext& file,
                                              std::shared_ptr<const ModuleDetails> details);

    // ---- Editing ----
    void insertCodeUnits(const CodeUnits& units, const CursorPosition& position,
                         AddOperation& operation, InsertOptions options = {});
    fractional::FractionalIndex addIndent(CodeLine& line, AddOperation& operation, CodeLine& referenceLine,
                              bool afterReference,
                              std::optional<fractional::FractionalIndex> codePointOrder = std::nullopt,
                              std::optional<CursorPosition> position = std::nullopt,
                              std::optional<fractional::FractionalIndex> precedingOrder = std::nullopt);
    void eraseCursor(const Cursor& cursor, EraseOperation& operation, bool eraseCollapsed = false,
                     LocalCursor* localCursor = nullptr);
    void insert(const Cursor& cursor, std::string_view text);
    void append(std::string_view text);

    // ---- Cursors and undo ----
    const std::vector<LocalCursor*>& localCursors();
    void markLocalCursorsNeedSort() { localCursorsNeedSort_ = true; }
    LocalCursor& cursorToLocalCursor(const Cursor& cursor, LocalCursor& localCursor,
                                     bool resetIdeal = true);
    CursorPosition cursorPositionFromFractional(const fractional::FractionalIndex& lineOrder,
                                                const fractional::FractionalIndex& codePointOrder);
    CursorPosition cursorPositionFromCharId(const fractional::FractionalIndex& lineOrder,
                                            const core::Id& charId);
    CharIdPosition charIdAtCursorPosition(const CursorPosition& position);
    FractionalPosition fractionalAtCursorPosition(const CursorPosition& position);
    bool doChangesRecord(const core::CorePropertyChanges& changes) override;
    void prepTimeTravel(int64_t viewId);
    void endTimeTravel(int64_t viewId);

    void onAddedDirty() override;
    bool validate() override { return true; }
    void onRemoved() override;
    // While this file's removal takes its lines along.
    bool isBeingRemoved() const { return isBeingRemoved_; }

    // A run or point whose line a collaborator or an undo removed: the line
    // may come back under its id (an undo, a redo) and takes it again.
    void holdForLine(const core::Id& lineId, core::Core& element);

private:
    void adoptWaitingElements(CodeLine& line);

    void sortLinesIfNeeded();
    size_t lineIndexOfOrder(const fractional::FractionalIndex& order);
    void makeRoomForLineAfter(CodeLine& line);
    // Runs a renumbering of orders and puts the local cursors back on the
    // columns they had, which their stored orders no longer name.
    void keepingCursorColumns(const std::function<void()>& renumber);

    std::shared_ptr<const ModuleDetails> moduleDetails_ = std::make_shared<InitialModuleDetails>();
    std::vector<std::shared_ptr<CodeLine>> lines_;
    std::vector<CodeLine*> sortedLines_;
    bool needsLinesSorted_ = false;
    std::vector<std::shared_ptr<LocalCursor>> localCursors_;
    std::vector<LocalCursor*> sortedCursors_;
    bool localCursorsNeedSort_ = false;
    bool textChanged_ = false;
    std::shared_ptr<ScriptingWorkspace> workspace_;
    std::shared_ptr<const HighlightResult> highlight_;
    std::shared_ptr<const std::function<void()>> cleanStep_;
    bool isProcessing_ = false;
    int64_t sourceRevision_ = 0;
    int64_t highlightVersion_ = 0;
    int batchGroupDepth_ = 0;
    bool skipCursorOnlyEntries_ = false;
    std::set<LocalCursor*> timeTravelCursors_;
    std::unordered_map<core::Id, std::vector<std::weak_ptr<core::Core>>> waitingForLine_;
    bool isBeingRemoved_ = false;
};

}  // namespace kavo::model
