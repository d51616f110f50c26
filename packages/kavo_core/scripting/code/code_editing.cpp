#include <algorithm>
#include <regex>

#include "core/store/core_context.hpp"
#include "kavo_core/scripting/code/code_file.hpp"
#include "kavo_core/scripting/code/code_line.hpp"
#include "kavo_core/scripting/code/code_operations.hpp"
#include "kavo_core/scripting/code/local_cursor.hpp"

namespace kavo::model {

namespace {

// The order of a new element between two neighbours, either of which may be absent.
fractional::FractionalIndex codeOrderBetween(const std::optional<fractional::FractionalIndex>& before,
                                 const std::optional<fractional::FractionalIndex>& after) {
    if (before && after) return codeMediant(*before, *after);
    if (after) return codeMediant(*after, fractional::FractionalIndex(0, 1));
    if (before) return onePast(*before);
    return {1, 1};
}

bool codeIsLineBreak(uint32_t unit) { return unit == 10 || unit == 13; }

int codeIndentNextLine(CodeLine& line, std::optional<CursorPosition> position) {
    static const std::regex pattern(
        R"(^((?!(\-\-)).)*((\b(function|do|repeat)\b((?!\b(end|until)\b).)*)|(\{\s*)|(\b(then|else)\b[;\s]*))$)");
    const std::string text =
        position ? line.textUpTo(position->codePointIndex) : std::string(line.text());
    return std::regex_search(text, pattern) ? 1 : 0;
}

}  // namespace

// ---- Insertion ----

fractional::FractionalIndex CodeFile::addIndent(CodeLine& line, AddOperation& operation,
                                    CodeLine& referenceLine, bool afterReference,
                                    std::optional<fractional::FractionalIndex> codePointOrder,
                                    std::optional<CursorPosition> position,
                                    std::optional<fractional::FractionalIndex> precedingOrder) {
    int64_t level = 0;
    if (afterReference) {
        level = referenceLine.indentCount() + codeIndentNextLine(referenceLine, position);
    } else {
        CodeLine* previous = lineAtIndex(referenceLine.lineNumber() - 1);
        level = previous != nullptr
                    ? previous->indentCount() + codeIndentNextLine(*previous, std::nullopt)
                    : referenceLine.indentCount();
    }
    const fractional::FractionalIndex result = codePointOrder.value_or(fractional::FractionalIndex(1, 1));
    const int64_t spaces = std::max<int64_t>(0, level * 2);
    if (spaces == 0) return result;
    auto& context = this->context();
    if (codeRunsEnabled()) {
        auto run = std::make_shared<CodeRun>();
        run->setText(std::string(static_cast<size_t>(spaces), ' '));
        run->setId(context.reserveObjectIds(spaces));
        run->setLineId(line.id());
        run->setOrder(precedingOrder ? codeMediant(*precedingOrder, result)
                                     : codeMediant(result, fractional::FractionalIndex(0, 1)));
        operation.runs.push_back(run);
        return result;
    }
    fractional::FractionalIndex order = codeMediant(result, fractional::FractionalIndex(0, 1));
    for (int64_t i = 0; i < spaces; i++) {
        auto point = std::make_shared<CodePoint>();
        point->setUnit(32);
        point->setLineId(line.id());
        point->setOrder(order);
        operation.points.push_back(point);
        order = codeMediant(order, fractional::FractionalIndex(0, 1));
    }
    return result;
}

void CodeFile::insertCodeUnits(const CodeUnits& units, const CursorPosition& position,
                               AddOperation& operation, InsertOptions options) {
    const int64_t lineCount = static_cast<int64_t>(lines().size());
    if (position.lineIndex < 0 || position.lineIndex >= lineCount) return;
    auto& context = this->context();
    CodeLine* target = lineAtIndex(position.lineIndex);

    // Orders near the limit of the encoded form are renumbered first, in
    // this batch, so that no mediant of this insertion can overflow.
    bool crowded = false;
    target->forEachElement([&](CodePoint* point, CodeRun* run, int64_t) {
        crowded = codeOrderNearLimit(point != nullptr ? point->order() : run->order());
        return !crowded;
    });
    if (crowded) keepingCursorColumns([target] { target->renumberElements(); });
    const bool hasBreak = std::any_of(units.begin(), units.end(), codeIsLineBreak);
    if (hasBreak) {
        makeRoomForLineAfter(*target);
        target = lineAtIndex(position.lineIndex);
    }

    const bool runForm = codeRunsEnabled() && options.inserted == nullptr;
    size_t lastBreak = units.size();
    for (size_t i = 0; i < units.size(); i++) {
        if (codeIsLineBreak(units[i])) lastBreak = i;
    }
    CodeLine* upper = lineAtIndex(position.lineIndex + 1);
    const std::optional<fractional::FractionalIndex> upperOrder =
        upper != nullptr ? std::optional(upper->order()) : std::nullopt;

    ColumnContext columnContext = target->fiContextAt(position.codePointIndex);
    std::optional<fractional::FractionalIndex> before = columnContext.before;
    std::optional<fractional::FractionalIndex> after = columnContext.after;
    CodeRun* splitRun = nullptr;
    std::shared_ptr<CodeRun> rightPart;
    if (columnContext.run != nullptr) {
        splitRun = columnContext.run;
        const auto next = target->nextElementOrderAfterRun(*splitRun);
        const fractional::FractionalIndex rightOrder =
            next ? codeMediant(splitRun->order(), *next) : onePast(splitRun->order());
        rightPart = splitRun->splitRightHalf(columnContext.offset, rightOrder);
        operation.runs.push_back(rightPart);
        before = splitRun->order();
        after = rightOrder;
    }
    const std::optional<fractional::FractionalIndex> insertionAfter = after;

    core::Id currentLineId = target->id();
    fractional::FractionalIndex currentLineOrder = target->order();
    CodeLine* currentLine = target;
    bool createdLines = false;
    CodeUnits buffer;
    LocalCursor* cursor = options.localCursor;

    const auto flush = [&] {
        if (buffer.empty()) return;
        const auto count = static_cast<int64_t>(buffer.size());
        if (!runForm) {
            for (uint32_t unit : buffer) {
                auto point = std::make_shared<CodePoint>();
                point->setUnit(unit);
                point->setOrder(codeOrderBetween(before, after));
                point->setLineId(currentLineId);
                operation.points.push_back(point);
                if (options.inserted != nullptr) options.inserted->push_back(point);
                before = point->order();
            }
            if (cursor != nullptr) {
                const fractional::FractionalIndex at =
                    after ? codeMediant(*before, codeMediant(*before, *after)) : onePast(*before);
                cursor->setStartCodePointIndex(at);
                cursor->setEndCodePointIndex(at);
            }
            buffer.clear();
            return;
        }
        CodeRun* extended = nullptr;
        if (splitRun == nullptr && before && currentLine != nullptr) {
            for (CodeRun* run : currentLine->sortedRuns()) {
                if (!(run->order() == *before)) continue;
                const core::Id next = context.peekNextObjectId();
                const auto following = currentLine->nextElementOrderAfterRun(*run);
                const bool sameAfter = following.has_value() == after.has_value() &&
                                       (!following || *following == *after);
                if (run->id().client() == next.client() &&
                    run->id().object() + run->codePointCount() == next.object() && sameAfter) {
                    extended = run;
                }
                break;
            }
        }
        fractional::FractionalIndex runOrder(1, 1);
        int64_t length = count;
        if (extended != nullptr) {
            context.reserveObjectIds(count);
            extended->setText(extended->text() + toUtf8(buffer));
            runOrder = extended->order();
            length = extended->effectiveLength();
        } else {
            auto run = std::make_shared<CodeRun>();
            run->setText(toUtf8(buffer));
            run->setId(context.reserveObjectIds(count));
            run->setOrder(codeOrderBetween(before, after));
            run->setLineId(currentLineId);
            operation.runs.push_back(run);
            runOrder = run->order();
        }
        before = runOrder;
        if (cursor != nullptr) {
            const fractional::FractionalIndex towards = after.value_or(onePast(runOrder));
            fractional::FractionalIndex at = runOrder;
            for (int64_t i = 0; i < length; i++) at = codeMediant(towards, at);
            cursor->setStartCodePointIndex(at);
            cursor->setEndCodePointIndex(at);
            cursor->setStartOffset(0);
            cursor->setEndOffset(0);
        }
        buffer.clear();
    };

    for (size_t i = 0; i < units.size(); i++) {
        const uint32_t unit = units[i];
        if (!codeIsLineBreak(unit)) {
            buffer.push_back(unit);
            continue;
        }
        flush();
        const core::Id newLineId = context.nextObjectId();
        before.reset();
        after.reset();
        if (i == lastBreak && insertionAfter) {
            for (CodePoint* point : target->points()) {
                if (!(point->order() < *insertionAfter)) {
                    operation.pointMoves.push_back(
                        {std::static_pointer_cast<CodePoint>(point->shared_from_this()), newLineId});
                }
            }
            for (CodeRun* run : target->sortedRuns()) {
                if (!(run->order() < *insertionAfter)) {
                    operation.runMoves.push_back(
                        {std::static_pointer_cast<CodeRun>(run->shared_from_this()), newLineId});
                }
            }
            if (splitRun != nullptr) {
                rightPart->setLineId(newLineId);
                splitRun->setText(codePointPrefix(splitRun->text(),
                                                  static_cast<size_t>(columnContext.offset)));
                splitRun = nullptr;
            }
            after = insertionAfter;
        }
        fractional::FractionalIndex order =
            upperOrder ? codeMediant(currentLineOrder, *upperOrder) : onePast(currentLineOrder);
        for (const auto& pending : operation.lines) {
            if (pending->order() == order) {
                order = upperOrder ? codeMediant(order, *upperOrder) : onePast(order);
            }
        }
        auto line = std::make_shared<CodeLine>();
        line->setId(newLineId);
        line->setOrder(order);
        line->setCodeFileId(id());
        if (!options.raw && units.size() == 1) {
            const fractional::FractionalIndex indentOrder =
                addIndent(*line, operation, *currentLine, true, after, position, before);
            if (cursor != nullptr) {
                cursor->setStartCodePointIndex(indentOrder);
                cursor->setEndCodePointIndex(indentOrder);
            }
        }
        operation.lines.push_back(line);
        currentLineId = newLineId;
        currentLineOrder = order;
        currentLine = nullptr;
        createdLines = true;
    }
    flush();
    if (cursor != nullptr) {
        if (createdLines) {
            cursor->setStartLineIndex(currentLineOrder);
            cursor->setEndLineIndex(currentLineOrder);
        }
        cursor->changeNonDefault();
    }
}

void AddOperation::process() {
    auto& context = codeFile_.context();
    for (auto& line : lines) codeFile_.addObject(line);
    for (auto& point : points) context.addObject(point);
    for (auto& run : runs) context.addObject(run);
    for (auto& move : pointMoves) move.point->setLineId(move.lineId);
    for (auto& move : runMoves) move.run->setLineId(move.lineId);
}

// ---- Erasure ----

void CodeFile::eraseCursor(const Cursor& cursor, EraseOperation& operation, bool eraseCollapsed,
                           LocalCursor* localCursor) {
    if (checkReadOnly()) return;
    operation.setCodeFile(this);
    const auto& lines = this->lines();
    if (lines.empty()) return;
    const CursorPosition first = cursor.first();
    const CursorPosition last = cursor.last();
    const auto count = static_cast<int64_t>(lines.size());
    if (first.lineIndex < 0 || last.lineIndex >= count) return;
    CodeLine* firstLine = lines[static_cast<size_t>(first.lineIndex)];
    CodeLine* lastLine = lines[static_cast<size_t>(last.lineIndex)];
    if (first.codePointIndex < 0 || first.codePointIndex > firstLine->totalCodeUnitCount() ||
        last.codePointIndex < 0 || last.codePointIndex > lastLine->totalCodeUnitCount()) {
        return;
    }
    if (localCursor != nullptr) operation.fixCursor(*localCursor, *firstLine);
    if (cursor.isCollapsed() && eraseCollapsed) {
        operation.addLine(*firstLine);
        return;
    }
    for (int64_t index = first.lineIndex; index <= last.lineIndex; index++) {
        CodeLine* line = lines[static_cast<size_t>(index)];
        if (index != first.lineIndex && index != last.lineIndex) {
            operation.addLine(*line);
            continue;
        }
        const int64_t start = index == first.lineIndex ? first.codePointIndex : 0;
        const int64_t end = index == last.lineIndex ? last.codePointIndex : line->totalCodeUnitCount();
        if (end <= start) continue;
        line->forEachElement([&](CodePoint* point, CodeRun* run, int64_t at) {
            if (at >= end) return false;
            if (point != nullptr) {
                if (at >= start) operation.addPoint(*point);
                return true;
            }
            const int64_t length = run->effectiveLength();
            const int64_t from = std::max(start, at);
            const int64_t to = std::min(end, at + length);
            if (to <= from) return true;
            if (from == at && to == at + length) {
                operation.addRun(*run);
            } else {
                operation.addRunDeletionRange(*run, from - at, to - at);
            }
            return true;
        });
    }
    if (first.lineIndex != last.lineIndex) {
        operation.mergeLines(*lastLine, *firstLine);
        operation.addLine(*lastLine);
    }
}

template <class T>
void EraseOperation::addUnique(std::vector<std::shared_ptr<T>>& list, T& item) {
    for (const auto& held : list) {
        if (held.get() == &item) return;
    }
    list.push_back(std::static_pointer_cast<T>(item.shared_from_this()));
}

void EraseOperation::addLine(CodeLine& line) { addUnique(lines_, line); }
void EraseOperation::addPoint(CodePoint& point) { addUnique(points_, point); }
void EraseOperation::addRun(CodeRun& run) { addUnique(runs_, run); }

void EraseOperation::mergeLines(CodeLine& source, CodeLine& target) {
    CodeLine* into = &target;
    for (auto found = mergeBySource_.find(into); found != mergeBySource_.end();
         found = mergeBySource_.find(into)) {
        into = merges_[found->second].target;
    }
    merges_.push_back({&source, into, {}});
    mergeBySource_[&source] = merges_.size() - 1;
}

void EraseOperation::fixCursor(LocalCursor& cursor, CodeLine& line) {
    auto found = mergeBySource_.find(&line);
    if (found == mergeBySource_.end()) return;
    merges_[found->second].cursors.push_back({&cursor, 0, 0});
}

void EraseOperation::addRunDeletionRange(CodeRun& run, int64_t start, int64_t end) {
    for (auto& [held, ranges] : runRanges_) {
        if (held.get() == &run) {
            ranges.emplace_back(start, end);
            return;
        }
    }
    runRanges_.push_back({std::static_pointer_cast<CodeRun>(run.shared_from_this()), {{start, end}}});
}

namespace {

// Freezes the cut of every run of the same client and line before `run`
// goes or changes its id, so that a hidden tail does not come back.
void codeTruncateSameLinePartners(CodeRun& run) {
    CodeLine* line = run.line();
    if (line == nullptr) return;
    for (CodeRun* other : std::vector<CodeRun*>(line->sortedRuns())) {
        if (other == &run || other->id().client() != run.id().client()) continue;
        if (other->effectiveLength() < other->codePointCount()) other->setText(other->effectiveText());
    }
}

core::Id codeFreeIdOr(core::CoreContext& context, const core::Id& wanted, int64_t count) {
    if (codeIdIsReusable(context, wanted)) return wanted;
    return context.reserveObjectIds(std::max<int64_t>(1, count));
}

}  // namespace

void EraseOperation::processRuns() {
    auto& context = codeFile_->context();
    for (auto& run : runs_) {
        if (!run->isHeld()) continue;
        codeTruncateSameLinePartners(*run);
        context.removeObject(*run);
    }
    for (auto& entry : runRanges_) {
        const std::shared_ptr<CodeRun>& original = entry.first;
        auto& ranges = entry.second;
        if (!original->isHeld()) continue;
        if (std::any_of(runs_.begin(), runs_.end(), [&](const auto& r) { return r == original; })) {
            continue;
        }
        std::shared_ptr<CodeRun> run = original;
        const CodeUnits units = toCodeUnits(run->effectiveText());
        const auto length = static_cast<int64_t>(units.size());
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<int64_t, int64_t>> merged;
        for (const auto& range : ranges) {
            if (!merged.empty() && range.first <= merged.back().second) {
                merged.back().second = std::max(merged.back().second, range.second);
            } else {
                merged.push_back(range);
            }
        }
        std::vector<std::pair<int64_t, CodeUnits>> fragments;
        int64_t p = 0;
        const auto keep = [&](int64_t from, int64_t to) {
            from = std::clamp<int64_t>(from, 0, length);
            to = std::clamp<int64_t>(to, 0, length);
            if (from < to) fragments.emplace_back(from, CodeUnits(units.begin() + from, units.begin() + to));
        };
        for (const auto& range : merged) {
            if (p < range.first) keep(p, range.first);
            p = std::max(p, range.second);
        }
        if (p < length) keep(p, length);
        if (fragments.empty()) {
            codeTruncateSameLinePartners(*run);
            context.removeObject(*run);
            continue;
        }
        const core::Id originalId = run->id();
        CodeLine* line = run->line();
        if (fragments.front().first == 0) {
            run->setText(toUtf8(fragments.front().second));
        } else {
            codeTruncateSameLinePartners(*run);
            const auto& first = fragments.front();
            auto replacement = std::make_shared<CodeRun>();
            replacement->setId(codeFreeIdOr(context, run->charIdAt(first.first),
                                            static_cast<int64_t>(first.second.size())));
            replacement->setText(toUtf8(first.second));
            replacement->setLineId(run->lineId());
            replacement->setOrder(run->order());
            context.removeObject(*run);
            context.addObject(replacement);
            replacement->setLine(line);
            run = replacement;
        }
        for (size_t i = 1; i < fragments.size(); i++) {
            const auto& fragment = fragments[i];
            CodeLine* at = run->line();
            std::optional<fractional::FractionalIndex> next;
            if (at != nullptr) next = at->nextElementOrderAfterRun(*run);
            auto trailing = std::make_shared<CodeRun>();
            trailing->setId(codeFreeIdOr(
                context, core::Id(originalId.client(), originalId.object() + fragment.first),
                static_cast<int64_t>(fragment.second.size())));
            trailing->setText(toUtf8(fragment.second));
            trailing->setLineId(run->lineId());
            trailing->setOrder(next ? codeMediant(run->order(), *next) : onePast(run->order()));
            context.addObject(trailing);
            trailing->setLine(at);
            run = trailing;
        }
    }
}

void EraseOperation::processMerges() {
    for (auto& merge : merges_) {
        CodeLine& source = *merge.source;
        CodeLine& target = *merge.target;
        const auto pointCount = static_cast<int64_t>(target.points().size());
        const int64_t unitCount = target.totalCodeUnitCount();
        for (auto& fix : merge.cursors) {
            const auto& points = source.points();
            fix.pointIndex = std::lower_bound(points.begin(), points.end(),
                                              fix.cursor->startCodePointIndex(),
                                              [](CodePoint* point, const fractional::FractionalIndex& value) {
                                                  return point->order() < value;
                                              }) -
                             points.begin();
        }
        std::optional<fractional::FractionalIndex> last;
        if (!target.sortedRuns().empty()) last = target.sortedRuns().back()->order();
        if (!target.points().empty() && (!last || *last < target.points().back()->order())) {
            last = target.points().back()->order();
        }
        std::vector<std::pair<CodePoint*, CodeRun*>> moving;
        source.forEachElement([&](CodePoint* point, CodeRun* run, int64_t) {
            moving.emplace_back(point, run);
            return true;
        });
        for (auto& [point, run] : moving) {
            last = last ? onePast(*last) : fractional::FractionalIndex(1, 1);
            if (point != nullptr) {
                point->setOrder(*last);
                point->setLine(&target);
            } else {
                run->setOrder(*last);
                run->setLine(&target);
            }
        }
        for (auto& fix : merge.cursors) {
            LocalCursor& cursor = *fix.cursor;
            cursor.setStartLineIndex(target.order());
            cursor.setEndLineIndex(target.order());
            if (target.hasRuns()) {
                auto [order, offset] =
                    target.codePointFractionalIndexWithOffset(unitCount + fix.columnAfterDeletions);
                cursor.setStartCodePointIndex(order);
                cursor.setEndCodePointIndex(order);
                cursor.setStartOffset(offset);
                cursor.setEndOffset(offset);
            } else {
                const int64_t i = pointCount + fix.pointIndex;
                fractional::FractionalIndex order(1, 1);
                if (CodePoint* point = target.pointAt(i)) {
                    order = point->order();
                } else if (!target.points().empty()) {
                    order = onePast(target.points().back()->order());
                }
                cursor.setStartCodePointIndex(order);
                cursor.setEndCodePointIndex(order);
            }
            cursor.changeNonDefault();
        }
    }
}

bool EraseOperation::process() {
    if (codeFile_ == nullptr) return false;
    const bool anything = !points_.empty() || !lines_.empty() || !merges_.empty() ||
                          !runs_.empty() || !runRanges_.empty();
    if (!anything) return false;
    for (auto& merge : merges_) {
        for (auto& fix : merge.cursors) {
            CodeLine& source = *merge.source;
            if (!source.hasRuns()) continue;
            const int64_t a = source.resolveRunPosition(fix.cursor->startCodePointIndex());
            int64_t deleted = 0;
            int64_t start = 0;
            for (CodeRun* run : source.sortedRuns()) {
                const int64_t length = run->effectiveLength();
                const bool whole =
                    std::any_of(runs_.begin(), runs_.end(), [&](const auto& r) { return r.get() == run; });
                if (whole) {
                    if (a >= start + length) {
                        deleted += length;
                    } else if (start < a) {
                        deleted += a - start;
                    }
                } else {
                    for (const auto& [held, ranges] : runRanges_) {
                        if (held.get() != run) continue;
                        for (const auto& [s, e] : ranges) {
                            deleted += std::max<int64_t>(0, std::min(start + e, a) - (start + s));
                        }
                    }
                }
                start += length;
            }
            fix.columnAfterDeletions = a - deleted;
        }
    }
    processRuns();
    auto& context = codeFile_->context();
    for (auto& point : points_) {
        if (point->isHeld()) context.removeObject(*point);
    }
    processMerges();
    for (auto& line : lines_) {
        if (line->isHeld()) line->erase();
    }
    return true;
}

}  // namespace kavo::model
