#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/store/id.hpp"

namespace kavo::model {

class CodeFile;
class CodeLine;
class CodePoint;
class CodeRun;
class LocalCursor;

struct MovePoint {
    std::shared_ptr<CodePoint> point;
    core::Id lineId;
};
struct MoveRun {
    std::shared_ptr<CodeRun> run;
    core::Id lineId;
};

// What an insertion adds: lines, points and runs, and the moves of the
// trailing content of a split line. Processed inside the caller's batch.
class AddOperation {
public:
    explicit AddOperation(CodeFile& codeFile) : codeFile_(codeFile) {}

    std::vector<std::shared_ptr<CodeLine>> lines;
    std::vector<std::shared_ptr<CodePoint>> points;
    std::vector<std::shared_ptr<CodeRun>> runs;
    std::vector<MovePoint> pointMoves;
    std::vector<MoveRun> runMoves;

    // Adds lines, points, then runs, then moves the moved objects.
    void process();

private:
    CodeFile& codeFile_;
};

// Everything an erase removes, recorded against the text as it stood before;
// `process` applies it in one pass.
class EraseOperation {
public:
    struct FixCursor {
        LocalCursor* cursor = nullptr;
        int64_t pointIndex = 0;
        int64_t columnAfterDeletions = 0;
    };
    struct MergeLine {
        CodeLine* source = nullptr;
        CodeLine* target = nullptr;
        std::vector<FixCursor> cursors;
    };

    CodeFile* codeFile() const { return codeFile_; }
    void setCodeFile(CodeFile* file) { codeFile_ = file; }
    void mergeLines(CodeLine& source, CodeLine& target);
    void fixCursor(LocalCursor& cursor, CodeLine& line);
    void addRunDeletionRange(CodeRun& run, int64_t start, int64_t end);
    void addLine(CodeLine& line);
    void addPoint(CodePoint& point);
    void addRun(CodeRun& run);
    bool process();

private:
    template <class T>
    static void addUnique(std::vector<std::shared_ptr<T>>& list, T& item);
    void processRuns();
    void processMerges();

    std::vector<std::shared_ptr<CodeLine>> lines_;
    std::vector<std::shared_ptr<CodePoint>> points_;
    std::vector<MergeLine> merges_;
    std::map<CodeLine*, size_t> mergeBySource_;
    std::vector<std::pair<std::shared_ptr<CodeRun>, std::vector<std::pair<int64_t, int64_t>>>>
        runRanges_;
    std::vector<std::shared_ptr<CodeRun>> runs_;
    CodeFile* codeFile_ = nullptr;
};

}  // namespace kavo::model
