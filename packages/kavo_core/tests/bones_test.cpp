// Bones, skins, tendons, weights and the paused deformation of skinned paths.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/bones/auto_weights.hpp"
#include "kavo_core/bones/bone.hpp"
#include "kavo_core/bones/cubic_weight.hpp"
#include "kavo_core/bones/root_bone.hpp"
#include "kavo_core/bones/skin.hpp"
#include "kavo_core/bones/weight.hpp"
#include "core/snapshot/coop_file.hpp"
#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/points_path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_core/shapes/straight_vertex.hpp"

namespace kavo::model {
namespace {

using native::Mat2D;
using native::Vec2D;

std::vector<float> boneTable(std::initializer_list<Mat2D> bones) {
    std::vector<float> table = {1, 0, 0, 1, 0, 0};
    for (const Mat2D& m : bones) {
        for (int e = 0; e < 6; ++e) table.push_back(static_cast<float>(m[e]));
    }
    return table;
}

Mat2D translation(float x, float y) {
    Mat2D m;
    m[4] = x;
    m[5] = y;
    return m;
}

// ---- Weight arithmetic ----

struct DeformCase {
    const char* name;
    uint32_t indices;
    uint32_t values;
    double x, y;
    double expectX, expectY;
};

// Bone slot 1 moves by (10, 0), slot 2 by (0, 20); the table has those two.
const DeformCase deformCases[] = {
    {"WholeOnFirstTendon", 0x01, 0xFF, 1, 2, 11, 2},
    {"BlendOfTwo", 0x0201, 0x7F80, 0, 0, 10 * 128 / 255.0, 20 * 127 / 255.0},
    {"ZeroWeightLaneIgnored", 0x0301, 0x00FF, 0, 0, 10, 0},
    {"EmptyTendonWithWeightIsIdentity", 0x00, 0xFF, 3, 4, 3, 4},
    // Numbers from files and peers may lie past the table until the next
    // validation: such a lane counts as empty.
    {"TendonPastTableIsEmpty", 0x09, 0xFF, 3, 4, 3, 4},
    {"TendonPastTableBesideValidOne", 0xFF01, 0x807F, 0, 0, 10 * 127 / 255.0, 0},
};

class WeightDeformTest : public ::testing::TestWithParam<DeformCase> {};

TEST_P(WeightDeformTest, DeformsThroughBindAndBones) {
    const DeformCase& c = GetParam();
    const auto bones = boneTable({translation(10, 0), translation(0, 20)});
    const Mat2D world = translation(0, 0);
    Vec2D result;
    Weight::deform(c.indices, c.values, world, bones, result, c.x, c.y);
    EXPECT_NEAR(result.x, c.expectX, 1e-4);
    EXPECT_NEAR(result.y, c.expectY, 1e-4);

    // The blended transform maps the same bind-space point the same way.
    Mat2D blended;
    Weight::computeDeformTransform(c.indices, c.values, bones, blended);
    EXPECT_NEAR(blended[0] * c.x + blended[2] * c.y + blended[4], c.expectX, 1e-4);
    EXPECT_NEAR(blended[1] * c.x + blended[3] * c.y + blended[5], c.expectY, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Lanes, WeightDeformTest, ::testing::ValuesIn(deformCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WeightDeform, BindTransformAppliesFirstAndEmptyTableIsSafe) {
    Mat2D world;
    world[0] = 2;
    world[3] = 2;
    world[4] = 5;
    Vec2D result;
    Weight::deform(0x01, 0xFF, world, boneTable({translation(10, 0)}), result, 1, 1);
    EXPECT_DOUBLE_EQ(result.x, 17);
    EXPECT_DOUBLE_EQ(result.y, 2);
    // A skin that has not updated yet has no table at all.
    Weight::deform(0x01, 0xFF, world, {}, result, 1, 1);
    EXPECT_DOUBLE_EQ(result.x, 7);
    EXPECT_DOUBLE_EQ(result.y, 2);
}

// Lane words held in memory, as the weight tools see them.
class WordsWeightedVertex final : public WeightedVertex {
public:
    WordsWeightedVertex(uint32_t indices, uint32_t values) : indices_(indices), values_(values) {}
    uint32_t weights() const override { return values_; }
    void setWeights(uint32_t value) override { values_ = value; }
    uint32_t weightIndices() const override { return indices_; }
    void setWeightIndices(uint32_t value) override { indices_ = value; }

private:
    uint32_t indices_;
    uint32_t values_;
};

struct SetWeightCase {
    const char* name;
    uint32_t indices, values;
    int tendon, count;
    double weight;
    std::set<int> locked;
    bool accepted;
    uint32_t expectIndices, expectValues;
};

const SetWeightCase setWeightCases[] = {
    {"HalfOfTwo", 0x0201, 0x37C8, 0, 2, 0.5, {}, true, 0x0201, 0x7F80},
    {"RemainderToNextTendon", 0x01, 0xFF, 0, 2, 0.2, {}, true, 0x0102, 0x33CC},
    {"LockedTargetRefused", 0x0201, 0x37C8, 1, 2, 0.5, {1}, false, 0x0201, 0x37C8},
    {"DoesNotFitBesideLock", 0x0201, 0x649B, 0, 3, 1.0, {1}, false, 0x0201, 0x649B},
    {"OneTendonAlwaysWhole", 0x01, 0xFF, 2, 1, 0.3, {}, true, 0x01, 0xFF},
    {"NoUnlockedReceiver", 0x01, 0xFF, 0, 2, 0.5, {1}, false, 0x01, 0xFF},
    {"LockKeptOthersAbsorb", 0x030201, 0x376464, 0, 3, 0.2, {1}, true, 0x010203, 0x336468},
    {"FirstOtherTakesAll", 0x030201, 0x0A0AEB, 0, 3, 0.0, {}, true, 0x0302, 0x0AF5},
    {"ZeroWeightToRemovedTendon", 0x0302, 0x3FC0, 2, 2, 0.0, {}, true, 0x02, 0xFF},
    {"NewTendonTakesEmptyLane", 0x01, 0xFF, 1, 2, 1.0, {}, true, 0x02, 0xFF},
};

class SetWeightTest : public ::testing::TestWithParam<SetWeightCase> {};

TEST_P(SetWeightTest, RebalancesOrRefuses) {
    const SetWeightCase& c = GetParam();
    WordsWeightedVertex vertex(c.indices, c.values);
    EXPECT_EQ(vertex.setWeight(c.tendon, c.count, c.weight, c.locked), c.accepted);
    EXPECT_EQ(vertex.weightIndices(), c.expectIndices) << std::hex << vertex.weightIndices();
    EXPECT_EQ(vertex.weights(), c.expectValues) << std::hex << vertex.weights();
    if (!c.accepted) return;
    int sum = 0;
    int previous = 255;
    for (int lane = 0; lane < 4; ++lane) {
        const int byte = static_cast<int>(std::lround(vertex.getWeightAtIndex(lane) * 255));
        sum += byte;
        EXPECT_LE(byte, previous) << "weights descend from lane 0";
        if (byte == 0) {
            EXPECT_EQ(vertex.getTendon(lane), 0) << "a zero lane keeps no tendon";
        }
        previous = byte;
    }
    EXPECT_EQ(sum, 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetWeightTest, ::testing::ValuesIn(setWeightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Automatic weights written as bytes: the lanes always sum to 255.
struct WriteWeightsCase {
    const char* name;
    std::vector<int> indices;
    std::vector<double> weights;
    int tendonCount;
    uint32_t expectIndices, expectValues;
};

const WriteWeightsCase writeWeightsCases[] = {
    {"ExactThirds", {0, 1, 2}, {1 / 3.0, 1 / 3.0, 1 / 3.0}, 3, 0x030201, 0x555555},
    // 128 + 128: the first share gives one back.
    {"RoundsTo256", {0, 1}, {0.5, 0.5}, 2, 0x0201, 0x807F},
    // 100 + 100 + 54: the first share takes the missing one.
    {"RoundsTo254", {0, 1, 2}, {100.4 / 255, 100.4 / 255, 54.2 / 255}, 3, 0x030201, 0x366465},
    {"ShareRoundingToZeroTakesNoLane", {1, 0}, {0.999, 0.001}, 2, 0x02, 0xFF},
    // Shares that cannot take a lane leave the rest to fill 255.
    {"TendonPastTheSkinsCount", {0, 5}, {0.6, 0.4}, 2, 0x01, 0xFF},
    {"NegativeTendon", {-1, 1}, {0.5, 0.5}, 2, 0x02, 0xFF},
    {"FifthShare", {0, 1, 2, 3, 4}, {0.2, 0.2, 0.2, 0.2, 0.2}, 5, 0x04030201, 0x40404040 - 1},
    {"Nothing", {}, {}, 2, 0, 0},
};

class WriteWeightsTest : public ::testing::TestWithParam<WriteWeightsCase> {};

TEST_P(WriteWeightsTest, LanesSumTo255) {
    const auto& c = GetParam();
    WordsWeightedVertex helper(0xFFFFFFFF, 0xFFFFFFFF);
    AutoWeights::writeWeights(helper, {c.indices, c.weights}, c.tendonCount);
    EXPECT_EQ(helper.weightIndices(), c.expectIndices);
    EXPECT_EQ(helper.weights(), c.expectValues);
    // And they read back as the shares written.
    const auto back = AutoWeights::readWeights(helper);
    double sum = 0;
    for (double w : back.weights) sum += w;
    if (c.expectValues != 0) {
        EXPECT_NEAR(sum, 1.0, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteWeightsTest, ::testing::ValuesIn(writeWeightsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WeightedVertexLanes, ReadsAndRenamesByTendon) {
    WordsWeightedVertex vertex(0x020102, 0x205F80);
    EXPECT_NEAR(vertex.getWeight(1), 128 / 255.0, 1e-12);
    EXPECT_NEAR(vertex.getWeight(0), 0x5F / 255.0, 1e-12);
    EXPECT_EQ(vertex.getWeight(7), 0);
    EXPECT_EQ(vertex.getTendon(1), 1);
    vertex.changeTendonIndex(1, 0);
    EXPECT_EQ(vertex.weightIndices(), 0x020101u) << "only the first lane naming tendon 1 is renamed";
    vertex.changeTendonIndex(5, 0);
    EXPECT_EQ(vertex.weightIndices(), 0x020101u);
}

// ---- Orientation ----

TEST(SkinOrientation, SignWithRelativeTolerance) {
    EXPECT_EQ(Skin::orientation(1, 0, 0, 1), 1);
    EXPECT_EQ(Skin::orientation(-1, 0, 0, 1), -1);
    EXPECT_EQ(Skin::orientation(1, 1, 1, 1.0000001), 0);
    EXPECT_EQ(Skin::orientation(std::nan(""), 0, 0, 1), 1);
    EXPECT_EQ(Skin::orientation(0, 0, 0, 0), 0);
}

// ---- Documents with bones and skinned paths ----

class BonesTest : public ::testing::Test {
protected:
    template <class T>
    std::shared_ptr<T> add(const Component& parent, const std::function<void(T&)>& setup = nullptr) {
        auto object = std::make_shared<T>();
        if (setup) setup(*object);
        object->setParentId(parent.id());
        return doc.file.addObject(object);
    }
    std::shared_ptr<StraightVertex> addVertex(const Component& path, double x, double y) {
        return add<StraightVertex>(path, [&](StraightVertex& v) {
            v.setX(x);
            v.setY(y);
        });
    }
    // A shape at (100, 0) with a closed square path of side 10.
    void makeSquare() {
        shape = add<Shape>(*doc.artboard, [](Shape& s) { s.setX(100); });
        path = add<PointsPath>(*shape, [](PointsPath& p) { p.setIsClosed(true); });
        corners = {addVertex(*path, 0, 0), addVertex(*path, 10, 0), addVertex(*path, 10, 10),
                   addVertex(*path, 0, 10)};
        settle();
    }
    void makeBones() {
        root = add<RootBone>(*doc.artboard, [](RootBone& b) {
            b.setX(50);
            b.setLength(100);
        });
        child = add<Bone>(*root, [](Bone& b) { b.setLength(40); });
        settle();
    }
    void settle() { doc.artboard->updateComponents(); }
    std::vector<uint8_t> snapshot() const { return CoopExporter(doc.file).exportBytes(); }
    static std::string describe(const std::vector<uint8_t>& bytes) {
        auto file = core::CoopFile::fromBytes(bytes);
        std::string out;
        for (const auto& entry : file.objects) {
            const auto& object = entry.second;
            out += std::to_string(object.key) + " " + object.objectId.toString() + ":";
            for (const auto& p : object.properties) {
                out += " " + std::to_string(p.first) + "=";
                for (uint8_t b : p.second.data) out += std::to_string(b) + ".";
            }
            out += "\n";
        }
        return out;
    }
    Vec2D drawn(const StraightVertex& v) const { return v.renderTranslation(); }

    spine_test::DocumentFixture doc;
    std::shared_ptr<Shape> shape;
    std::shared_ptr<PointsPath> path;
    std::vector<std::shared_ptr<StraightVertex>> corners;
    std::shared_ptr<RootBone> root;
    std::shared_ptr<Bone> child;
};

TEST_F(BonesTest, PlainBoneSitsAtParentTipAndFollowsLength) {
    makeBones();
    auto grandChild = add<Bone>(*child);
    settle();
    EXPECT_EQ(child->x(), 100);
    EXPECT_EQ(child->y(), 0);
    EXPECT_FLOAT_EQ(child->worldTransform()[4], 150);
    EXPECT_FLOAT_EQ(grandChild->worldTransform()[4], 190);
    root->setLength(150);
    settle();
    EXPECT_FLOAT_EQ(child->worldTransform()[4], 200);
    EXPECT_FLOAT_EQ(grandChild->worldTransform()[4], 240);
    EXPECT_FLOAT_EQ(static_cast<float>(child->tipWorldTranslation().x), 240);
    // Animated lengths move the chain the same way.
    ASSERT_TRUE(doc.file.startAnimating());
    root->lengthAnimate(60.0, false);
    settle();
    EXPECT_FLOAT_EQ(child->worldTransform()[4], 110);
    doc.file.stopAnimating();
}

TEST_F(BonesTest, RootBoneUnderBoneKeepsItsPosition) {
    makeBones();
    auto inner = add<RootBone>(*child, [](RootBone& b) { b.setX(5); });
    settle();
    child->setLength(400);
    settle();
    EXPECT_FLOAT_EQ(inner->worldTransform()[4], 155);
    EXPECT_EQ(child->firstChildBone(), nullptr) << "root bones are not counted";
    auto plain = add<Bone>(*child);
    EXPECT_EQ(child->firstChildBone(), plain.get());
}

TEST_F(BonesTest, PositionSettersAndCompensation) {
    makeBones();
    EXPECT_THROW(child->setX(3), std::logic_error);
    EXPECT_THROW(doc.file.batchSync([&] {
        root->setX(9);
        child->setY(3);
    }), std::logic_error);
    spine_test::expectEditsStillRecorded(doc.file);
    child->setRotation(0.5);
    child->compensate();
    EXPECT_DOUBLE_EQ(child->rotation(), 0.5) << "a plain bone keeps its transform";
    EXPECT_EQ(root->tipWorldTranslation().x, 150);
    auto zero = add<Bone>(*child, [](Bone& b) { b.setLength(0); });
    settle();
    EXPECT_NEAR(zero->tipWorldTranslation().x, zero->worldTransform()[4], 1e-9);
}

TEST_F(BonesTest, NamesAndValidation) {
    makeBones();
    auto third = add<Bone>(*child);
    EXPECT_EQ(root->defaultName(), "Root Bone");
    EXPECT_EQ(child->defaultName(), "Bone 1");
    EXPECT_EQ(third->defaultName(), "Bone 2");
    auto stray = add<Bone>(*doc.artboard);
    EXPECT_FALSE(doc.file.isHolding(*stray)) << "a plain bone without a bone parent is scrubbed";
}

TEST_F(BonesTest, BindMakesSkinWeightsAndTendons) {
    makeSquare();
    makeBones();
    auto first = Skin::bind(*root, *path);
    ASSERT_TRUE(first);
    Skin* skin = path->skin();
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(Mat2D::areEqual(skin->bindTransform(), path->worldTransform()));
    EXPECT_TRUE(Mat2D::areEqual(first->bindTransform(), root->worldTransform()));
    for (const auto& v : corners) {
        ASSERT_NE(v->weight(), nullptr);
        EXPECT_EQ(v->weight()->indices(), 1);
        EXPECT_EQ(v->weight()->values(), 255);
    }
    auto second = Skin::bind(*child, *path);
    ASSERT_TRUE(second);
    EXPECT_EQ(skin->indexOfTendonForBone(*child), 1);
    EXPECT_EQ(Skin::bind(*child, *path), nullptr) << "a bone binds once";
    EXPECT_EQ(skin->tendons().size(), 2u);
    EXPECT_EQ(second->tendonName(), "Bone 1");

    settle();
    // At the bind pose every vertex is drawn where the shape showed it.
    EXPECT_TRUE(path->isSkinned());
    EXPECT_NEAR(drawn(*corners[2]).x, 110, 1e-4);
    EXPECT_NEAR(drawn(*corners[2]).y, 10, 1e-4);
    EXPECT_TRUE(Mat2D::areEqual(path->pathTransform(), Mat2D()));
    // Moving the bone carries the vertices along.
    root->setY(30);
    settle();
    EXPECT_NEAR(drawn(*corners[2]).x, 110, 1e-4);
    EXPECT_NEAR(drawn(*corners[2]).y, 40, 1e-4);
    EXPECT_EQ(corners[2]->points().position.y, drawn(*corners[2]).y);
}

TEST_F(BonesTest, CubicVertexDeformsBothControlPoints) {
    makeBones();
    shape = add<Shape>(*doc.artboard);
    path = add<PointsPath>(*shape);
    auto a = add<CubicMirroredVertex>(*path, [](CubicMirroredVertex& v) {
        v.setX(0);
        v.setDistance(5);
    });
    addVertex(*path, 20, 0);
    settle();
    ASSERT_TRUE(Skin::bind(*root, *path));
    ASSERT_NE(dynamic_cast<CubicWeight*>(a->weight()), nullptr);
    EXPECT_EQ(a->makeWeightHelpers().size(), 3u);
    root->setY(7);
    settle();
    EXPECT_NEAR(a->renderOut().x, a->outPoint().x, 1e-4);
    EXPECT_NEAR(a->renderOut().y, a->outPoint().y + 7, 1e-4);
    EXPECT_NEAR(a->renderIn().y, a->inPoint().y + 7, 1e-4);
}

TEST_F(BonesTest, UnbindMovesSharesAndRenumbers) {
    makeSquare();
    makeBones();
    auto t0 = Skin::bind(*root, *path);
    auto t1 = Skin::bind(*child, *path);
    settle();
    // Corner 0 on tendon 0 only; corner 1 split; corner 2 on tendon 1 only.
    TranslationWeight(*corners[1]).setWeight(1, 2, 0.4);
    TranslationWeight(*corners[2]).setWeight(1, 2, 1.0);
    Skin::unbind(*t0);
    settle();
    ASSERT_NE(path->skin(), nullptr);
    auto skin = std::static_pointer_cast<Skin>(path->skin()->shared_from_this());
    ASSERT_EQ(skin->tendons().size(), 1u);
    EXPECT_EQ(skin->tendons()[0], t1.get());
    for (const auto& v : corners) {
        EXPECT_EQ(v->weight()->indices(), 1) << "everything now names the remaining tendon";
        EXPECT_EQ(v->weight()->values(), 255);
    }
    Skin::unbind(*t1);
    settle();
    EXPECT_EQ(path->skin(), nullptr);
    for (const auto& v : corners) EXPECT_EQ(v->weight(), nullptr);
    EXPECT_FALSE(doc.file.isHolding(*skin));
}

TEST_F(BonesTest, UnbindOutsideASkinDoesNothing) {
    makeBones();
    auto loose = std::make_shared<Tendon>();
    Skin::unbind(*loose);
    EXPECT_EQ(loose->tendonName(), "Tendon with no bone");
}

TEST_F(BonesTest, RemovingABoneUnbindsIt) {
    makeSquare();
    makeBones();
    Skin::bind(*root, *path);
    Skin::bind(*child, *path);
    settle();
    doc.file.removeObject(*child);
    settle();
    ASSERT_NE(path->skin(), nullptr);
    EXPECT_EQ(path->skin()->tendons().size(), 1u);
}

// Bind, remove a bone, undo, redo: each state is restored byte for byte,
// since the bone's removal callback leaves replayed changes alone.
TEST_F(BonesTest, BoneRemovalUndoRedoRestoreSnapshots) {
    makeSquare();
    makeBones();
    ASSERT_TRUE(doc.file.captureJournalEntry());
    // The child bone is tendon 0, so removing it renumbers the root's tendon.
    Skin::bind(*child, *path);
    Skin::bind(*root, *path);
    settle();
    TranslationWeight(*corners[1]).setWeight(1, 2, 0.4);
    TranslationWeight(*corners[2]).setWeight(1, 2, 1.0);
    settle();
    ASSERT_TRUE(doc.file.captureJournalEntry());
    const auto bound = snapshot();

    doc.file.removeObject(*child);
    settle();
    ASSERT_TRUE(doc.file.captureJournalEntry());
    const auto removed = snapshot();
    ASSERT_NE(removed, bound);

    ASSERT_TRUE(doc.file.undo());
    settle();
    EXPECT_EQ(describe(snapshot()), describe(bound));
    ASSERT_TRUE(doc.file.redo());
    settle();
    EXPECT_EQ(describe(snapshot()), describe(removed));
    ASSERT_TRUE(doc.file.undo());
    settle();
    EXPECT_EQ(snapshot(), bound);
    EXPECT_EQ(path->skin()->tendons().size(), 2u);
    spine_test::expectEditsStillRecorded(doc.file);
}

struct ValidateCase {
    const char* name;
    uint32_t indices, values;
    int count;
    bool valid;
    uint32_t expectIndices, expectValues;
};

const ValidateCase validateCases[] = {
    {"AllInRange", 0x0201, 0x7F80, 2, true, 0x0201, 0x7F80},
    {"LaneNamingMissingTendon", 0x0301, 0x7F80, 2, false, 0x01, 0xFF},
    {"OnlyMissingTendon", 0x03, 0xFF, 2, false, 0x02, 0xFF},
    {"CountZeroChangesNothing", 0x03, 0xFF, 0, false, 0x03, 0xFF},
};

class VertexValidateTest : public BonesTest, public ::testing::WithParamInterface<ValidateCase> {};

TEST_P(VertexValidateTest, RepairsLanesPastTheTendons) {
    const ValidateCase& c = GetParam();
    makeSquare();
    makeBones();
    Skin::bind(*root, *path);
    Weight* weight = corners[0]->weight();
    weight->setIndices(c.indices);
    weight->setValues(c.values);
    EXPECT_EQ(corners[0]->validateWeight(c.count), c.valid);
    EXPECT_EQ(static_cast<uint32_t>(weight->indices()), c.expectIndices);
    EXPECT_EQ(static_cast<uint32_t>(weight->values()), c.expectValues);
}

INSTANTIATE_TEST_SUITE_P(Cases, VertexValidateTest, ::testing::ValuesIn(validateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BonesTest, ValidationAfterTendonRemovalAndMissingWeights) {
    makeSquare();
    makeBones();
    auto extra = add<Bone>(*child, [](Bone& b) { b.setLength(5); });
    settle();
    Skin::bind(*root, *path);
    Skin::bind(*child, *path);
    auto third = Skin::bind(*extra, *path);
    settle();
    ASSERT_TRUE(TranslationWeight(*corners[0]).setWeight(2, 3, 0.5));
    EXPECT_EQ(corners[0]->weight()->indices(), 0x0103);
    // The tendon goes without an unbind (as a file or a peer may have it),
    // and a weight goes missing.
    doc.file.removeObject(*corners[3]->weight());
    doc.file.removeObject(*third);
    doc.file.cleanDirt();
    settle();
    EXPECT_EQ(corners[0]->weight()->indices(), 1);
    EXPECT_EQ(corners[0]->weight()->values(), 255);
    ASSERT_NE(corners[3]->weight(), nullptr) << "a missing weight is made again";
}

TEST_F(BonesTest, WindingFollowsMirroringBones) {
    makeSquare();
    makeBones();
    Skin::bind(*root, *path);
    settle();
    EXPECT_EQ(path->measureStoredWinding(), 1);
    EXPECT_EQ(path->winding(), 1);
    EXPECT_EQ(path->skin()->windingSign(), 1);
    root->setScaleY(-1);
    settle();
    EXPECT_EQ(path->skin()->windingSign(), -1);
    EXPECT_EQ(path->winding(), -1);
}

// ---- Paused deformation ----

TEST_F(BonesTest, PausingShowsBindPosesAndResumes) {
    makeSquare();
    makeBones();
    Skin::bind(*root, *path);
    root->setY(30);
    settle();
    EXPECT_NEAR(corners[0]->renderTranslation().y, 30, 1e-4);
    path->setDisableDeform(true);
    settle();
    EXPECT_TRUE(Skinnable::hasDisplayedBindPoses());
    ASSERT_TRUE(Skinnable::displayedBindPoseFor(*root));
    EXPECT_EQ(corners[0]->renderTranslation().y, 0) << "paused vertices draw at their stored place";
    EXPECT_FALSE(path->isSkinned());
    path->setDisableDeform(true);
    path->setDisableDeform(false);
    settle();
    EXPECT_FALSE(Skinnable::hasDisplayedBindPoses());
    EXPECT_NEAR(corners[0]->renderTranslation().y, 30, 1e-4);
}

TEST_F(BonesTest, PausedShapesDisagreeingOnABoneShowNoPoseForIt) {
    makeSquare();
    makeBones();
    auto other = add<PointsPath>(*shape);
    addVertex(*other, 0, 0);
    addVertex(*other, 5, 5);
    auto still = add<RootBone>(*doc.artboard, [](RootBone& b) { b.setX(-20); });
    settle();
    Skin::bind(*root, *path);
    Skin::bind(*still, *path);
    root->setY(3);
    settle();
    Skin::bind(*root, *other);
    Skin::bind(*still, *other);
    path->setDisableDeform(true);
    other->setDisableDeform(true);
    EXPECT_FALSE(Skinnable::displayedBindPoseFor(*root)) << "bind transforms differ";
    EXPECT_TRUE(Skinnable::displayedBindPoseFor(*still)) << "both bound it at the same pose";
    other->setDisableDeform(false);
    path->setDisableDeform(false);
    EXPECT_FALSE(Skinnable::hasDisplayedBindPoses());
}

// The shown poses are copies: a tendon removed while its shape is paused
// leaves nothing dangling, and the paused shape's removal rebuilds them.
TEST_F(BonesTest, TendonOrShapeRemovedWhilePaused) {
    makeSquare();
    makeBones();
    auto t0 = Skin::bind(*root, *path);
    Skin::bind(*child, *path);
    settle();
    path->setDisableDeform(true);
    const Mat2D expected = t0->bindTransform();
    Skin::unbind(*t0);
    settle();
    t0.reset();
    auto shown = Skinnable::displayedBindPoseFor(*root);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(Mat2D::areEqual(*shown, expected));
    doc.file.removeObject(*path);
    EXPECT_FALSE(Skinnable::hasDisplayedBindPoses());
}

TEST(PausedDeformDocuments, ClosingADocumentDropsItsEntries) {
    {
        spine_test::DocumentFixture doc;
        auto shape = std::make_shared<Shape>();
        shape->setParentId(doc.artboard->id());
        doc.file.addObject(shape);
        auto path = std::make_shared<PointsPath>();
        path->setParentId(shape->id());
        doc.file.addObject(path);
        auto root = std::make_shared<RootBone>();
        root->setParentId(doc.artboard->id());
        doc.file.addObject(root);
        doc.artboard->updateComponents();
        ASSERT_TRUE(Skin::bind(*root, *path));
        path->setDisableDeform(true);
        ASSERT_TRUE(Skinnable::hasDisplayedBindPoses());
    }
    EXPECT_FALSE(Skinnable::hasDisplayedBindPoses());
}

}  // namespace
}  // namespace kavo::model
