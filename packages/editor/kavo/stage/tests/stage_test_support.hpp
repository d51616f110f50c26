// A stage over an open file with plain box items.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/kavo/open_file_context.hpp"
#include "editor/kavo/stage/design_stage_item.hpp"
#include "editor/kavo/stage/stage.hpp"
#include "editor/kavo/stage/stage_tool.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"
#include "kavo_core/component/node.hpp"
#include "utilities/async/fake_timers.hpp"
// The document fixture and the headless native target of the model's own tests.
#include "kavo_core/tests/drawing_test_support.hpp"

namespace kavo::editor::stage_test {

// Fills its box in world space; logs what happens to it.
class BoxItem : public HideableStageItem {
public:
    native::Color color = 0xFFFF0000;
    std::vector<std::string>* log = nullptr;
    bool editorControl = false;
    bool automatic = true;

    StageDrawPass::Render render() override {
        return [this](native::Renderer& renderer, const StageDrawPass&) {
            auto path = renderer.factory().makePath();
            auto paint = renderer.factory().makePaint();
            path->addRect({aabb().minX(), aabb().minY(), aabb().maxX(), aabb().maxY()});
            paint->setColor(color);
            renderer.drawPath(*path, *paint);
        };
    }
    bool isEditorControl() const override { return editorControl; }
    bool isAutomatic(Stage&) override { return automatic; }
    void onSoloChanged(bool soloed) override {
        if (log) log->push_back(std::string(soloed ? "solo " : "unsolo ") + name);
    }
    void addedToStage(Stage& stage) override {
        HideableStageItem::addedToStage(stage);
        if (log) log->push_back("added " + name);
    }
    void removedFromStage(Stage& stage) override {
        HideableStageItem::removedFromStage(stage);
        if (log) log->push_back("removed " + name);
    }
    std::string name = "box";
};

class AdvancingBox : public BoxItem, public Advancer {
public:
    std::function<bool(double)> step = [](double) { return false; };
    bool advance(double elapsed) override { return step(elapsed); }
};

class CachingBox : public BoxItem, public ViewportPathCache {
public:
    int released = 0;
    void releaseViewport(StageViewport&) override {}
    void releaseAllViewports() override { ++released; }
};

class LoggedTool : public StageTool {
public:
    explicit LoggedTool(std::string name, std::vector<std::string>* log = nullptr)
        : name(std::move(name)), log(log) {}
    bool activate(Stage&) override {
        if (log) log->push_back("activate " + name);
        return accepts;
    }
    void deactivate() override {
        if (log) log->push_back("deactivate " + name);
    }
    bool validate(Stage&) override { return valid; }
    void stageItemHoverChange(StageItem* item) override {
        if (log) log->push_back(std::string("hover ") + (item ? "item" : "none"));
    }
    std::vector<StageDrawPass> drawPasses(StageViewport& viewport) override {
        std::vector<StageDrawPass> out = passes;
        for (auto& p : out) p.viewport = &viewport;
        return out;
    }
    bool hidesSelectionChrome() const override { return hidesChrome; }

    std::string name;
    std::vector<std::string>* log;
    bool accepts = true;
    bool valid = true;
    bool hidesChrome = false;
    std::vector<StageDrawPass> passes;
};

// Makes a box for every plain node; the canvas path draws with the test's fallback factory.
class TestStage : public Stage {
public:
    TestStage(OpenFileContext& file, StageTool& tool, StageEnvironment environment = {})
        : Stage(file, file.selection, tool, std::move(environment)) {
        start();
    }
    std::function<std::unique_ptr<native::TreskRendererFFI>(std::shared_ptr<native::TreskCanvas>)>
        canvasRenderer;
    // Whether the boxes made for nodes join on their own.
    bool automatic = true;

protected:
    std::shared_ptr<StageItem> makeItem(const core::Core& object) override {
        // Keyed by type, as the stages' tables are: an artboard is a node too.
        if (object.coreType() != model::Node::typeKey) return nullptr;
        auto box = std::make_shared<BoxItem>();
        box->automatic = automatic;
        return box;
    }
    std::unique_ptr<native::TreskRendererFFI> makeCanvasRenderer(
        std::shared_ptr<native::TreskCanvas> canvas) override {
        return canvasRenderer ? canvasRenderer(std::move(canvas))
                              : Stage::makeCanvasRenderer(std::move(canvas));
    }
};

// An open file with timers stepped by hand.
class OpenFileHarness {
public:
    OpenFileHarness() { utilities::setTimerSource(&timers); }
    ~OpenFileHarness() {
        file.reset();
        utilities::setTimerSource(nullptr);
    }
    utilities::FakeTimers timers;
    std::unique_ptr<OpenFileContext> file = std::make_unique<OpenFileContext>();
};

}  // namespace kavo::editor::stage_test
