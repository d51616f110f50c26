#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model::spine_test {

// A node that records its hooks into a shared log.
class HookNode : public Node {
public:
    std::vector<std::string>* log = nullptr;
    std::vector<int64_t> updates;
    std::vector<int64_t> dirtyWords;
    // Called from update; lets a test dirty other components from inside a pass.
    std::function<void()> onUpdate;

    void onDirty(int64_t dirt) override { dirtyWords.push_back(dirt); }
    void update(int64_t dirt) override {
        updates.push_back(dirt);
        Node::update(dirt);
        if (onUpdate) onUpdate();
    }
    void onAddedDirty() override {
        note("dirty");
        Node::onAddedDirty();
    }
    void buildDependencies() override {
        note("build");
        Node::buildDependencies();
    }
    bool validate() override {
        note("validate");
        return Node::validate();
    }
    void onAdded() override { note("added"); }

private:
    void note(const std::string& what) {
        if (log != nullptr) log->push_back(name() + ":" + what);
    }
};

// A delegate that records what it is told.
class RecordingDelegate : public KavoFileDelegate {
public:
    std::vector<std::string> log;
    int dirtCleaned = 0;
    int needsAdvance = 0;
    std::function<void(core::Core&)> onAdded;

    void onObjectAdded(core::Core& object) override {
        log.push_back("added " + object.id().toString());
        if (onAdded) onAdded(object);
    }
    void onObjectRemoved(core::Core& object) override {
        log.push_back("removed " + object.id().toString());
    }
    void onDirtCleaned() override { dirtCleaned++; }
    void markNeedsAdvance() override { needsAdvance++; }
    void onWipe() override { log.push_back("wipe"); }
    void onArtboardsChanged() override { log.push_back("artboards"); }
};

// A document with one artboard, and helpers to add nodes below it in one batch.
class DocumentFixture {
public:
    DocumentFixture() {
        artboard = file.addObject(std::make_shared<Artboard>());
        file.setActiveArtboard(artboard.get());
    }

    template <class T = HookNode>
    std::shared_ptr<T> addNode(const Component& parent, const std::string& name = "") {
        auto node = std::make_shared<T>();
        node->setName(name);
        node->setParentId(parent.id());
        return file.addObject(node);
    }

    // A chain of `depth` nodes below the artboard, added in one batch.
    std::vector<std::shared_ptr<HookNode>> addChain(int depth) {
        std::vector<std::shared_ptr<HookNode>> chain;
        file.batchSync([&] {
            const Component* parent = artboard.get();
            for (int i = 0; i < depth; ++i) {
                chain.push_back(addNode(*parent));
                parent = chain.back().get();
            }
        });
        return chain;
    }

    KavoFile file;
    std::shared_ptr<Artboard> artboard;
};

// After whatever happened, an ordinary edit is still journaled (undoable)
// and sent.
inline void expectEditsStillRecorded(KavoFile& file) {
    EXPECT_FALSE(file.isBatching());
    EXPECT_TRUE(file.isRecording());
    EXPECT_FALSE(file.isApplyingJournalEntry());
    auto artboard = file.addObject(std::make_shared<Artboard>());
    artboard->setWidth(321);
    const auto sent = file.freshChangeCount();
    ASSERT_TRUE(file.captureJournalEntry());
    EXPECT_EQ(file.freshChangeCount(), sent + 1);
    ASSERT_TRUE(file.undo());
    EXPECT_FALSE(file.isHolding(*artboard));
}

}  // namespace kavo::model::spine_test
