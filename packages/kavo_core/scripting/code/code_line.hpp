#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_core/generated/code_line_base.hpp"
#include "kavo_core/generated/code_point_base.hpp"
#include "kavo_core/generated/code_run_base.hpp"
#include "kavo_core/scripting/code/code_units.hpp"

namespace kavo::model {

class CodeLine;

// Shared by runs and points: the line they name by lineId, resolved once
// both are in the document; changes are journaled under the line's file.
template <class Base>
class CodeLineElement : public Base, public CodeObject {
public:
    CodeLine* line() const { return line_.lock().get(); }
    void setLine(CodeLine* line);
    void detachLine() { line_.reset(); }
    core::Id journalId() const override;
    void onAddedDirty() override;
    bool validate() override { return line() != nullptr || waitsForLine_; }
    void onRemoved() override;

protected:
    void lineIdChanged(const core::Id& from, const core::Id& to) override;
    void orderChanged(const fractional::FractionalIndex& from, const fractional::FractionalIndex& to) override;

private:
    void leaveLine();
    void waitForLine(core::CoreContext& context);

    std::weak_ptr<CodeLine> line_;
    // Kept after the line leaves so that a removal is journaled with the rest.
    core::Id lastJournalId_;
    // Arrived from a collaborator or an undo before its line (or after its
    // removal): kept, since the line may come back.
    bool waitsForLine_ = false;
};

// One character of a line.
class CodePoint : public CodeLineElement<CodePointBase> {
public:
    // The character as a scalar value: a unit from a peer that is none is U+FFFD.
    uint32_t codeUnit() const { return scalarOrReplacement(static_cast<uint64_t>(unit())); }
    std::string toString() const override;
};

// Several characters typed in one go. Its characters own consecutive object
// ids from the run's own; its effective text ends where another run of the
// same client and line starts inside that range.
class CodeRun : public CodeLineElement<CodeRunBase> {
public:
    int64_t implicitIdCount() const override;
    core::Id charIdAt(int64_t offset) const { return core::Id(id().client(), id().object() + offset); }
    int64_t codePointCount() const;
    int64_t effectiveLength() const;
    std::string effectiveText() const;
    // The right part of a split at `offset` (not in any document).
    std::shared_ptr<CodeRun> createRightHalf(int64_t offset, const fractional::FractionalIndex& order) const;
    // The same, on fresh ids (and this run cut to `offset`) when its id is taken.
    std::shared_ptr<CodeRun> splitRightHalf(int64_t offset, const fractional::FractionalIndex& order);
    bool canMergeWith(const CodeRun& next) const;
    void setEffectiveLengthCache(int64_t length) { effectiveLength_ = length; }
    std::string toString() const override;

protected:
    void textChanged(const std::string& from, const std::string& to) override;

private:
    mutable int64_t codePointCount_ = -1;
    mutable int64_t effectiveLength_ = -1;
};

// The insertion context of a column: the run it falls strictly inside (with
// the offset), else the orders on both sides.
struct ColumnContext {
    CodeRun* run = nullptr;
    std::optional<fractional::FractionalIndex> before;
    int64_t offset = 0;
    std::optional<fractional::FractionalIndex> after;
};

// One line of a code file: its points and runs merged by order.
class CodeLine : public CodeLineBase {
public:
    ~CodeLine() override;

    // Sorted on demand; equal orders fall back to the ids (client, then
    // object), so every client reads the same text.
    const std::vector<CodePoint*>& points();
    const std::vector<CodeRun*>& sortedRuns();
    const std::vector<std::shared_ptr<CodeRun>>& runs() const { return runs_; }
    bool hasRuns() const { return !runs_.empty(); }
    bool hasPoints() const { return !points_.empty(); }

    void addRun(CodeRun& run);
    void removeRun(CodeRun& run);
    void addPoint(CodePoint& point);
    void removePoint(CodePoint& point);
    void markOrderDirty();
    void ensureEffectiveLengths();

    int64_t lineNumber() const { return lineNumber_; }
    void setLineNumber(int64_t number) { lineNumber_ = number; }

    const std::string& text();
    void appendToStringBuffer(std::string& buffer) { buffer += text(); }
    // The characters and one terminator (U+200B).
    const CodeUnits& codeUnits();
    int64_t totalCodeUnitCount();
    int64_t lastCodeUnitIndex() { return totalCodeUnitCount(); }
    std::string textUpTo(int64_t count);

    fractional::FractionalIndex codePointFractionalIndex(int64_t column);
    std::pair<fractional::FractionalIndex, int64_t> codePointFractionalIndexWithOffset(int64_t column);
    std::optional<fractional::FractionalIndex> nextElementOrderAfterRun(const CodeRun& run);
    ColumnContext fiContextAt(int64_t column);
    // The number of characters whose implied order is below `order`.
    int64_t resolveRunPosition(const fractional::FractionalIndex& order);

    core::Id charIdAtIndex(int64_t column);
    int64_t indexOfCharId(const core::Id& id);
    core::Id sentinelCharIdFor(int64_t client);
    CodePoint* pointAt(int64_t index);

    int64_t computeSpaceCount();
    int64_t indentCount();
    std::string indentText();

    int compactRuns();
    int convertPointsToRuns(core::CoreContext& context);
    // Gives points and runs the orders 1/1, 2/1, ... in their current order.
    void renumberElements();
    void erase();

    // Walks points and runs merged; a point precedes a run of equal order.
    void forEachElement(const std::function<bool(CodePoint*, CodeRun*, int64_t column)>& visit);

    void onRemoved() override;

protected:
    void orderChanged(const fractional::FractionalIndex& from, const fractional::FractionalIndex& to) override;

private:
    // The point at the column, or the run whose span holds it, with its start.
    struct ElementAt {
        CodePoint* point = nullptr;
        CodeRun* run = nullptr;
        int64_t start = 0;
    };
    ElementAt elementAtColumn(int64_t column);
    void sortIfNeeded();
    void dropTextCache();
    void detachChildren();

    std::vector<std::shared_ptr<CodePoint>> points_;
    std::vector<std::shared_ptr<CodeRun>> runs_;
    std::vector<CodePoint*> sortedPoints_;
    std::vector<CodeRun*> sortedRuns_;
    bool needsSort_ = true;
    bool effectiveDirty_ = true;
    bool textValid_ = false;
    bool unitsValid_ = false;
    std::string text_;
    CodeUnits codeUnits_;
    int64_t lineNumber_ = 0;
    int64_t indentCount_ = -2;
};

// The ordering every client agrees on: order, then client, then object.
bool codeElementLess(const fractional::FractionalIndex& a, const core::Id& aId, const fractional::FractionalIndex& b,
                     const core::Id& bId);
// The reduced mediant; FractionalIndexOverflowError when it would not fit.
fractional::FractionalIndex codeMediant(const fractional::FractionalIndex& a, const fractional::FractionalIndex& b);
// Whether an order's terms are so large that an insertion next to it must
// renumber first: nested insertions grow terms like Fibonacci numbers, and
// renumbering early leaves room for the linear growth of one long insertion.
bool codeOrderNearLimit(const fractional::FractionalIndex& order);
// Whether an id is in this client's own range. A character id inside a run
// of another client is never taken for a new object: that client may take
// the same id at the same time, and the two objects would merge into one.
bool codeIdIsOurs(const core::CoreContext& context, const core::Id& id);
// Whether a piece may take back one of our character ids as its object id: not
// in the document, nor removed in the changes still pending (one change set
// cannot carry a removal and a re-addition of one id, so the peers would only
// see the removal).
bool codeIdIsReusable(const core::CoreContext& context, const core::Id& id);
// Whether the object's addition is among this client's changes still waiting
// to be captured (an edit made here, not a collaborator's or a replay).
bool codeAddedInPendingEdit(const core::CoreContext& context, const core::Id& id);
// One past: (numerator + 1)/denominator, not reduced.
fractional::FractionalIndex onePast(const fractional::FractionalIndex& order);

}  // namespace kavo::model
