#include "kavo_core/scripting/code/code_line.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "core/store/core_context.hpp"
#include "kavo_core/scripting/code/code_file.hpp"

namespace kavo::model {

namespace {
constexpr uint32_t codeLineTerminator = 0x200B;

bool codePendingChangeHas(const core::CoreContext& context, const core::Id& id, core::PropertyKey key) {
    const auto& pending = context.pendingChanges();
    if (!pending) return false;
    const auto* changes = pending->changes().find(id);
    return changes != nullptr && *changes && (*changes)->changes().find(key) != nullptr;
}
}  // namespace

bool codeElementLess(const fractional::FractionalIndex& a, const core::Id& aId, const fractional::FractionalIndex& b,
                     const core::Id& bId) {
    const int c = a.compareTo(b);
    if (c != 0) return c < 0;
    if (aId.client() != bId.client()) return aId.client() < bId.client();
    return aId.object() < bId.object();
}

fractional::FractionalIndex codeMediant(const fractional::FractionalIndex& a, const fractional::FractionalIndex& b) {
    return fractional::FractionalIndex::between(a, b);
}

bool codeOrderNearLimit(const fractional::FractionalIndex& order) {
    constexpr int64_t headroom = int64_t{1} << 40;
    return order.numerator() >= headroom || order.denominator() >= headroom ||
           order.numerator() <= -headroom;
}

bool codeIdIsOurs(const core::CoreContext& context, const core::Id& id) {
    return id.client() == context.peekNextObjectId().client();
}

bool codeAddedInPendingEdit(const core::CoreContext& context, const core::Id& id) {
    return codePendingChangeHas(context, id, core::addedPropertyKey);
}

bool codeIdIsReusable(const core::CoreContext& context, const core::Id& id) {
    if (!codeIdIsOurs(context, id) || context.resolve<core::Core>(id) != nullptr) return false;
    return !codePendingChangeHas(context, id, core::removedPropertyKey);
}

fractional::FractionalIndex onePast(const fractional::FractionalIndex& order) {
    return fractional::FractionalIndex(order.numerator() + 1, order.denominator());
}

// ---- Runs and points ----

template <class Base>
void CodeLineElement<Base>::leaveLine() {
    if (CodeLine* old = this->line()) {
        lastJournalId_ = old->journalId();
        if constexpr (std::is_same_v<Base, CodeRunBase>) {
            old->removeRun(static_cast<CodeRun&>(*this));
        } else {
            old->removePoint(static_cast<CodePoint&>(*this));
        }
    }
    line_.reset();
}

template <class Base>
void CodeLineElement<Base>::setLine(CodeLine* line) {
    if (this->line() == line) return;
    leaveLine();
    if (line != nullptr) line_ = std::static_pointer_cast<CodeLine>(line->shared_from_this());
    this->setLineId(line != nullptr ? line->id() : core::Id());
    if (line != nullptr) {
        lastJournalId_ = line->codeFileId();
        if constexpr (std::is_same_v<Base, CodeRunBase>) {
            line->addRun(static_cast<CodeRun&>(*this));
        } else {
            line->addPoint(static_cast<CodePoint&>(*this));
        }
    }
}

template <class Base>
core::Id CodeLineElement<Base>::journalId() const {
    if (CodeLine* line = this->line()) return line->journalId();
    if (auto* context = this->nullableContext()) {
        if (auto line = context->template resolve<CodeLine>(this->lineId())) {
            return line->journalId();
        }
    }
    return lastJournalId_;
}

template <class Base>
void CodeLineElement<Base>::waitForLine(core::CoreContext& context) {
    waitsForLine_ = true;
    // Which file the line belonged to is not known here: every file may see it come back.
    for (const auto& file : context.template cachedObjectsOfType<CodeFile>().template as<CodeFile>()) {
        file->holdForLine(this->lineId(), *this);
    }
}

template <class Base>
void CodeLineElement<Base>::onAddedDirty() {
    auto* context = this->nullableContext();
    if (context == nullptr) return;
    auto line = context->template resolve<CodeLine>(this->lineId());
    setLine(line.get());
    waitsForLine_ = false;
    if (line != nullptr || this->lineId().isZero()) return;
    // Only an edit of this client that places an element on a line it does
    // not hold is corrupt. A collaborator's element on a line removed here
    // is held by its sender and the server: dropping it here alone would
    // part this client from them for good. (A collaborator's set is applied
    // before the added hooks run, with the applying mark already put back.)
    if (context->isApplyingJournalEntry() || !codeAddedInPendingEdit(*context, this->id())) {
        waitForLine(*context);
    }
}

template <class Base>
void CodeLineElement<Base>::onRemoved() {
    leaveLine();
    Base::onRemoved();
}

template <class Base>
void CodeLineElement<Base>::lineIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto* context = this->nullableContext();
    if (context == nullptr || !this->isHeld()) return;
    if (auto line = context->template resolve<CodeLine>(to)) {
        setLine(line.get());
        return;
    }
    // The line id stays as the sender set it: clearing it here would part
    // from every other client, and the line may still come (back).
    leaveLine();
    // A collaborator's or an undo's element on a line this client does not
    // hold (removed here, or not yet back) is kept, as its sender keeps it.
    if (!to.isZero() && context->isApplyingJournalEntry()) waitForLine(*context);
}

template <class Base>
void CodeLineElement<Base>::orderChanged(const fractional::FractionalIndex& /*from*/,
                                         const fractional::FractionalIndex& /*to*/) {
    if (CodeLine* line = this->line()) line->markOrderDirty();
}

template class CodeLineElement<CodeRunBase>;
template class CodeLineElement<CodePointBase>;

std::string CodePoint::toString() const {
    std::string character;
    appendUtf8(character, codeUnit());
    return "CodePoint(" + character + ", " + order().toString() + ", " + id().toString() + ")";
}

int64_t CodeRun::codePointCount() const {
    if (codePointCount_ < 0) codePointCount_ = static_cast<int64_t>(kavo::model::codePointCount(text()));
    return codePointCount_;
}

int64_t CodeRun::implicitIdCount() const { return std::max<int64_t>(1, codePointCount()); }

int64_t CodeRun::effectiveLength() const {
    if (CodeLine* line = this->line()) {
        line->ensureEffectiveLengths();
        if (effectiveLength_ >= 0) return effectiveLength_;
    }
    return codePointCount();
}

std::string CodeRun::effectiveText() const {
    const int64_t length = effectiveLength();
    if (length >= codePointCount()) return text();
    return codePointPrefix(text(), static_cast<size_t>(length));
}

void CodeRun::textChanged(const std::string& /*from*/, const std::string& /*to*/) {
    codePointCount_ = -1;
    effectiveLength_ = -1;
    if (CodeLine* line = this->line()) line->markOrderDirty();
}

std::shared_ptr<CodeRun> CodeRun::createRightHalf(int64_t offset,
                                                  const fractional::FractionalIndex& order) const {
    auto right = std::make_shared<CodeRun>();
    right->setId(charIdAt(offset));
    const CodeUnits units = toCodeUnits(text());
    right->setText(toUtf8(units, static_cast<size_t>(offset)));
    right->setLineId(lineId());
    right->setOrder(order);
    return right;
}

std::shared_ptr<CodeRun> CodeRun::splitRightHalf(int64_t offset, const fractional::FractionalIndex& order) {
    auto right = createRightHalf(offset, order);
    auto* context = nullableContext();
    if (context == nullptr || !isHeld()) return right;
    if (codeIdIsReusable(*context, right->id())) return right;
    right->setId(context->reserveObjectIds(right->implicitIdCount()));
    setText(codePointPrefix(text(), static_cast<size_t>(offset)));
    return right;
}

bool CodeRun::canMergeWith(const CodeRun& next) const {
    if (id().client() != next.id().client()) return false;
    if (next.id().object() != id().object() + effectiveLength()) return false;
    if (lineId() != next.lineId()) return false;
    if (CodeLine* line = this->line()) {
        for (CodePoint* point : line->points()) {
            if (point->order() > order()) return !(point->order() < next.order());
        }
    }
    return true;
}

std::string CodeRun::toString() const {
    return "CodeRun(" + text() + ", " + order().toString() + ", " + id().toString() + ")";
}

// ---- Lines ----

CodeLine::~CodeLine() = default;

void CodeLine::sortIfNeeded() {
    if (!needsSort_) return;
    sortedPoints_.clear();
    for (auto& point : points_) sortedPoints_.push_back(point.get());
    std::sort(sortedPoints_.begin(), sortedPoints_.end(), [](CodePoint* a, CodePoint* b) {
        return codeElementLess(a->order(), a->id(), b->order(), b->id());
    });
    sortedRuns_.clear();
    for (auto& run : runs_) sortedRuns_.push_back(run.get());
    std::sort(sortedRuns_.begin(), sortedRuns_.end(), [](CodeRun* a, CodeRun* b) {
        return codeElementLess(a->order(), a->id(), b->order(), b->id());
    });
    needsSort_ = false;
}

const std::vector<CodePoint*>& CodeLine::points() {
    sortIfNeeded();
    return sortedPoints_;
}

const std::vector<CodeRun*>& CodeLine::sortedRuns() {
    sortIfNeeded();
    return sortedRuns_;
}

void CodeLine::ensureEffectiveLengths() {
    if (!effectiveDirty_) return;
    effectiveDirty_ = false;
    std::map<int64_t, std::vector<CodeRun*>> byClient;
    for (auto& run : runs_) byClient[run->id().client()].push_back(run.get());
    for (auto& [client, group] : byClient) {
        std::sort(group.begin(), group.end(),
                  [](CodeRun* a, CodeRun* b) { return a->id().object() < b->id().object(); });
        for (size_t i = 0; i < group.size(); i++) {
            const int64_t count = group[i]->codePointCount();
            int64_t length = count;
            if (i + 1 < group.size()) {
                const int64_t gap = group[i + 1]->id().object() - group[i]->id().object();
                if (gap < count) length = gap;
            }
            group[i]->setEffectiveLengthCache(length);
        }
    }
}

void CodeLine::dropTextCache() {
    textValid_ = false;
    unitsValid_ = false;
    indentCount_ = -2;
}

void CodeLine::markOrderDirty() {
    needsSort_ = true;
    effectiveDirty_ = true;
    dropTextCache();
    if (CodeFile* file = codeFile()) file->markTextChanged();
}

void CodeLine::addRun(CodeRun& run) {
    runs_.push_back(std::static_pointer_cast<CodeRun>(run.shared_from_this()));
    markOrderDirty();
}

void CodeLine::removeRun(CodeRun& run) {
    std::erase_if(runs_, [&](const auto& held) { return held.get() == &run; });
    run.setEffectiveLengthCache(-1);
    markOrderDirty();
}

void CodeLine::addPoint(CodePoint& point) {
    points_.push_back(std::static_pointer_cast<CodePoint>(point.shared_from_this()));
    markOrderDirty();
}

void CodeLine::removePoint(CodePoint& point) {
    std::erase_if(points_, [&](const auto& held) { return held.get() == &point; });
    markOrderDirty();
}

void CodeLine::forEachElement(
    const std::function<bool(CodePoint*, CodeRun*, int64_t column)>& visit) {
    const auto& points = this->points();
    const auto& runs = sortedRuns();
    ensureEffectiveLengths();
    size_t p = 0;
    size_t r = 0;
    int64_t column = 0;
    while (p < points.size() || r < runs.size()) {
        if (r >= runs.size() || (p < points.size() && !(runs[r]->order() < points[p]->order()))) {
            if (!visit(points[p], nullptr, column)) return;
            column += 1;
            p++;
        } else {
            if (!visit(nullptr, runs[r], column)) return;
            column += runs[r]->effectiveLength();
            r++;
        }
    }
}

const CodeUnits& CodeLine::codeUnits() {
    if (unitsValid_) return codeUnits_;
    codeUnits_.clear();
    forEachElement([&](CodePoint* point, CodeRun* run, int64_t) {
        if (point != nullptr) {
            codeUnits_.push_back(point->codeUnit());
        } else {
            CodeUnits units = toCodeUnits(run->text());
            units.resize(std::min<size_t>(units.size(), static_cast<size_t>(run->effectiveLength())));
            codeUnits_.insert(codeUnits_.end(), units.begin(), units.end());
        }
        return true;
    });
    codeUnits_.push_back(codeLineTerminator);
    unitsValid_ = true;
    return codeUnits_;
}

const std::string& CodeLine::text() {
    if (textValid_) return text_;
    text_.clear();
    forEachElement([&](CodePoint* point, CodeRun* run, int64_t) {
        if (point != nullptr) {
            appendUtf8(text_, point->codeUnit());
        } else {
            text_ += run->effectiveText();
        }
        return true;
    });
    textValid_ = true;
    return text_;
}

int64_t CodeLine::totalCodeUnitCount() {
    ensureEffectiveLengths();
    int64_t count = static_cast<int64_t>(points_.size());
    for (auto& run : runs_) count += run->effectiveLength();
    return count;
}

std::string CodeLine::textUpTo(int64_t count) {
    if (count >= totalCodeUnitCount()) return text();
    if (count <= 0) return {};
    return toUtf8(codeUnits(), 0, static_cast<size_t>(count));
}

std::optional<fractional::FractionalIndex> CodeLine::nextElementOrderAfterRun(const CodeRun& run) {
    std::optional<fractional::FractionalIndex> best;
    const auto consider = [&](const fractional::FractionalIndex& order) {
        if (order > run.order() && (!best || order < *best)) best = order;
    };
    for (CodePoint* point : points()) consider(point->order());
    for (CodeRun* other : sortedRuns()) consider(other->order());
    return best;
}

CodeLine::ElementAt CodeLine::elementAtColumn(int64_t column) {
    ElementAt found;
    if (column < 0) return found;
    forEachElement([&](CodePoint* point, CodeRun* run, int64_t at) {
        if (point != nullptr && at == column) {
            found = {point, nullptr, at};
            return false;
        }
        if (run != nullptr && column >= at && column < at + run->effectiveLength()) {
            found = {nullptr, run, at};
            return false;
        }
        return true;
    });
    return found;
}

fractional::FractionalIndex CodeLine::codePointFractionalIndex(int64_t column) {
    if (column < 0 || (points_.empty() && runs_.empty())) return {-1, 1};
    const ElementAt element = elementAtColumn(column);
    if (element.point != nullptr) return element.point->order();
    if (element.run != nullptr) return element.run->order();
    std::optional<fractional::FractionalIndex> last;
    if (!points().empty()) last = points().back()->order();
    if (!sortedRuns().empty() && (!last || *last < sortedRuns().back()->order())) {
        last = sortedRuns().back()->order();
    }
    return onePast(*last);
}

std::pair<fractional::FractionalIndex, int64_t> CodeLine::codePointFractionalIndexWithOffset(int64_t column) {
    const ElementAt element = runs_.empty() ? ElementAt{} : elementAtColumn(column);
    if (element.run == nullptr) return {codePointFractionalIndex(column), 0};
    CodeRun& run = *element.run;
    fractional::FractionalIndex f = run.order();
    if (column > element.start) {
        const fractional::FractionalIndex next = nextElementOrderAfterRun(run).value_or(onePast(run.order()));
        for (int64_t i = 0; i < column - element.start; i++) f = codeMediant(next, f);
    }
    return {f, 0};
}

int64_t CodeLine::resolveRunPosition(const fractional::FractionalIndex& order) {
    int64_t count = 0;
    bool done = false;
    forEachElement([&](CodePoint* point, CodeRun* run, int64_t) {
        if (point != nullptr) {
            if (point->order() < order) {
                count++;
                return true;
            }
            done = true;
            return false;
        }
        if (!(run->order() < order)) return false;
        const auto next = nextElementOrderAfterRun(*run);
        const int64_t length = run->effectiveLength();
        if (!next || order < *next) {
            const fractional::FractionalIndex upper = next.value_or(onePast(run->order()));
            fractional::FractionalIndex f = run->order();
            int64_t below = 0;
            while (below < length && f < order) {
                below++;
                if (below < length) f = codeMediant(upper, f);
            }
            count += below;
            done = true;
            return false;
        }
        count += length;
        return true;
    });
    (void)done;
    return count;
}

ColumnContext CodeLine::fiContextAt(int64_t column) {
    ColumnContext context;
    if (runs_.empty()) {
        const auto& points = this->points();
        const auto n = static_cast<int64_t>(points.size());
        if (column > 0 && column <= n) {
            context.before = points[static_cast<size_t>(column - 1)]->order();
        } else if (column > n && n > 0) {
            context.before = points.back()->order();
        }
        if (column >= 0 && column < n) context.after = points[static_cast<size_t>(column)]->order();
        return context;
    }
    bool hit = false;
    forEachElement([&](CodePoint* point, CodeRun* run, int64_t at) {
        if (point != nullptr) {
            if (at == column) {
                context.after = point->order();
                hit = true;
                return false;
            }
            context.before = point->order();
            return true;
        }
        if (at >= column) {
            context.after = run->order();
            hit = true;
            return false;
        }
        if (column < at + run->effectiveLength()) {
            context.run = run;
            context.before = run->order();
            context.offset = column - at;
            hit = true;
            return false;
        }
        context.before = run->order();
        return true;
    });
    (void)hit;
    return context;
}

core::Id CodeLine::charIdAtIndex(int64_t column) {
    const ElementAt element = elementAtColumn(column);
    if (element.point != nullptr) return element.point->id();
    if (element.run != nullptr) return element.run->charIdAt(column - element.start);
    return {};
}

int64_t CodeLine::indexOfCharId(const core::Id& id) {
    if (id.isZero()) return 0;
    int64_t found = -1;
    forEachElement([&](CodePoint* point, CodeRun* run, int64_t at) {
        if (point != nullptr) {
            if (point->id() == id) {
                found = at;
                return false;
            }
            return true;
        }
        // Ids may come from a peer: compare before subtracting.
        if (id.client() == run->id().client() && id.object() >= run->id().object()) {
            const uint64_t delta =
                static_cast<uint64_t>(id.object()) - static_cast<uint64_t>(run->id().object());
            if (delta < static_cast<uint64_t>(run->effectiveLength())) {
                found = at + static_cast<int64_t>(delta);
                return false;
            }
        }
        return true;
    });
    return found;
}

core::Id CodeLine::sentinelCharIdFor(int64_t client) {
    int64_t m = 0;
    for (auto& point : points_) {
        if (point->id().client() == client) m = std::max(m, point->id().object());
    }
    for (auto& run : runs_) {
        if (run->id().client() == client) {
            m = std::max(m, run->id().object() + run->codePointCount() - 1);
        }
    }
    return core::Id(client, m + 1);
}

CodePoint* CodeLine::pointAt(int64_t index) {
    const auto& points = this->points();
    if (index < 0 || index >= static_cast<int64_t>(points.size())) return nullptr;
    return points[static_cast<size_t>(index)];
}

int64_t CodeLine::computeSpaceCount() {
    if (points_.empty() && runs_.empty()) return -1;
    const CodeUnits& units = codeUnits();
    const size_t n = units.size() - 1;
    size_t spaces = 0;
    while (spaces < n && units[spaces] == 32) spaces++;
    if (spaces == n) return -1;
    return static_cast<int64_t>(spaces);
}

int64_t CodeLine::indentCount() {
    if (indentCount_ == -2) {
        const int64_t spaces = computeSpaceCount();
        indentCount_ = spaces < 0 ? -1 : (spaces + 1) / 2;
    }
    return indentCount_;
}

std::string CodeLine::indentText() {
    return std::string(static_cast<size_t>(std::max<int64_t>(0, computeSpaceCount())), ' ');
}

int CodeLine::compactRuns() {
    if (runs_.empty()) return 0;
    ensureEffectiveLengths();
    for (CodeRun* run : std::vector<CodeRun*>(sortedRuns())) {
        if (run->effectiveLength() < run->codePointCount()) run->setText(run->effectiveText());
    }
    if (runs_.size() <= 1) return 0;
    std::vector<CodeRun*> copy = sortedRuns();
    int merged = 0;
    size_t i = 0;
    while (i + 1 < copy.size()) {
        CodeRun* run = copy[i];
        CodeRun* next = copy[i + 1];
        if (run->canMergeWith(*next)) {
            const std::string joined = run->effectiveText() + next->effectiveText();
            auto held = next->shared_from_this();
            if (auto* context = next->nullableContext()) context->removeObject(*next);
            run->setText(joined);
            run->setEffectiveLengthCache(-1);
            effectiveDirty_ = true;
            copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(i + 1));
            merged++;
        } else {
            i++;
        }
    }
    return merged;
}

int CodeLine::convertPointsToRuns(core::CoreContext& context) {
    if (points_.empty()) return 0;
    const std::vector<CodePoint*> points = this->points();
    const std::vector<CodeRun*> runs = sortedRuns();
    std::vector<std::vector<CodePoint*>> groups;
    size_t r = 0;
    for (CodePoint* point : points) {
        bool runBetween = false;
        while (r < runs.size() && runs[r]->order() < point->order()) {
            runBetween = true;
            r++;
        }
        if (groups.empty() || runBetween) groups.emplace_back();
        groups.back().push_back(point);
    }
    int converted = 0;
    for (auto& group : groups) {
        CodeUnits units;
        for (CodePoint* point : group) units.push_back(point->codeUnit());
        auto run = std::make_shared<CodeRun>();
        run->setId(context.reserveObjectIds(static_cast<int64_t>(units.size())));
        run->setText(toUtf8(units));
        run->setOrder(group.front()->order());
        run->setLineId(id());
        context.addObject(run);
        run->setLine(this);
    }
    for (auto& group : groups) {
        for (CodePoint* point : group) {
            auto held = point->shared_from_this();
            context.removeObject(*point);
            converted++;
        }
    }
    return converted;
}

void CodeLine::renumberElements() {
    std::vector<std::pair<CodePoint*, CodeRun*>> order;
    forEachElement([&](CodePoint* point, CodeRun* run, int64_t) {
        order.emplace_back(point, run);
        return true;
    });
    int64_t next = 1;
    for (auto& [point, run] : order) {
        const fractional::FractionalIndex index(next++, 1);
        if (point != nullptr) {
            point->setOrder(index);
        } else {
            run->setOrder(index);
        }
    }
    markOrderDirty();
}

void CodeLine::erase() {
    auto* context = nullableContext();
    if (context == nullptr) return;
    for (auto& point : std::vector<std::shared_ptr<CodePoint>>(points_)) context->removeObject(*point);
    for (auto& run : std::vector<std::shared_ptr<CodeRun>>(runs_)) context->removeObject(*run);
    context->removeObject(*this);
}

void CodeLine::detachChildren() {
    for (auto& point : points_) point->detachLine();
    for (auto& run : runs_) run->detachLine();
    points_.clear();
    runs_.clear();
    markOrderDirty();
}

void CodeLine::onRemoved() {
    auto* context = nullableContext();
    std::vector<std::shared_ptr<core::Core>> children;
    for (auto& point : points_) children.push_back(point);
    for (auto& run : runs_) children.push_back(run);
    if (context != nullptr && !context->isApplyingJournalEntry()) {
        for (auto& child : children) context->removeObject(*child);
    } else if (CodeFile* file = codeFile()) {
        // A collaborator's removal or an undo: the runs stay in the document
        // and come back with the line.
        for (auto& child : children) file->holdForLine(id(), *child);
    }
    detachChildren();
    CodeComponent::onRemoved();
}

void CodeLine::orderChanged(const fractional::FractionalIndex& /*from*/, const fractional::FractionalIndex& /*to*/) {
    if (CodeFile* file = codeFile()) {
        file->markNeedsLinesSorted();
        file->markTextChanged();
    }
}

}  // namespace kavo::model
