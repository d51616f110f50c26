// Two editors type into one code file at once through kavo-server: random
// typing, line breaks, multi-line erases and undo, without waiting for each
// other. Once quiet, both read the same text, and so does a third editor
// that opens the file afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

#include "core/collab/coop_client.hpp"
#include "core/collab/int_settings.hpp"
#include "core/journal/journal.hpp"
#include "core/store/core_property_changes.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/scripting/code/code_file.hpp"
#include "kavo_core/scripting/code/code_line.hpp"
#include "kavo_core/scripting/code/code_operations.hpp"
#include "local_data/local_data_io.hpp"
#include "server_process.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::model {
namespace {

using server::e2e::ServerProcess;
using server::e2e::waitUntil;

// One editor: its own document, disk and client id.
struct CodeEditor {
    CodeEditor(const QString& directory, int64_t fileId)
        : file(fileId, std::make_shared<local_data::LocalDataIOPlatform>(directory.toStdString())) {
        file.setIntSettings(std::make_shared<core::MemoryIntSettings>());
        auto options = std::make_shared<core::CoopClientOptions>();
        options->random = [] { return 0.0; };
        file.setCoopClientOptions(options);
    }
    ~CodeEditor() {
        // Ends the connection's task before the document goes.
        QCoro::waitFor(file.disconnect());
        waitUntil([&] { return connecting && connecting->isReady(); }, 5000);
        file.dispose();
    }

    void connect(const ServerProcess& server, int64_t fileId, const std::string& cookie) {
        connecting.emplace(file.connect(server.coopHost(), std::to_string(fileId), std::nullopt,
                                        std::nullopt, cookie));
    }
    bool connected() const {
        return file.coopClient() &&
               file.coopClient()->status().state == core::CoopConnectionState::connected;
    }
    bool settled() const {
        return connected() && !file.isBatching() && file.freshChangeCount() == 0 &&
               file.coopClient()->inFlight() == nullptr;
    }
    std::shared_ptr<CodeFile> code(const core::Id& id) const { return file.resolve<CodeFile>(id); }

    // Notes, for each object, the last edit of this editor that changed it
    // (read from the entry the edit left in the file's journal).
    void noteEdit(const core::Id& codeId, const std::string& edit) {
        edits++;
        const auto journal = file.journals().find(codeId);
        if (journal == file.journals().end() || journal->second.entries.empty()) return;
        const auto& entry = journal->second.entries.back();
        if (entry == lastEntry) return;
        lastEntry = entry;
        for (const auto& [id, changes] : entry->changes()) {
            std::string what;
            for (const auto& [key, change] : changes->changes()) {
                (void)change;
                if (key == core::addedPropertyKey) what += " added";
                else if (key == core::removedPropertyKey) what += " removed";
                else if (key == CodeRun::lineIdPropertyKey) what += " moved to a line";
                else if (key == CodeRun::orderPropertyKey) what += " reordered";
                else if (key == CodeRun::textPropertyKey) what += " text set";
            }
            lastTouch[id] = "edit " + std::to_string(edits) + " (" + edit + "):" + what;
        }
    }
    std::string lastTouchOf(const core::Id& id) const {
        const auto found = lastTouch.find(id);
        return found == lastTouch.end() ? "no edit here" : found->second;
    }

    KavoFile file;
    std::optional<QCoro::Task<core::ConnectResult>> connecting;
    int edits = 0;
    std::shared_ptr<core::CorePropertyChanges> lastEntry;
    std::unordered_map<core::Id, std::string> lastTouch;
};

// One random edit of the file, as a code view makes it: one captured entry.
void randomCodeEdit(CodeEditor& editor, CodeFile& code, std::mt19937& random, bool withUndo) {
    KavoFile& file = editor.file;
    const auto& lines = code.lines();
    if (lines.empty()) return;
    const auto pick = [&](int64_t count) { return static_cast<int64_t>(random() % static_cast<uint32_t>(count)); };
    const int64_t lineIndex = pick(static_cast<int64_t>(lines.size()));
    const int64_t column = pick(code.lineAtIndex(lineIndex)->totalCodeUnitCount() + 1);
    const int kind = static_cast<int>(random() % (withUndo ? 10 : 8));
    const std::string at = std::to_string(lineIndex) + ":" + std::to_string(column);
    if (kind < 5 || kind == 6) {
        CodeUnits units;
        if (kind == 6) {
            units = {'\n'};
        } else {
            for (int64_t i = 0, n = 1 + pick(3); i < n; i++) units.push_back('a' + random() % 26);
        }
        file.batchSyncAndCapture([&] {
            AddOperation add(code);
            code.insertCodeUnits(units, {lineIndex, column}, add);
            add.process();
        });
        editor.noteEdit(code.id(), (kind == 6 ? "line break at " : "typing at ") + at);
    } else if (kind < 8) {
        const int64_t lastLine = std::min<int64_t>(static_cast<int64_t>(lines.size()) - 1, lineIndex + pick(3));
        int64_t lastColumn = pick(code.lineAtIndex(lastLine)->totalCodeUnitCount() + 1);
        if (lastLine == lineIndex) lastColumn = std::max(lastColumn, column);
        file.batchSyncAndCapture([&] {
            EraseOperation erase;
            code.eraseCursor(Cursor({lineIndex, column}, {lastLine, lastColumn}), erase);
            erase.process();
        });
        editor.noteEdit(code.id(), "erase " + at + "-" + std::to_string(lastLine) + ":" + std::to_string(lastColumn));
    } else {
        file.undo(code.id());
        editor.noteEdit(code.id(), "undo");
    }
}

std::string dumpCode(CodeFile& code) {
    std::string out;
    for (CodeLine* line : code.lines()) {
        out += "line " + line->id().toString() + " " + line->order().toString() + ":";
        for (CodeRun* run : line->sortedRuns()) out += " " + run->toString() + "/" + std::to_string(run->effectiveLength());
        for (CodePoint* point : line->points()) out += " " + point->toString();
        out += "\n";
    }
    return out;
}

// Runs one side has in its lines and the other does not, as the other sees
// them, with the last edit of each editor that touched them.
std::string dumpMissing(CodeFile& from, KavoFile& other, const CodeEditor& a, const CodeEditor& b) {
    std::string out;
    for (CodeLine* line : from.lines()) {
        for (CodeRun* run : line->sortedRuns()) {
            auto there = other.resolve<CodeRun>(run->id());
            if (there && there->line() && there->lineId() == run->lineId() && there->text() == run->text()) continue;
            out += "diff " + run->toString() + " line " + run->lineId().toString() + " there: " +
                   (there ? there->toString() + " line " + there->lineId().toString() +
                                (there->line() ? " attached" : " detached")
                          : std::string("none")) +
                   "\n  last touched on a by " + a.lastTouchOf(run->id()) + "\n  last touched on b by " +
                   b.lastTouchOf(run->id()) + "\n";
        }
    }
    return out;
}

// Runs the editing rounds; with `settleBetweenRounds` each round starts
// once both editors have exchanged everything, so edits of one round still
// cross each other but never build on unconfirmed state of a past round.
void runConvergence(bool settleBetweenRounds, bool withUndo, uint32_t seed = 1234) {
    test_support::ensureCoreApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ServerProcess server(dir.filePath("server.sqlite").toStdString());
    server.start();
    const std::string cookie = server.signIn();
    const int64_t fileId = server.createFile(cookie);

    CodeEditor a(dir.filePath("a"), fileId);
    a.connect(server, fileId, cookie);
    ASSERT_TRUE(waitUntil([&] { return a.connected(); }));
    auto codeA = CodeFile::fromText("local a = 1\nif a then\n  print(a)\nend", a.file, nullptr);
    ASSERT_TRUE(waitUntil([&] { return a.settled(); }));

    CodeEditor b(dir.filePath("b"), fileId);
    b.connect(server, fileId, cookie);
    ASSERT_TRUE(waitUntil([&] { return b.connected() && b.code(codeA->id()) != nullptr; }));
    auto codeB = b.code(codeA->id());
    ASSERT_EQ(codeB->text(), codeA->text());

    std::mt19937 random(seed);
    for (int round = 0; round < 30; round++) {
        for (int i = 0; i < 4; i++) {
            randomCodeEdit(a, *codeA, random, withUndo);
            randomCodeEdit(b, *codeB, random, withUndo);
        }
        if (settleBetweenRounds) {
            ASSERT_TRUE(waitUntil([&] { return a.settled() && b.settled(); }));
            ASSERT_TRUE(waitUntil([&] { return codeA->text() == codeB->text(); }, 5000))
                << "round " << round << "\n" << dumpCode(*codeA) << "\n" << dumpCode(*codeB);
        } else if (round % 3 == 0) {
            // Some rounds let the other side's changes arrive between edits.
            QCoreApplication::processEvents();
        }
    }
    ASSERT_TRUE(waitUntil([&] { return a.settled() && b.settled(); }));
    (void)waitUntil([&] { return codeA->text() == codeB->text(); }, 5000);

    // An opener reads what the server holds: each editor is measured against it.
    CodeEditor c(dir.filePath("c"), fileId);
    c.connect(server, fileId, cookie);
    ASSERT_TRUE(waitUntil([&] { return c.settled() && c.code(codeA->id()) != nullptr; }));
    auto codeC = c.code(codeA->id());
    for (auto* editor : {&a, &b}) {
        CodeFile& code = *editor->code(codeA->id());
        EXPECT_EQ(code.text(), codeC->text())
            << (editor == &a ? "a" : "b") << " parts from the server\n"
            << dumpCode(code) << "\nserver:\n" << dumpCode(*codeC) << "only here: " << dumpMissing(code, c.file, a, b)
            << "only on the server: " << dumpMissing(*codeC, editor->file, a, b);
    }
}

TEST(CodeConvergence, EditorsCrossingEachRoundReadOneText) { runConvergence(true, false); }

TEST(CodeConvergence, EditorsUndoingReadOneText) { runConvergence(true, true); }

// Seeds 1, 2 and 11 parted nearly every time while a collaborator's run on a
// line erased here was dropped on arrival.
TEST(CodeConvergence, ConcurrentEditorsReadOneText) {
    for (const uint32_t seed : {1234u, 1u, 2u, 11u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runConvergence(false, false, seed);
    }
}

}  // namespace
}  // namespace kavo::model
