// Constraints: the framework, the channel and transform constraints, inverse
// kinematics and distance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "document_test_support.hpp"
#include "kavo_core/bones/bone.hpp"
#include "kavo_core/bones/root_bone.hpp"
#include "kavo_core/constraints/distance_constraint.hpp"
#include "kavo_core/constraints/ik_constraint.hpp"
#include "kavo_core/constraints/rotation_constraint.hpp"
#include "kavo_core/constraints/scale_constraint.hpp"
#include "kavo_core/constraints/transform_constraint.hpp"
#include "kavo_core/constraints/translation_constraint.hpp"

namespace kavo::model {
namespace {

using native::Mat2D;
using native::Vec2D;
constexpr double pi = std::numbers::pi;

double rotationOf(const Mat2D& m) { return std::atan2(m[1], m[0]); }
double scaleXOf(const Mat2D& m) { return std::hypot(m[0], m[1]); }

class ConstraintFixture {
public:
    template <class T>
    std::shared_ptr<T> add(const Component& parent, const std::function<void(T&)>& init = {}) {
        auto object = std::make_shared<T>();
        if (init) init(*object);
        object->setParentId(parent.id());
        return doc.file.addObject(object);
    }
    std::shared_ptr<Node> node(const Component& parent, double x, double y) {
        return add<Node>(parent, [&](Node& n) {
            n.setX(x);
            n.setY(y);
        });
    }
    void settle() { doc.artboard->updateComponents(); }

    spine_test::DocumentFixture doc;
};

// ---- Framework ----

TEST(ConstraintFramework, RunsInChildOrderAndReordersAfterSort) {
    ConstraintFixture f;
    auto target = f.node(*f.doc.artboard, 50, 0);
    auto n = f.node(*f.doc.artboard, 0, 0);
    auto limit = f.add<TranslationConstraint>(*n, [](TranslationConstraint& c) {
        c.setMax(true);
        c.setMaxValue(30);
    });
    auto copy = f.add<TranslationConstraint>(
        *n, [&](TranslationConstraint& c) { c.setTargetId(target->id()); });
    f.settle();
    EXPECT_FLOAT_EQ(n->worldTransform()[4], 50);

    const auto first = limit->childOrder();
    limit->setChildOrder(copy->childOrder());
    copy->setChildOrder(first);
    n->sortChildren();
    f.settle();
    EXPECT_FLOAT_EQ(n->worldTransform()[4], 30);
}

TEST(ConstraintFramework, SwitchedOffConstraintLeavesTransformUntilSwitchedOn) {
    ConstraintFixture f;
    auto target = f.node(*f.doc.artboard, 50, 20);
    auto n = f.node(*f.doc.artboard, 1, 2);
    auto c = f.add<TranslationConstraint>(
        *n, [&](TranslationConstraint& t) { t.setTargetId(target->id()); });
    c->setFlag(ComponentFlags::editorHidden);
    f.settle();
    EXPECT_FLOAT_EQ(n->worldTransform()[4], 1);
    c->clearFlag(ComponentFlags::editorHidden);
    f.settle();
    EXPECT_FLOAT_EQ(n->worldTransform()[4], 50);
    EXPECT_FLOAT_EQ(n->worldTransform()[5], 20);
}

TEST(ConstraintFramework, TargetFollowsItsRemovalAndUndo) {
    ConstraintFixture f;
    auto target = f.node(*f.doc.artboard, 50, 20);
    auto n = f.node(*f.doc.artboard, 1, 2);
    auto c = f.add<TranslationConstraint>(
        *n, [&](TranslationConstraint& t) { t.setTargetId(target->id()); });
    ASSERT_TRUE(f.doc.file.captureJournalEntry());
    EXPECT_EQ(c->target(), target.get());
    EXPECT_TRUE(target->targetedBy().contains(c.get()));

    // Setting the same target again changes and journals nothing.
    const auto sent = f.doc.file.freshChangeCount();
    c->setTarget(target.get());
    EXPECT_EQ(f.doc.file.freshChangeCount(), sent);
    EXPECT_FALSE(f.doc.file.captureJournalEntry());

    const core::Id targetId = target->id();
    target->remove();
    ASSERT_TRUE(f.doc.file.captureJournalEntry());
    EXPECT_EQ(c->target(), nullptr);
    EXPECT_EQ(c->targetId(), core::Id());
    f.settle();
    EXPECT_FLOAT_EQ(n->worldTransform()[4], 1);

    ASSERT_TRUE(f.doc.file.undo());
    EXPECT_EQ(c->targetId(), targetId);
    ASSERT_NE(c->target(), nullptr);
    f.settle();
    EXPECT_FLOAT_EQ(n->worldTransform()[4], 50);
    spine_test::expectEditsStillRecorded(f.doc.file);
}

TEST(ConstraintFramework, PasteAtConstraintGoesToItsParentAndArtboardRefuses) {
    ConstraintFixture f;
    auto n = f.node(*f.doc.artboard, 0, 0);
    auto existing = f.add<TranslationConstraint>(*n);
    auto pasted = f.add<RotationConstraint>(*f.node(*f.doc.artboard, 0, 0));
    pasted->pasteAt(*existing);
    EXPECT_EQ(pasted->parent(), n.get());
    EXPECT_EQ(n->constraints().back().get(), pasted.get());

    auto other = f.add<ScaleConstraint>(*n);
    other->pasteAt(*f.doc.artboard);
    EXPECT_EQ(other->parent(), n.get());
}

TEST(ConstraintFramework, OnlyValidUnderATransformComponent) {
    ConstraintFixture f;
    auto n = f.node(*f.doc.artboard, 0, 0);
    auto c = f.add<TranslationConstraint>(*n);
    EXPECT_TRUE(c->validate());
    auto ik = f.add<IKConstraint>(*n);
    EXPECT_FALSE(ik->validate()) << "IK needs a bone";
}

// ---- Channel and transform constraints ----

struct ChannelCase {
    const char* name;
    // Builds the scene below the artboard; answers the constrained node.
    std::function<std::shared_ptr<Node>(ConstraintFixture&)> build;
    double x, y, rotation, scaleX;
};

template <class T>
std::shared_ptr<T> constrainWith(ConstraintFixture& f, Node& n, const Node* target,
                                 const std::function<void(T&)>& init) {
    return f.add<T>(n, [&](T& c) {
        if (target != nullptr) c.setTargetId(target->id());
        init(c);
    });
}

const ChannelCase channelCases[] = {
    {"TranslationMaxWithoutTarget",
     [](ConstraintFixture& f) {
         auto n = f.node(*f.doc.artboard, 150, 7);
         constrainWith<TranslationConstraint>(f, *n, nullptr, [](auto& c) {
             c.setMax(true);
             c.setMaxValue(100);
         });
         return n;
     },
     100, 7, 0, 1},
    {"TranslationCopiesWorldPosition",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 30, 40);
         auto n = f.node(*f.doc.artboard, 1, 2);
         constrainWith<TranslationConstraint>(f, *n, t.get(), [](auto&) {});
         return n;
     },
     30, 40, 0, 1},
    {"TranslationNoCopyLocalGoesToParentOrigin",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 30, 40);
         auto parent = f.node(*f.doc.artboard, 20, 0);
         auto n = f.node(*parent, 5, 5);
         constrainWith<TranslationConstraint>(f, *n, t.get(), [](auto& c) {
             c.setDoesCopy(false);
             c.setDestSpaceValue(1);
         });
         return n;
     },
     20, 40, 0, 1},
    {"TranslationNoCopyWorldKeepsOwn",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 30, 40);
         auto parent = f.node(*f.doc.artboard, 20, 0);
         auto n = f.node(*parent, 5, 5);
         constrainWith<TranslationConstraint>(f, *n, t.get(),
                                              [](auto& c) { c.setDoesCopy(false); });
         return n;
     },
     25, 40, 0, 1},
    {"TranslationOffsetAddsOwnLocalPosition",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 30, 40);
         auto n = f.node(*f.doc.artboard, 10, 0);
         constrainWith<TranslationConstraint>(f, *n, t.get(), [](auto& c) { c.setOffset(true); });
         return n;
     },
     40, 40, 0, 1},
    {"TranslationHalfStrength",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 100, 0);
         auto n = f.node(*f.doc.artboard, 0, 0);
         constrainWith<TranslationConstraint>(f, *n, t.get(), [](auto& c) { c.setStrength(0.5); });
         return n;
     },
     50, 0, 0, 1},
    {"TranslationLowerLimitAboveUpperWins",
     [](ConstraintFixture& f) {
         auto n = f.node(*f.doc.artboard, 30, 0);
         constrainWith<TranslationConstraint>(f, *n, nullptr, [](auto& c) {
             c.setMin(true);
             c.setMinValue(50);
             c.setMax(true);
             c.setMaxValue(10);
         });
         return n;
     },
     50, 0, 0, 1},
    {"TranslationLimitsInLocalSpace",
     [](ConstraintFixture& f) {
         auto parent = f.node(*f.doc.artboard, 100, 0);
         auto n = f.node(*parent, 80, 0);
         constrainWith<TranslationConstraint>(f, *n, nullptr, [](auto& c) {
             c.setMax(true);
             c.setMaxValue(50);
             c.setMinMaxSpaceValue(1);
         });
         return n;
     },
     150, 0, 0, 1},
    // Stored spaces outside 0-1 read as world.
    {"TranslationLimitSpaceOutsideEnumIsWorld",
     [](ConstraintFixture& f) {
         auto parent = f.node(*f.doc.artboard, 100, 0);
         auto n = f.node(*parent, 80, 0);
         constrainWith<TranslationConstraint>(f, *n, nullptr, [](auto& c) {
             c.setMax(true);
             c.setMaxValue(50);
             c.setMinMaxSpaceValue(7);
         });
         return n;
     },
     50, 0, 0, 1},
    {"SourceSpaceOutsideEnumIsWorld",
     [](ConstraintFixture& f) {
         auto parent = f.node(*f.doc.artboard, 100, 0);
         auto t = f.node(*parent, 10, 0);
         auto n = f.node(*f.doc.artboard, 0, 0);
         constrainWith<TranslationConstraint>(f, *n, t.get(),
                                              [](auto& c) { c.setSourceSpaceValue(9); });
         return n;
     },
     110, 0, 0, 1},
    {"SourceSpaceLocalReadsTargetInItsParent",
     [](ConstraintFixture& f) {
         auto parent = f.node(*f.doc.artboard, 100, 0);
         auto t = f.node(*parent, 10, 0);
         auto n = f.node(*f.doc.artboard, 0, 0);
         constrainWith<TranslationConstraint>(f, *n, t.get(),
                                              [](auto& c) { c.setSourceSpaceValue(1); });
         return n;
     },
     10, 0, 0, 1},
    {"RotationLimitsAroundCentre",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 0, 0);
         t->setRotation(3.0);
         auto n = f.node(*f.doc.artboard, 0, 0);
         constrainWith<RotationConstraint>(f, *n, t.get(), [](auto& c) {
             c.setMin(true);
             c.setMinValue(-1);
             c.setMax(true);
             c.setMaxValue(1);
         });
         return n;
     },
     0, 0, 1, 1},
    {"RotationHalfStrengthTakesShortWay",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 0, 0);
         t->setRotation(-170 * pi / 180);
         auto n = f.node(*f.doc.artboard, 0, 0);
         n->setRotation(170 * pi / 180);
         constrainWith<RotationConstraint>(f, *n, t.get(), [](auto& c) { c.setStrength(0.5); });
         return n;
     },
     0, 0, pi, 1},
    {"RotationNoCopyLocalIsParentRotation",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 0, 0);
         t->setRotation(1);
         auto parent = f.node(*f.doc.artboard, 0, 0);
         parent->setRotation(0.5);
         auto n = f.node(*parent, 0, 0);
         n->setRotation(0.3);
         constrainWith<RotationConstraint>(f, *n, t.get(), [](auto& c) {
             c.setDoesCopy(false);
             c.setDestSpaceValue(1);
         });
         return n;
     },
     0, 0, 0.5, 1},
    {"RotationOffsetAddsOwnRotation",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 0, 0);
         t->setRotation(1);
         auto n = f.node(*f.doc.artboard, 0, 0);
         n->setRotation(0.25);
         constrainWith<RotationConstraint>(f, *n, t.get(), [](auto& c) { c.setOffset(true); });
         return n;
     },
     0, 0, 1.25, 1},
    {"ScaleOffsetMultipliesOwnScale",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 0, 0);
         t->setScaleX(2);
         auto n = f.node(*f.doc.artboard, 0, 0);
         n->setScaleX(3);
         constrainWith<ScaleConstraint>(f, *n, t.get(), [](auto& c) { c.setOffset(true); });
         return n;
     },
     0, 0, 0, 6},
    {"ScaleMaxWithoutTarget",
     [](ConstraintFixture& f) {
         auto n = f.node(*f.doc.artboard, 4, 0);
         n->setScaleX(5);
         constrainWith<ScaleConstraint>(f, *n, nullptr, [](auto& c) {
             c.setMax(true);
             c.setMaxValue(2);
         });
         return n;
     },
     4, 0, 0, 2},
    {"TransformHalfStrengthAcross360",
     [](ConstraintFixture& f) {
         auto t = f.node(*f.doc.artboard, 100, 0);
         t->setRotation(-170 * pi / 180);
         t->setScaleX(3);
         auto n = f.node(*f.doc.artboard, 0, 0);
         n->setRotation(170 * pi / 180);
         constrainWith<TransformConstraint>(f, *n, t.get(), [](auto& c) { c.setStrength(0.5); });
         return n;
     },
     50, 0, pi, 2},
};

class ChannelConstraintTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelConstraintTest, Constrains) {
    const ChannelCase& c = GetParam();
    ConstraintFixture f;
    auto n = c.build(f);
    f.settle();
    const Mat2D& w = n->worldTransform();
    EXPECT_NEAR(w[4], c.x, 1e-3);
    EXPECT_NEAR(w[5], c.y, 1e-3);
    // Rotations compare as directions.
    EXPECT_NEAR(std::cos(rotationOf(w)), std::cos(c.rotation), 1e-5);
    EXPECT_NEAR(std::sin(rotationOf(w)), std::sin(c.rotation), 1e-5);
    EXPECT_NEAR(scaleXOf(w), c.scaleX, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelConstraintTest, ::testing::ValuesIn(channelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransformConstraint, UIKeysAndDefaultNames) {
    EXPECT_EQ(TransformConstraint::timelinePropertyUIKey(372), "origin_x");
    EXPECT_EQ(TransformConstraint::timelinePropertyUIKey(373), "origin_y");
    EXPECT_EQ(TransformConstraint::timelinePropertyUIKey(172), std::nullopt);
    EXPECT_EQ(DistanceConstraint::timelinePropertyUIKey(177), "distance_constraint_value");
    EXPECT_EQ(TranslationConstraint().defaultName(), "Translation");
    EXPECT_EQ(IKConstraint().defaultName(), "IK");
}

// ---- Inverse kinematics ----

class IKFixture : public ConstraintFixture {
public:
    // A root bone at the origin and `extra` bones of `length` below it, each
    // at its parent's tip; the constraint sits on the last one.
    void build(int extra, double length, int64_t parentBoneCount, double lastLength = -1) {
        root = add<RootBone>(*doc.artboard, [&](RootBone& b) { b.setLength(length); });
        bones = {root};
        for (int i = 0; i < extra; ++i) {
            const double l = i + 1 == extra && lastLength >= 0 ? lastLength : length;
            bones.push_back(add<Bone>(*bones.back(), [&](Bone& b) { b.setLength(l); }));
        }
        target = node(*doc.artboard, 0, 0);
        ik = add<IKConstraint>(*bones.back(), [&](IKConstraint& c) {
            c.setTargetId(target->id());
            c.setParentBoneCount(parentBoneCount);
        });
        settle();
    }
    void aim(double x, double y) {
        target->setX(x);
        target->setY(y);
        settle();
    }
    Vec2D tip() const { return bones.back()->tipWorldTranslation(); }

    std::shared_ptr<RootBone> root;
    std::vector<std::shared_ptr<Bone>> bones;
    std::shared_ptr<Node> target;
    std::shared_ptr<IKConstraint> ik;
};

TEST(IKConstraint, ChainStopsAtRootAndAtCount) {
    IKFixture f;
    f.build(2, 50, 5);
    EXPECT_EQ(f.ik->chain().size(), 3u) << "a root bone ends the chain";
    f.ik->setParentBoneCount(0);
    ASSERT_EQ(f.ik->chain().size(), 1u);
    EXPECT_EQ(f.ik->chain()[0].bone, f.bones.back().get());
    EXPECT_TRUE(f.bones[0]->peerConstraints().empty());
    EXPECT_TRUE(f.bones[2]->peerConstraints().contains(f.ik.get()));
}

TEST(IKConstraint, OneBonePointsAtTarget) {
    IKFixture f;
    f.build(0, 50, 0);
    f.aim(0, 80);
    EXPECT_NEAR(rotationOf(f.root->worldTransform()), pi / 2, 1e-5);
}

struct TwoBoneCase {
    const char* name;
    double tx, ty;
    bool invert;
    Vec2D elbow, tip;
};

const TwoBoneCase twoBoneCases[] = {
    {"ReachableBendsOneWay", 100, 100, false, {0, 100}, {100, 100}},
    {"InvertBendsOtherWay", 100, 100, true, {100, 0}, {100, 100}},
    // Out of reach: the chain stretches straight at the target.
    {"OutOfReachStretches", 0, 300, false, {0, 100}, {0, 200}},
    {"OutOfReachInverted", 0, 300, true, {0, 100}, {0, 200}},
};

class IKTwoBoneTest : public ::testing::TestWithParam<TwoBoneCase> {};

TEST_P(IKTwoBoneTest, Solves) {
    const TwoBoneCase& c = GetParam();
    IKFixture f;
    f.build(1, 100, 1);
    f.ik->setInvertDirection(c.invert);
    f.aim(c.tx, c.ty);
    const Vec2D elbow = f.bones[1]->worldTranslation();
    EXPECT_NEAR(elbow.x, c.elbow.x, 1e-3);
    EXPECT_NEAR(elbow.y, c.elbow.y, 1e-3);
    EXPECT_NEAR(f.tip().x, c.tip.x, 1e-3);
    EXPECT_NEAR(f.tip().y, c.tip.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, IKTwoBoneTest, ::testing::ValuesIn(twoBoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IKConstraint, HalfStrengthTurnsTheShortWayAcross360) {
    IKFixture f;
    f.build(0, 50, 0);
    f.ik->setStrength(0.5);
    f.root->setRotation(350 * pi / 180);
    f.aim(100 * std::cos(10 * pi / 180), 100 * std::sin(10 * pi / 180));
    EXPECT_NEAR(rotationOf(f.root->worldTransform()), 0, 1e-5);
}

TEST(IKConstraint, UnchangedPoseSolvesTheSameEveryFrame) {
    IKFixture f;
    f.build(3, 40, 3);
    f.ik->setStrength(0.7);
    f.aim(60, 50);
    std::vector<Mat2D> first;
    for (const auto& b : f.bones) first.push_back(b->worldTransform());
    for (int frame = 0; frame < 3; ++frame) {
        f.root->markTransformDirty();
        f.settle();
        for (std::size_t i = 0; i < f.bones.size(); ++i) {
            EXPECT_TRUE(Mat2D::areEqual(first[i], f.bones[i]->worldTransform()))
                << "frame " << frame << " bone " << i;
        }
    }
    // A pose changed by editing is solved from its new forward rotation.
    f.ik->setStrength(0);
    f.root->setRotation(0.4);
    f.settle();
    EXPECT_NEAR(rotationOf(f.root->worldTransform()), 0.4, 1e-5);
}

// A tail of zero length from the second bone to the tip has no triangle:
// the step is skipped instead of spreading NaN angles down the rig.
TEST(IKConstraint, ZeroLengthTailLeavesPoseFinite) {
    IKFixture f;
    f.build(1, 100, 1, 0);
    auto below = f.node(*f.bones[1], 10, 0);
    f.aim(50, 50);
    for (const auto& b : f.bones) {
        for (int e = 0; e < 6; ++e) EXPECT_TRUE(std::isfinite(b->worldTransform()[e]));
    }
    for (int e = 0; e < 6; ++e) EXPECT_TRUE(std::isfinite(below->worldTransform()[e]));
    EXPECT_NEAR(rotationOf(f.root->worldTransform()), 0, 1e-6);
    EXPECT_DOUBLE_EQ(f.ik->chain()[0].angle, 0);
}

TEST(IKConstraint, TargetOnFirstBoneOriginChangesNothing) {
    IKFixture f;
    f.build(1, 100, 1);
    f.aim(0, 0);
    EXPECT_NEAR(f.tip().x, 200, 1e-4);
    EXPECT_NEAR(f.tip().y, 0, 1e-4);
}

TEST(IKConstraint, RemovalUnregistersFromBones) {
    IKFixture f;
    f.build(1, 100, 1);
    f.ik->remove();
    EXPECT_TRUE(f.bones[0]->peerConstraints().empty());
    EXPECT_TRUE(f.bones[1]->peerConstraints().empty());
    EXPECT_TRUE(f.ik->chain().empty());
}

// ---- Distance ----

struct DistanceCase {
    const char* name;
    int64_t mode;
    double startX, strength, endX;
};

const DistanceCase distanceCases[] = {
    {"CloserPullsIn", 0, 150, 1, 100},
    {"CloserKeepsNearer", 0, 50, 1, 50},
    {"FurtherPushesOut", 1, 50, 1, 100},
    {"FurtherKeepsFarther", 1, 150, 1, 150},
    {"ExactFromNear", 2, 50, 1, 100},
    {"ExactFromFar", 2, 150, 1, 100},
    {"OnTargetUnchanged", 2, 0, 1, 0},
    {"HalfStrength", 0, 150, 0.5, 125},
    {"ModeOutsideEnumIsCloser", 9, 150, 1, 100},
};

class DistanceConstraintTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceConstraintTest, Places) {
    const DistanceCase& c = GetParam();
    ConstraintFixture f;
    auto target = f.node(*f.doc.artboard, 0, 0);
    auto n = f.node(*f.doc.artboard, c.startX, 0);
    f.add<DistanceConstraint>(*n, [&](DistanceConstraint& d) {
        d.setTargetId(target->id());
        d.setModeValue(c.mode);
        d.setStrength(c.strength);
    });
    f.settle();
    EXPECT_NEAR(n->worldTransform()[4], c.endX, 1e-4);
    EXPECT_NEAR(n->worldTransform()[5], 0, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, DistanceConstraintTest, ::testing::ValuesIn(distanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavo::model
