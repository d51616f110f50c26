// A design stage over a document with one artboard, its environment filled by the test.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "editor/kavo/stage/design_stage.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/document/notifier.hpp"
#include "stage_test_support.hpp"

namespace kavo::editor::design_test {

// Counts the moves the stage re-sends.
class MoveCountingTool : public stage_test::LoggedTool {
public:
    MoveCountingTool() : LoggedTool("auto") {}
    bool stageMouseMove(const native::Vec2D&) override {
        ++moves;
        return false;
    }
    int moves = 0;
};

class CountingDelegate : public StageDelegate {
public:
    bool isAttached() const override { return true; }
    void requestRepaint() override { ++repaints; }
    int repaints = 0;
};

class DesignStageFixture : public ::testing::Test {
protected:
    DesignStageFixture() {
        backboard = document.addObject(std::make_shared<model::Backboard>());
        artboard = document.addObject(std::make_shared<model::Artboard>());
        environment.document = &document;
        environment.activeArtboard = &activeArtboard;
        environment.spacesChanged = &spaces;
        environment.boundInstance = [this](const model::Artboard& board) {
            auto it = bindings.find(&board);
            return it == bindings.end() ? nullptr : it->second;
        };
        environment.instanceOnStage = [this](const core::Core& instance) {
            return !offStage.contains(&instance);
        };
        environment.instancePosition = [this](const core::Core& instance) {
            auto it = positions.find(&instance);
            return it == positions.end() ? native::Vec2D{} : it->second;
        };
        environment.themeColor = [this](std::string_view name) -> std::optional<native::Color> {
            auto it = theme.find(std::string(name));
            if (it == theme.end()) return std::nullopt;
            return it->second;
        };
        environment.isHeld = [this](std::string_view key) {
            return held.contains(std::string(key));
        };
        environment.isPlaying = [this] { return playing; };
    }
    ~DesignStageFixture() override {
        if (stage) stage->dispose();
        stage.reset();
        // The end of a frame asked for here must come before these timers go, or the next
        // test's frame work would wait for it forever.
        harness.timers.advance(std::chrono::milliseconds(0));
    }

    DesignStage& make() {
        stage = std::make_unique<DesignStage>(*harness.file, tool, environment);
        stage->delegateTo(delegate);
        return *stage;
    }

    void placeArtboard(const native::AABB& box) {
        artboard->setX(box.minX());
        artboard->setY(box.minY());
        artboard->setWidth(box.width());
        artboard->setHeight(box.height());
    }

    // A document object standing in for a view-model instance placed at `at`.
    std::shared_ptr<core::Core> placeInstance(native::Vec2D at) {
        // Parented, so the document keeps it.
        auto node = std::make_shared<model::Node>();
        node->setParentId(artboard->id());
        auto instance = document.addObject(node);
        positions[instance.get()] = at;
        return instance;
    }

    stage_test::OpenFileHarness harness;
    model::KavoFile document;
    std::shared_ptr<model::Backboard> backboard;
    std::shared_ptr<model::Artboard> artboard;
    utilities::ValueNotifier<model::Artboard*> activeArtboard{nullptr};
    model::Notifier spaces;
    std::map<const model::Artboard*, std::shared_ptr<core::Core>> bindings;
    std::set<const core::Core*> offStage;
    std::map<const core::Core*, native::Vec2D> positions;
    std::map<std::string, native::Color> theme;
    std::set<std::string> held;
    bool playing = false;
    MoveCountingTool tool;
    CountingDelegate delegate;
    DesignStageEnvironment environment;
    std::unique_ptr<DesignStage> stage;
};

}  // namespace kavo::editor::design_test
