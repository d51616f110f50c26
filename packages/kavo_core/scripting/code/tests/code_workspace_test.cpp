#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <deque>
#include <optional>

#include "code_test_support.hpp"
#include "core/websocket/completion.hpp"
#include "kavo_core/scripting/code/scripting_workspace.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::model {
namespace {

using code_test::CodeFixture;

// Answers each request when the test says so, in any order; an answer of
// none is the workspace closing under the request.
class FakeWorkspace : public ScriptingWorkspace {
public:
    struct Request {
        std::string source;
        core::Completion<std::optional<HighlightResult>> answer;
    };

    bool isClosed() const override { return closed; }
    QCoro::Task<HighlightResult> setScriptSource(std::string, std::string, std::string source) override {
        return answerLater(std::move(source));
    }
    QCoro::Task<HighlightResult> setWGSLScriptSource(std::string, std::string, std::string source) override {
        return answerLater(std::move(source));
    }
    QCoro::Task<HighlightResult> setKorvelSource(std::string, std::string, std::string source) override {
        return answerLater(std::move(source));
    }
    QCoro::Task<HighlightResult> setDocumentSource(std::string, std::string, std::string source,
                                                   std::string, std::string) override {
        return answerLater(std::move(source));
    }

    std::deque<Request> requests;
    bool closed = false;

private:
    QCoro::Task<HighlightResult> answerLater(std::string source) {
        requests.push_back({std::move(source), {}});
        auto answer = requests.back().answer;
        std::optional<HighlightResult> result = co_await answer;
        if (!result) throw ScriptingWorkspaceClosedError();
        co_return *result;
    }
};

HighlightResult rowsOf(uint32_t word) { return HighlightResult{{{word}}, {}, {}}; }

void settle() {
    for (int i = 0; i < 5; i++) QCoreApplication::processEvents();
}

struct WorkspaceFixture : CodeFixture {
    WorkspaceFixture() : CodeFixture("print(1)") {
        test_support::ensureCoreApplication();
        code->setWorkspace(workspace);
        file.cleanDirt();
    }
    ~WorkspaceFixture() {
        // Unanswered requests end as a closing workspace would end them.
        for (auto& request : workspace->requests) request.answer.complete(std::nullopt);
        settle();
    }
    void assignModule() {
        code->setModuleDetails(std::make_shared<LocalModuleDetails>("script-1", "main"));
    }
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
};

TEST(CodeWorkspace, EditsWaitForTheModuleAndCoalesceIntoOneRequest) {
    WorkspaceFixture f;
    f.type({0, 8}, "\n");
    f.file.cleanDirt();
    EXPECT_TRUE(f.workspace->requests.empty());
    EXPECT_TRUE(f.code->textChanged());

    f.assignModule();
    f.code->markTextChanged();
    // Ten edits before the next dirt-cleaning pass.
    f.file.batchSync([&] {
        for (int i = 0; i < 10; i++) f.type({1, i}, "x");
    });
    f.file.cleanDirt();
    ASSERT_EQ(f.workspace->requests.size(), 1U);
    EXPECT_EQ(f.workspace->requests.front().source, "print(1)\nxxxxxxxxxx");
    EXPECT_TRUE(f.code->isProcessing());
    f.workspace->requests.front().answer.complete(rowsOf(7));
    settle();
    EXPECT_FALSE(f.code->isProcessing());
    ASSERT_TRUE(f.code->highlight());
    EXPECT_EQ(f.code->highlight()->rows.front().front(), 7U);
}

// The next frame sends the text too, without waiting for a cleaning pass;
// the pass that follows finds nothing left to send.
TEST(CodeWorkspace, NextFrameSendsTheText) {
    WorkspaceFixture f;
    f.assignModule();
    f.type({0, 8}, "!");
    settle();
    ASSERT_EQ(f.workspace->requests.size(), 1U);
    EXPECT_EQ(f.workspace->requests.front().source, "print(1)!");
    f.file.cleanDirt();
    EXPECT_EQ(f.workspace->requests.size(), 1U);
}

TEST(CodeWorkspace, LateAnswerOfAnOlderRevisionChangesNothing) {
    WorkspaceFixture f;
    f.assignModule();
    f.type({0, 0}, "a");
    f.file.cleanDirt();
    f.type({0, 0}, "b");
    f.file.cleanDirt();
    ASSERT_EQ(f.workspace->requests.size(), 2U);
    f.workspace->requests[1].answer.complete(rowsOf(2));
    settle();
    EXPECT_EQ(f.code->highlightVersion(), 1);
    f.workspace->requests[0].answer.complete(rowsOf(1));
    settle();
    EXPECT_EQ(f.code->highlightVersion(), 1);
    EXPECT_EQ(f.code->highlight()->rows.front().front(), 2U);
}

TEST(CodeWorkspace, ClosingUnderARequestEndsItQuietlyAndTheNextEditIsSent) {
    WorkspaceFixture f;
    f.assignModule();
    f.type({0, 0}, "a");
    f.file.cleanDirt();
    ASSERT_EQ(f.workspace->requests.size(), 1U);
    f.workspace->requests.front().answer.complete(std::nullopt);
    settle();
    EXPECT_FALSE(f.code->isProcessing());
    EXPECT_EQ(f.code->highlightVersion(), 0);

    f.type({0, 0}, "b");
    f.file.cleanDirt();
    ASSERT_EQ(f.workspace->requests.size(), 2U);
    f.workspace->closed = true;
    f.type({0, 0}, "c");
    f.file.cleanDirt();
    EXPECT_EQ(f.workspace->requests.size(), 2U);
}

TEST(CodeWorkspace, AnswerAfterTheFileWentAwayIsDropped) {
    auto f = std::make_unique<WorkspaceFixture>();
    f->assignModule();
    f->type({0, 0}, "a");
    f->file.cleanDirt();
    ASSERT_EQ(f->workspace->requests.size(), 1U);
    auto workspace = f->workspace;
    auto answer = workspace->requests.front().answer;
    workspace->requests.clear();
    f.reset();
    answer.complete(rowsOf(1));
    settle();
    SUCCEED();
}

TEST(CodeWorkspace, BatchGroupsHoldRequestsBack) {
    WorkspaceFixture f;
    f.assignModule();
    f.code->beginBatchGroup();
    f.type({0, 0}, "a");
    f.file.cleanDirt();
    EXPECT_TRUE(f.workspace->requests.empty());
    f.code->endBatchGroup();
    f.file.cleanDirt();
    EXPECT_EQ(f.workspace->requests.size(), 1U);
}

}  // namespace
}  // namespace kavo::model
