#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/runtime/export_scope.hpp"
#include "core/runtime/runtime_id_converter.hpp"
#include "drawing_test_support.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "runtime_test_support.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model {
namespace {

using drawing_test::PaintedRect;
using spine_test::DocumentFixture;

class DrawableTest : public ::testing::Test, public DocumentFixture {
protected:
    std::shared_ptr<PaintedRect> add(const Component& parent, const std::string& name = "") {
        std::shared_ptr<PaintedRect> d;
        file.batchSync([&] { d = addNode<PaintedRect>(parent, name); });
        return d;
    }
    std::shared_ptr<Node> addGroup(const Component& parent) {
        std::shared_ptr<Node> n;
        file.batchSync([&] { n = addNode<Node>(parent); });
        return n;
    }
};

class NoIds : public core::RuntimeIdConverter {
public:
    int64_t from(const core::Id&, core::PropertyKey) override { return -1; }
    int64_t fromString(const std::string&) override { return -1; }
    int64_t fromLibraryString(const std::string&) override { return -1; }
    void add(const core::Id&, int64_t, core::PropertyKey) override {}
};

// The value written under key 129, or -1 when it is not written.
int64_t writtenFlags(const Drawable& d, const core::ExportScope& scope = core::ExportScope()) {
    native::BinaryWriter writer(64);
    core::PropertyToField fields;
    NoIds ids;
    d.writeRuntimeProperties(writer, fields, ids, scope);
    const auto bytes = writer.toBytes();
    native::BinaryReader reader(bytes);
    while (!reader.isEOF()) {
        const auto key = static_cast<int>(reader.readVarUint());
        if (key == 129) return static_cast<int64_t>(reader.readVarUint());
        FieldKind kind = findPropertyDefinition(key)->field;
        if (kind == FieldKind::id) kind = FieldKind::uint;
        if (kind == FieldKind::listId) kind = FieldKind::bytes;
        runtime_test::skipValue(reader, kind);
    }
    return -1;
}

TEST_F(DrawableTest, FlagWordMirrorsTheComponentFlagsWithoutAJournalStep) {
    auto d = add(*artboard);
    bool flagsRecorded = false, mirrorRecorded = true;
    file.batchSync([&] {
        d->setFlags(ComponentFlags::editorHidden | 0x400 | ComponentFlags::editorLocked);
        const auto* pending = file.pendingChanges()->changes().find(d->id());
        ASSERT_NE(pending, nullptr);
        flagsRecorded = (*pending)->changes().contains(Component::flagsPropertyKey);
        mirrorRecorded = (*pending)->changes().contains(129);
    });
    EXPECT_TRUE(flagsRecorded);
    EXPECT_FALSE(mirrorRecorded);
    EXPECT_EQ(d->drawableFlags(), ComponentFlags::editorHidden | 0x400);
    EXPECT_TRUE(d->isSelectable());
    EXPECT_TRUE(d->isHidden());
    EXPECT_FALSE(d->exports(129, core::ExportScope({.exportAll = true})));
}

TEST_F(DrawableTest, RuntimeFlagsAddInheritedHidingOpacityAndLayoutJoin) {
    auto group = addGroup(*artboard);
    auto d = add(*group);
    EXPECT_EQ(writtenFlags(*d), -1) << "nothing set: not written";
    EXPECT_EQ(writtenFlags(*d, core::ExportScope({.exportAll = true})), 0);
    file.batchSync([&] { group->setFlags(ComponentFlags::editorHidden); });
    EXPECT_EQ(writtenFlags(*d), 0x1) << "hidden by inheritance";
    file.batchSync([&] { d->setFlags(ComponentFlags::visibilityOverride | 0x100); });
    EXPECT_EQ(writtenFlags(*d), 0x100) << "the override shows it; the layout bit passes";
    file.batchSync([&] { d->setIsTargetOpaque(true); });
    EXPECT_EQ(writtenFlags(*d), 0x108);
}

TEST_F(DrawableTest, BlendModeAndAdditiveness) {
    auto d = add(*artboard);
    EXPECT_EQ(d->blendMode(), native::BlendMode::srcOver);
    EXPECT_EQ(d->additiveness(), 0);
    d->setBlendMode(native::BlendMode::plus);
    EXPECT_EQ(d->blendModeValue(), 12);
    d->setAdditiveAmount(51);
    EXPECT_DOUBLE_EQ(d->additiveness(), 0.2);
    d->setBlendModeValue(99);
    EXPECT_EQ(d->blendMode(), native::BlendMode::srcOver) << "an unknown index paints as the default";
}

TEST_F(DrawableTest, RenderCallbacksRunInOrderBeforeThePaintAndMayRemoveThemselves) {
    auto d = add(*artboard, "d");
    std::vector<std::string> log;
    d->paintLog = &log;
    Drawable::RenderCallbackId second = 0;
    d->renderBefore([&](native::Renderer&, const native::Mat2D* view) {
        log.push_back(view != nullptr ? "first with view" : "first");
        d->removeRenderCallback(second);
    });
    second = d->renderBefore([&](native::Renderer&, const native::Mat2D*) { log.push_back("second"); });
    drawing_test::HeadlessNative native;
    auto texture = native.makeTexture();
    ASSERT_NE(texture, nullptr);
    texture->makeRenderTexture(10, 10);
    auto renderer = texture->makeRenderer();
    const native::Mat2D view;
    d->editorRender(*renderer, &view);
    EXPECT_EQ(log, (std::vector<std::string>{"first with view", "second", "d"}))
        << "a removal during the walk takes effect next time";
    log.clear();
    d->editorRender(*renderer, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "d"}));
}

TEST_F(DrawableTest, IsolationHidesEverythingOutsideTheIsolatedGroup) {
    auto group = addGroup(*artboard);
    auto inside = add(*group);
    auto outside = add(*artboard);
    int changes = 0;
    artboard->setIsolationChangedListener([&] { ++changes; });
    file.batchSync([&] { group->setFlag(ComponentFlags::isolated); });
    EXPECT_TRUE(artboard->hasIsolatedComponents());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(inside->isHidden());
    EXPECT_TRUE(outside->isHidden());
    EXPECT_TRUE(artboard->isInIsolationScope(*artboard));

    // Made during the isolation: a top-level shape is isolated itself and
    // stays visible; one inside the group is not flagged.
    auto made = add(*artboard);
    EXPECT_TRUE(made->isFlagged(ComponentFlags::isolated));
    EXPECT_FALSE(made->isHidden());
    auto nested = add(*group);
    EXPECT_FALSE(nested->isFlagged(ComponentFlags::isolated));

    file.batchSync([&] {
        group->clearFlag(ComponentFlags::isolated);
        made->clearFlag(ComponentFlags::isolated);
    });
    EXPECT_FALSE(artboard->hasIsolatedComponents());
    EXPECT_FALSE(outside->isHidden());
}

TEST_F(DrawableTest, AutomaticIsolationOnlyForLiveTopLevelEdits) {
    auto group = addGroup(*artboard);
    file.batchSync([&] { group->setFlag(ComponentFlags::isolated); });
    auto outerMade = addGroup(*artboard);
    ASSERT_TRUE(outerMade->isFlagged(ComponentFlags::isolated));
    // Made inside an automatically isolated one: already in scope, not flagged.
    std::shared_ptr<Node> inner;
    file.batchSync([&] {
        inner = addNode<Node>(*artboard);
        inner->setParentId(outerMade->id());
    });
    EXPECT_TRUE(outerMade->isFlagged(ComponentFlags::isolated));
    EXPECT_FALSE(inner->isFlagged(ComponentFlags::isolated));
    // What the file loads is no live edit: not isolated.
    file.setLoading(true);
    auto loaded = addGroup(*artboard);
    file.setLoading(false);
    EXPECT_FALSE(loaded->isFlagged(ComponentFlags::isolated));
}

// A drawable with a shape of its own, as shapes have: it hits inside its
// box only, and keeps the flags it was asked with.
class BoxHit : public PaintedRect {
public:
    mutable std::vector<std::pair<bool, bool>> asked;
    bool hitTestPoint(const native::Vec2D& p, bool clipOnly, bool isPrimary) const override {
        asked.emplace_back(clipOnly, isPrimary);
        if (!Drawable::hitTestPoint(p, clipOnly, isPrimary)) return false;
        return p.x >= box.minX() && p.x <= box.maxX() && p.y >= box.minY() && p.y <= box.maxY();
    }
};

TEST_F(DrawableTest, HitTestAsksTheNearestDrawableAboveAndMissesHiddenOnes) {
    // artboard > clip (box 0..50) > group (no test of its own) > leaf; free at the top.
    std::shared_ptr<BoxHit> clip;
    file.batchSync([&] { clip = addNode<BoxHit>(*artboard, "clip"); });
    clip->box = native::AABB(0, 0, 50, 50);
    auto group = addGroup(*clip);
    auto leaf = add(*group, "leaf");
    auto free = add(*artboard, "free");
    const std::map<std::string, std::shared_ptr<Component>> named = {
        {"clip", clip}, {"group", group}, {"leaf", leaf}, {"free", free}};

    struct Case {
        const char* what;
        std::shared_ptr<Drawable> target;
        native::Vec2D point;
        const char* hidden;  // component flagged editor-hidden for the case, or ""
        bool hit;
        bool clipAsked;
    };
    const std::vector<Case> cases = {
        {"a top-level drawable hits anywhere", free, {80, 80}, "", true, false},
        {"inside the box of a drawable above", leaf, {10, 10}, "", true, true},
        {"outside the box of a drawable above", leaf, {80, 80}, "", false, true},
        {"a hidden drawable is never hit", leaf, {10, 10}, "leaf", false, false},
        {"hidden through a group in between", leaf, {10, 10}, "group", false, false},
        {"the drawable above hidden hides the one below", leaf, {10, 10}, "clip", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Component* hidden = *c.hidden != 0 ? named.at(c.hidden).get() : nullptr;
        if (hidden != nullptr) file.batchSync([&] { hidden->setFlag(ComponentFlags::editorHidden); });
        clip->asked.clear();
        EXPECT_EQ(c.target->hitTestPoint(c.point, true, true), c.hit);
        if (c.clipAsked) {
            // The question passes on with the same clip flag, as a non-primary test.
            EXPECT_EQ(clip->asked, (std::vector<std::pair<bool, bool>>{{true, false}}));
        } else {
            EXPECT_TRUE(clip->asked.empty());
        }
        if (hidden != nullptr) {
            file.batchSync([&] { hidden->clearFlag(ComponentFlags::editorHidden); });
        }
    }
}

TEST_F(DrawableTest, ScrubClearsTheAutomaticFlagOfOneUnderAnother) {
    auto group = addGroup(*artboard);
    file.batchSync([&] { group->setFlag(ComponentFlags::isolated); });
    auto outer = addGroup(*artboard);
    auto inner = addGroup(*artboard);
    ASSERT_TRUE(outer->isFlagged(ComponentFlags::isolated));
    ASSERT_TRUE(inner->isFlagged(ComponentFlags::isolated));
    auto insideInner = add(*inner);

    // Moved under the other one: its own automatic flag has become redundant
    // and the next automatic isolation scrubs it.
    file.batchSync([&] { inner->setParentId(outer->id()); });
    auto later = addGroup(*artboard);

    EXPECT_TRUE(later->isFlagged(ComponentFlags::isolated));
    EXPECT_TRUE(outer->isFlagged(ComponentFlags::isolated));
    EXPECT_FALSE(inner->isFlagged(ComponentFlags::isolated));
    EXPECT_TRUE(group->isFlagged(ComponentFlags::isolated)) << "a flag set by the user stays";
    const ComponentLinks& isolated = artboard->isolatedComponents();
    EXPECT_FALSE(isolated.contains(inner.get()));
    EXPECT_TRUE(isolated.contains(outer.get()));
    EXPECT_TRUE(isolated.contains(later.get()));
    // Still visible: it is in scope through the outer one.
    EXPECT_TRUE(artboard->isInIsolationScope(*inner));
    EXPECT_FALSE(insideInner->isHidden());

    // Unflagging the outer one now leaves neither it nor the inner one in scope:
    // the inner one is no longer tracked as isolated at all.
    file.batchSync([&] { outer->clearFlag(ComponentFlags::isolated); });
    EXPECT_FALSE(artboard->isInIsolationScope(*inner));
    EXPECT_TRUE(insideInner->isHidden());
}

}  // namespace
}  // namespace kavo::model
