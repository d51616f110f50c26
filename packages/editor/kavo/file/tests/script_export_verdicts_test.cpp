#include <gtest/gtest.h>

#include "editor/kavo/file/script_export_verdicts.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/generated/script_asset.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/async/frame_debounce.hpp"

namespace kavo::editor {
namespace {

class ScriptExportVerdictsTest : public ::testing::Test {
protected:
    void SetUp() override {
        utilities::setTimerSource(&timers);
        utilities::setFrameEndScheduler([this](std::function<void()> flush) {
            frameEnd = std::move(flush);
        });
    }
    void TearDown() override {
        utilities::setFrameEndScheduler(nullptr);
        utilities::setTimerSource(nullptr);
    }
    std::shared_ptr<model::ScriptAsset> addScript() {
        std::shared_ptr<model::ScriptAsset> script;
        file.batchSync([&] { script = file.addObject(std::make_shared<model::ScriptAsset>()); });
        return script;
    }
    void endFrame() {
        if (auto flush = std::exchange(frameEnd, nullptr)) flush();
    }

    utilities::FakeTimers timers;
    std::function<void()> frameEnd;
    model::KavoFile file;
};

TEST_F(ScriptExportVerdictsTest, ComputedOnceOnReadAndRecomputedAfterAWatchedEdit) {
    auto first = addScript();
    auto verdicts = ScriptExportVerdicts::of(file);
    EXPECT_EQ(ScriptExportVerdicts::of(file), verdicts) << "one instance per document";
    int told = 0;
    auto sub = verdicts->listen([&] { ++told; });
    endFrame();
    told = 0;

    EXPECT_EQ((*verdicts)[*first], ScriptExportStatus::exported);
    EXPECT_EQ(verdicts->statuses().size(), 1u);
    EXPECT_EQ(verdicts->computations(), 1);

    // A burst of edits in one frame: one notification, one recomputation.
    auto second = addScript();
    file.batchSync([&] {
        first->setExportFlags(1);
        first->setScriptProtocolValue(2);
        second->setExportFlags(3);
    });
    EXPECT_EQ(told, 0) << "never inside the edit";
    endFrame();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(verdicts->statuses().size(), 2u);
    EXPECT_EQ(verdicts->statuses().size(), 2u);
    EXPECT_EQ(verdicts->computations(), 2);

    model::ScriptAsset stranger;
    EXPECT_EQ((*verdicts)[stranger], std::nullopt);
}

TEST_F(ScriptExportVerdictsTest, RemovedScriptsAreForgottenAndNoLongerWatched) {
    auto script = addScript();
    auto verdicts = ScriptExportVerdicts::of(file);
    (void)verdicts->statuses();
    file.batchSync([&] { file.removeObject(*script); });
    endFrame();
    EXPECT_TRUE(verdicts->statuses().empty());
    int computed = verdicts->computations();
    script->setExportFlags(5);
    (void)verdicts->statuses();
    EXPECT_EQ(verdicts->computations(), computed) << "an edit of a removed script changes nothing";
}

TEST(ScriptExportVerdictsLifetimeTest, ANewDocumentAtTheSameAddressGetsItsOwnVerdicts) {
    utilities::FakeTimers timers;
    utilities::setTimerSource(&timers);
    alignas(model::KavoFile) unsigned char storage[sizeof(model::KavoFile)];
    auto* first = new (storage) model::KavoFile();
    auto old = ScriptExportVerdicts::of(*first);
    first->~KavoFile();
    auto* second = new (storage) model::KavoFile();
    EXPECT_NE(ScriptExportVerdicts::of(*second), old);
    second->~KavoFile();
    utilities::setTimerSource(nullptr);
}

}  // namespace
}  // namespace kavo::editor
