#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/scripting/code/code_file.hpp"
#include "kavo_core/scripting/code/code_line.hpp"
#include "kavo_core/scripting/code/code_operations.hpp"
#include "kavo_core/scripting/code/local_cursor.hpp"

namespace kavo::model::code_test {

template <class T>
size_t countOf(core::CoreContext& context) {
    size_t count = 0;
    for (const auto& object : context.objectsOfType<T>()) {
        (void)object;
        count++;
    }
    return count;
}

// Switches run mode for one test and restores it.
class RunMode {
public:
    explicit RunMode(bool enabled) : was_(codeRunsEnabled()) { setCodeRunsEnabled(enabled); }
    ~RunMode() { setCodeRunsEnabled(was_); }

private:
    bool was_;
};

// A document of client 5 holding one code file.
struct CodeFixture {
    explicit CodeFixture(const std::string& text = "") {
        file.setNextObjectId(core::Id(5, 100));
        code = CodeFile::fromText(text, file, nullptr);
    }

    // Types the text at a position as one captured entry.
    void type(const CursorPosition& at, const std::string& text, LocalCursor* cursor = nullptr) {
        file.batchSyncAndCapture([&] {
            AddOperation add(*code);
            InsertOptions options;
            options.localCursor = cursor;
            code->insertCodeUnits(toCodeUnits(text), at, add, options);
            add.process();
        });
    }

    void erase(const Cursor& cursor, bool eraseCollapsed = false) {
        file.batchSyncAndCapture([&] {
            EraseOperation erase;
            code->eraseCursor(cursor, erase, eraseCollapsed);
            erase.process();
        });
    }

    std::shared_ptr<CodeRun> addRun(CodeLine& line, core::Id id, const std::string& text,
                                    fractional::FractionalIndex order) {
        auto run = std::make_shared<CodeRun>();
        run->setId(id);
        run->setText(text);
        run->setOrder(order);
        run->setLineId(line.id());
        file.batchSyncAndCapture([&] { file.addObject(run); });
        return run;
    }

    std::shared_ptr<CodePoint> addPoint(CodeLine& line, uint32_t unit, fractional::FractionalIndex order,
                                        core::Id id = core::Id()) {
        auto point = std::make_shared<CodePoint>();
        if (!id.isZero()) point->setId(id);
        point->setUnit(unit);
        point->setOrder(order);
        point->setLineId(line.id());
        file.batchSyncAndCapture([&] { file.addObject(point); });
        return point;
    }

    std::shared_ptr<CodeLine> addLine(fractional::FractionalIndex order) {
        auto line = std::make_shared<CodeLine>();
        line->setOrder(order);
        file.batchSyncAndCapture([&] { code->addObject(line); });
        return line;
    }

    CodeLine& line(int64_t index) { return *code->lineAtIndex(index); }

    KavoFile file;
    std::shared_ptr<CodeFile> code;
};

}  // namespace kavo::model::code_test
