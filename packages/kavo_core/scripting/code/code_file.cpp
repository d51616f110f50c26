#include "kavo_core/scripting/code/code_file.hpp"

#include <algorithm>

#include <QCoro/QCoroTask>

#include "core/collab/coop_context.hpp"
#include "core/store/core_context.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "core/store/core_property_changes.hpp"
#include "core/store/scope_exit.hpp"
#include "kavo_core/scripting/code/code_line.hpp"
#include "kavo_core/scripting/code/code_operations.hpp"
#include "kavo_core/scripting/code/code_player_data.hpp"
#include "kavo_core/scripting/code/local_cursor.hpp"
#include "kavo_core/scripting/code/scripting_workspace.hpp"
#include "utilities/async/frame_debounce.hpp"

namespace kavo::model {

CodeFile::~CodeFile() = default;

CodeFileType CodeFile::codeFileType() const {
    const int64_t value = codeFileTypeValue();
    if (value < 0 || value > static_cast<int64_t>(CodeFileType::korvel)) return CodeFileType::luau;
    return static_cast<CodeFileType>(value);
}

void CodeFile::setModuleDetails(std::shared_ptr<const ModuleDetails> details) {
    moduleDetails_ = details ? std::move(details) : std::make_shared<InitialModuleDetails>();
}

void CodeFile::sortLinesIfNeeded() {
    if (!needsLinesSorted_ && sortedLines_.size() == lines_.size()) return;
    sortedLines_.clear();
    for (auto& line : lines_) sortedLines_.push_back(line.get());
    std::sort(sortedLines_.begin(), sortedLines_.end(), [](CodeLine* a, CodeLine* b) {
        return codeElementLess(a->order(), a->id(), b->order(), b->id());
    });
    for (size_t i = 0; i < sortedLines_.size(); i++) {
        sortedLines_[i]->setLineNumber(static_cast<int64_t>(i));
    }
    needsLinesSorted_ = false;
}

const std::vector<CodeLine*>& CodeFile::lines() {
    sortLinesIfNeeded();
    return sortedLines_;
}

CodeLine* CodeFile::lineAtIndex(int64_t index) {
    const auto& lines = this->lines();
    if (index < 0 || index >= static_cast<int64_t>(lines.size())) return nullptr;
    return lines[static_cast<size_t>(index)];
}

std::string CodeFile::text() {
    const auto& lines = this->lines();
    if (lines.empty()) return sourceString();
    std::string result;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0) result += '\n';
        lines[i]->appendToStringBuffer(result);
    }
    return result;
}

std::string CodeFile::sourceText() {
    std::string result = text();
    return result.empty() ? sourceString() : result;
}

std::string CodeFile::textRange(int64_t firstLine, int64_t lastLine) {
    std::vector<std::string> texts;
    if (lines().empty() && !sourceString().empty()) {
        std::string_view source = sourceString();
        size_t start = 0;
        while (true) {
            const size_t end = source.find('\n', start);
            texts.emplace_back(source.substr(start, end == std::string_view::npos ? end : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    } else {
        for (CodeLine* line : lines()) texts.push_back(line->text());
    }
    if (firstLine < 1 || lastLine > static_cast<int64_t>(texts.size()) || lastLine < firstLine) {
        return {};
    }
    std::string result;
    for (int64_t n = firstLine; n <= lastLine; n++) {
        if (n > firstLine) result += '\n';
        result += std::to_string(n) + ": " + texts[static_cast<size_t>(n - 1)];
    }
    return result;
}

void CodeFile::markTextChanged() {
    textChanged_ = true;
    auto* document = dynamic_cast<KavoFile*>(nullableContext());
    if (document == nullptr) return;
    if (!cleanStep_) {
        std::weak_ptr<CodeFile> weak = std::static_pointer_cast<CodeFile>(shared_from_this());
        cleanStep_ = std::make_shared<const std::function<void()>>([weak] {
            auto self = weak.lock();
            if (self && self->textChanged_ && self->batchGroupDepth_ == 0) {
                self->processTextChange();
            }
        });
    }
    document->dirty(cleanStep_);
    // A view that draws before the next cleaning pass still gets fresh highlighting.
    utilities::frameDebounce(cleanStep_);
}

void CodeFile::endBatchGroup() {
    if (batchGroupDepth_ > 0) batchGroupDepth_--;
    if (batchGroupDepth_ == 0 && textChanged_) markTextChanged();
}

void CodeFile::setWorkspace(std::shared_ptr<ScriptingWorkspace> workspace) {
    if (workspace != workspace_) isProcessing_ = false;
    workspace_ = std::move(workspace);
}

QCoro::Task<void> CodeFile::processTextChange() {
    if (dynamic_cast<const InitialModuleDetails*>(moduleDetails_.get()) != nullptr) co_return;
    textChanged_ = false;
    auto workspace = workspace_;
    if (!workspace || workspace->isClosed()) co_return;
    const int64_t revision = ++sourceRevision_;
    isProcessing_ = true;
    std::weak_ptr<CodeFile> weak = std::static_pointer_cast<CodeFile>(shared_from_this());
    const std::string uniqueId = moduleDetails_->uniqueId();
    const std::string moduleName = moduleDetails_->moduleName();
    std::string source = sourceText();
    std::optional<HighlightResult> result;
    try {
        switch (codeFileType()) {
            case CodeFileType::wgsl:
                result = co_await workspace->setWGSLScriptSource(uniqueId, moduleName, std::move(source));
                break;
            case CodeFileType::korvel:
                result = co_await workspace->setKorvelSource(uniqueId, moduleName, std::move(source));
                break;
            case CodeFileType::document:
                result = co_await workspace->setDocumentSource(uniqueId, moduleName, std::move(source), "", "");
                break;
            case CodeFileType::luau:
                result = co_await workspace->setScriptSource(uniqueId, moduleName, std::move(source));
                break;
        }
    } catch (const ScriptingWorkspaceClosedError&) {
        // The file may be gone by now; only a live, current request clears the flag.
        if (auto self = weak.lock(); self && self->sourceRevision_ == revision) {
            self->isProcessing_ = false;
        }
        co_return;
    } catch (...) {
        if (auto self = weak.lock()) self->isProcessing_ = false;
        throw;
    }
    auto self = weak.lock();
    if (!self || self->sourceRevision_ != revision) co_return;
    self->isProcessing_ = false;
    self->highlight_ = std::make_shared<const HighlightResult>(std::move(*result));
    self->highlightVersion_++;
}

void CodeFile::addCodeComponent(CodeComponent& component) {
    if (auto* line = dynamic_cast<CodeLine*>(&component)) {
        lines_.push_back(std::static_pointer_cast<CodeLine>(line->shared_from_this()));
        needsLinesSorted_ = true;
        markTextChanged();
        adoptWaitingElements(*line);
    } else if (auto* cursor = dynamic_cast<LocalCursor*>(&component)) {
        localCursors_.push_back(std::static_pointer_cast<LocalCursor>(cursor->shared_from_this()));
        localCursorsNeedSort_ = true;
    }
}

void CodeFile::removeCodeComponent(CodeComponent& component) {
    if (dynamic_cast<CodeLine*>(&component) != nullptr) {
        std::erase_if(lines_, [&](const auto& line) { return line.get() == &component; });
        needsLinesSorted_ = true;
        markTextChanged();
    } else if (dynamic_cast<LocalCursor*>(&component) != nullptr) {
        std::erase_if(localCursors_, [&](const auto& cursor) { return cursor.get() == &component; });
        localCursorsNeedSort_ = true;
    }
}

void CodeFile::holdForLine(const core::Id& lineId, core::Core& element) {
    auto& waiting = waitingForLine_[lineId];
    std::erase_if(waiting, [](const auto& held) { return held.expired(); });
    waiting.push_back(element.weak_from_this());
}

void CodeFile::adoptWaitingElements(CodeLine& line) {
    auto found = waitingForLine_.find(line.id());
    if (found == waitingForLine_.end()) return;
    auto waiting = std::move(found->second);
    waitingForLine_.erase(found);
    for (const auto& held : waiting) {
        auto element = held.lock();
        if (!element || !element->isHeld()) continue;
        if (auto* run = dynamic_cast<CodeRun*>(element.get())) {
            if (run->line() == nullptr && run->lineId() == line.id()) run->setLine(&line);
        } else if (auto* point = dynamic_cast<CodePoint*>(element.get())) {
            if (point->line() == nullptr && point->lineId() == line.id()) point->setLine(&line);
        }
    }
}

void CodeFile::addObject(const std::shared_ptr<core::Core>& object) {
    if (auto* component = dynamic_cast<CodeComponent*>(object.get())) {
        component->setCodeFileId(id());
    }
    context().addObject(object);
}

void CodeFile::renumberLines() {
    keepingCursorColumns([this] {
        std::vector<CodeLine*> ordered = lines();
        int64_t next = 1;
        for (CodeLine* line : ordered) line->setOrder(fractional::FractionalIndex(next++, 1));
        needsLinesSorted_ = true;
    });
}

void CodeFile::keepingCursorColumns(const std::function<void()>& renumber) {
    std::vector<std::pair<std::shared_ptr<LocalCursor>, Cursor>> columns;
    for (const auto& cursor : localCursors_) columns.emplace_back(cursor, cursor->computeCursor(*this));
    renumber();
    for (const auto& [cursor, cursorColumns] : columns) cursorToLocalCursor(cursorColumns, *cursor, false);
    localCursorsNeedSort_ = true;
}

bool CodeFile::canCompact() const {
    const auto* coop = dynamic_cast<const core::CoopContext*>(nullableContext());
    if (coop == nullptr) return true;
    const std::optional<int64_t> self = coop->coopClientId();
    for (const auto& player : coop->players()) {
        if (self && player->clientId() == *self) continue;
        const auto* codePlayer = dynamic_cast<const CodePlayer*>(player.get());
        if (codePlayer == nullptr || codePlayer->codeFileId() == id()) return false;
    }
    return true;
}

bool CodeFile::needsCompaction() {
    for (CodeLine* line : lines()) {
        const auto& runs = line->sortedRuns();
        for (size_t i = 0; i < runs.size(); i++) {
            if (runs[i]->effectiveLength() < runs[i]->codePointCount()) return true;
            if (i + 1 < runs.size() && runs[i]->canMergeWith(*runs[i + 1])) return true;
        }
    }
    return false;
}

int CodeFile::compactRuns() {
    int merged = 0;
    for (CodeLine* line : std::vector<CodeLine*>(lines())) merged += line->compactRuns();
    return merged;
}

int CodeFile::convertPointsToRuns() {
    std::vector<std::pair<LocalCursor*, Cursor>> remembered;
    for (LocalCursor* cursor : localCursors()) remembered.emplace_back(cursor, cursor->cursor());
    int converted = 0;
    for (CodeLine* line : std::vector<CodeLine*>(lines())) {
        converted += line->convertPointsToRuns(context());
    }
    if (converted == 0) return 0;
    needsLinesSorted_ = true;
    const auto lineCount = static_cast<int64_t>(lines().size());
    for (auto& [cursor, position] : remembered) {
        position.start.lineIndex = std::clamp<int64_t>(position.start.lineIndex, 0, lineCount - 1);
        position.end.lineIndex = std::clamp<int64_t>(position.end.lineIndex, 0, lineCount - 1);
        cursor->setStartCharId(std::nullopt);
        cursor->setEndCharId(std::nullopt);
        cursorToLocalCursor(position, *cursor, false);
        cursor->setPositionChanged(true);
    }
    return converted;
}

std::shared_ptr<CodeFile> CodeFile::fromText(std::string_view text, core::CoreContext& context,
                                             std::shared_ptr<const ModuleDetails> details) {
    const CodeUnits units = toCodeUnits(text);
    std::shared_ptr<CodeFile> file;
    context.batchSync(
        [&] {
            file = std::make_shared<CodeFile>();
            file->setModuleDetails(std::move(details));
            context.addObject(file);
            const auto addLine = [&](int64_t order) {
                auto line = std::make_shared<CodeLine>();
                line->setOrder(fractional::FractionalIndex(order, 1));
                file->addObject(line);
                return line;
            };
            if (units.empty()) {
                addLine(1);
                return;
            }
            int64_t lineOrder = 1;
            size_t start = 0;
            while (start < units.size()) {
                size_t end = start;
                while (end < units.size() && units[end] != '\n') end++;
                auto line = addLine(lineOrder++);
                if (end > start) {
                    if (codeRunsEnabled()) {
                        auto run = std::make_shared<CodeRun>();
                        run->setText(toUtf8(units, start, end));
                        run->setId(context.reserveObjectIds(run->implicitIdCount()));
                        run->setOrder(fractional::FractionalIndex(1, 1));
                        run->setLineId(line->id());
                        context.addObject(run);
                    } else {
                        for (size_t i = start; i < end; i++) {
                            auto point = std::make_shared<CodePoint>();
                            point->setUnit(units[i]);
                            point->setOrder(fractional::FractionalIndex(static_cast<int64_t>(i - start + 1), 1));
                            point->setLineId(line->id());
                            context.addObject(point);
                        }
                    }
                }
                start = end + 1;
            }
        },
        [&context] {
            core::CaptureOptions options;
            options.recordToJournal = false;
            context.captureJournalEntry(options);
        });
    return file;
}

void CodeFile::onAddedDirty() {
    auto* context = nullableContext();
    if (context == nullptr) return;
    if (lines_.empty() && context->isApplyingJournalEntry()) {
        for (const auto& line : context->objectsOfType<CodeLine>()) {
            if (line->codeFileId() == id() && line->codeFile() == nullptr) line->setCodeFile(this);
        }
    }
}

void CodeFile::onRemoved() {
    auto* context = nullableContext();
    std::vector<std::shared_ptr<CodeLine>> lines = lines_;
    if (context != nullptr && !context->isApplyingJournalEntry()) {
        isBeingRemoved_ = true;
        core::ScopeExit removed([this] { isBeingRemoved_ = false; });
        for (auto& line : lines) context->removeObject(*line);
    }
    for (auto& line : lines_) line->detachCodeFile();
    for (auto& cursor : localCursors_) cursor->detachCodeFile();
    waitingForLine_.clear();
    if (cleanStep_) utilities::cancelFrameDebounce(cleanStep_);
    lines_.clear();
    sortedLines_.clear();
    localCursors_.clear();
    sortedCursors_.clear();
    CodeFileBase::onRemoved();
}

// ---- Cursors ----

const std::vector<LocalCursor*>& CodeFile::localCursors() {
    if (localCursorsNeedSort_ || sortedCursors_.size() != localCursors_.size()) {
        sortedCursors_.clear();
        for (auto& cursor : localCursors_) sortedCursors_.push_back(cursor.get());
        std::stable_sort(sortedCursors_.begin(), sortedCursors_.end(),
                         [](LocalCursor* a, LocalCursor* b) {
                             if (!(a->startLineIndex() == b->startLineIndex())) {
                                 return a->startLineIndex() < b->startLineIndex();
                             }
                             return a->startCodePointIndex() < b->startCodePointIndex();
                         });
        localCursorsNeedSort_ = false;
    }
    return sortedCursors_;
}

size_t CodeFile::lineIndexOfOrder(const fractional::FractionalIndex& order) {
    const auto& lines = this->lines();
    auto it = std::lower_bound(lines.begin(), lines.end(), order,
                               [](CodeLine* line, const fractional::FractionalIndex& value) {
                                   return line->order() < value;
                               });
    return static_cast<size_t>(it - lines.begin());
}

CursorPosition CodeFile::cursorPositionFromFractional(const fractional::FractionalIndex& lineOrder,
                                                      const fractional::FractionalIndex& codePointOrder) {
    const size_t index = lineIndexOfOrder(lineOrder);
    if (index >= lines().size()) return {};
    CodeLine* line = lines()[index];
    int64_t column = 0;
    if (line->hasRuns()) {
        column = line->resolveRunPosition(codePointOrder);
    } else {
        const auto& points = line->points();
        column = std::lower_bound(points.begin(), points.end(), codePointOrder,
                                  [](CodePoint* point, const fractional::FractionalIndex& value) {
                                      return point->order() < value;
                                  }) -
                 points.begin();
    }
    return {static_cast<int64_t>(index), column};
}

CursorPosition CodeFile::cursorPositionFromCharId(const fractional::FractionalIndex& lineOrder,
                                                  const core::Id& charId) {
    const size_t index = lineIndexOfOrder(lineOrder);
    if (index >= lines().size()) return {};
    CodeLine* line = lines()[index];
    if (charId.isZero()) return {static_cast<int64_t>(index), 0};
    int64_t column = line->indexOfCharId(charId);
    if (column < 0) column = line->totalCodeUnitCount();
    return {static_cast<int64_t>(index), column};
}

CharIdPosition CodeFile::charIdAtCursorPosition(const CursorPosition& position) {
    const auto& lines = this->lines();
    if (lines.empty() || position.lineIndex < 0) return {};
    CodeLine* line = lines[static_cast<size_t>(
        std::min<int64_t>(position.lineIndex, static_cast<int64_t>(lines.size()) - 1))];
    core::Id id = line->charIdAtIndex(position.codePointIndex);
    const int64_t count = line->totalCodeUnitCount();
    if (id.isZero() && count > 0) {
        const core::Id last = line->charIdAtIndex(count - 1);
        if (!last.isZero()) id = line->sentinelCharIdFor(last.client());
    }
    return {line->order(), id};
}

FractionalPosition CodeFile::fractionalAtCursorPosition(const CursorPosition& position) {
    const auto& lines = this->lines();
    if (lines.empty() || position.lineIndex < 0) return {};
    CodeLine* line = lines[static_cast<size_t>(
        std::min<int64_t>(position.lineIndex, static_cast<int64_t>(lines.size()) - 1))];
    if (codeRunsEnabled() && line->hasRuns()) {
        auto [order, offset] = line->codePointFractionalIndexWithOffset(position.codePointIndex);
        return {line->order(), order, offset};
    }
    return {line->order(), line->codePointFractionalIndex(position.codePointIndex), 0};
}

LocalCursor& CodeFile::cursorToLocalCursor(const Cursor& cursor, LocalCursor& localCursor,
                                           bool resetIdeal) {
    const FractionalPosition start = fractionalAtCursorPosition(cursor.start);
    const FractionalPosition end = fractionalAtCursorPosition(cursor.end);
    if (resetIdeal) localCursor.resetIdealCodePointIndex();
    localCursor.setStartLineIndex(start.lineOrder);
    localCursor.setStartCodePointIndex(start.codePointOrder);
    localCursor.setStartOffset(start.offset);
    localCursor.setEndLineIndex(end.lineOrder);
    localCursor.setEndCodePointIndex(end.codePointOrder);
    localCursor.setEndOffset(end.offset);
    return localCursor;
}

bool CodeFile::doChangesRecord(const core::CorePropertyChanges& changes) {
    if (!skipCursorOnlyEntries_) return true;
    for (const auto& [objectId, objectChanges] : changes.changes()) {
        if (objectChanges->typeKey() != LocalCursor::typeKey) return true;
    }
    return false;
}

void CodeFile::prepTimeTravel(int64_t viewId) {
    timeTravelCursors_.clear();
    skipCursorOnlyEntries_ = true;
    try {
        context().captureJournalEntry();
    } catch (...) {
        skipCursorOnlyEntries_ = false;
        throw;
    }
    skipCursorOnlyEntries_ = false;
    for (LocalCursor* cursor : localCursors()) {
        if (cursor->viewId() == viewId) timeTravelCursors_.insert(cursor);
        cursor->setPositionChanged(false);
    }
}

void CodeFile::endTimeTravel(int64_t viewId) {
    bool changedHands = false;
    for (LocalCursor* cursor : localCursors()) {
        if (!cursor->positionChanged()) continue;
        timeTravelCursors_.erase(cursor);
        if (cursor->viewId() != viewId) {
            cursor->setViewId(viewId);
            changedHands = true;
        }
    }
    if (changedHands) {
        for (LocalCursor* cursor : timeTravelCursors_) cursor->setViewId(0);
    }
    timeTravelCursors_.clear();
}

void CodeFile::makeRoomForLineAfter(CodeLine& line) {
    const auto& lines = this->lines();
    const auto index = static_cast<size_t>(line.lineNumber());
    bool crowded = codeOrderNearLimit(line.order());
    if (index + 1 < lines.size()) crowded = crowded || codeOrderNearLimit(lines[index + 1]->order());
    if (crowded) renumberLines();
}

// ---- Whole edits ----

void CodeFile::insert(const Cursor& cursor, std::string_view text) {
    if (checkReadOnly()) return;
    auto& context = this->context();
    const std::string copied(text);
    context.batchSync(
        [&] {
            if (cursor.isCollapsed()) return;
            EraseOperation erase;
            eraseCursor(cursor, erase);
            erase.process();
        },
        [self = std::static_pointer_cast<CodeFile>(shared_from_this()), &context, cursor, copied] {
            if (!self->isHeld()) return;
            context.batchSyncAndCapture([&] {
                AddOperation add(*self);
                self->insertCodeUnits(toCodeUnits(copied), cursor.first(), add);
                add.process();
            });
        });
}

void CodeFile::append(std::string_view text) {
    if (checkReadOnly() || lines().empty()) return;
    CodeLine* last = lines().back();
    const CursorPosition end{static_cast<int64_t>(lines().size()) - 1, last->totalCodeUnitCount()};
    insert(Cursor(end), text);
}

}  // namespace kavo::model
