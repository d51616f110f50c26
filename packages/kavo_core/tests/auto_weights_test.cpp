// Automatic weights on skinned shapes in a document: open paths by
// proximity, closed paths and meshes by heat, refusals, scopes, joint solves
// and smoothing of existing weights.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/assets/image_asset.hpp"
#include "kavo_core/bones/auto_weights.hpp"
#include "kavo_core/bones/bone.hpp"
#include "kavo_core/bones/root_bone.hpp"
#include "kavo_core/bones/skin.hpp"
#include "kavo_core/bones/weight.hpp"
#include "kavo_core/generated/contour_mesh_vertex.hpp"
#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/image.hpp"
#include "kavo_core/shapes/mesh.hpp"
#include "kavo_core/shapes/points_path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_core/shapes/straight_vertex.hpp"

namespace kavo::model {
namespace {

// Tendon number (index + 1) to byte, of one helper's lanes.
std::map<int, int> lanesOf(const WeightedVertex& helper) {
    std::map<int, int> lanes;
    for (int lane = 0; lane < 4; ++lane) {
        const int tendon = helper.getTendon(lane);
        const int value = static_cast<int>((helper.weights() >> (8 * lane)) & 0xFF);
        if (tendon != 0 && value != 0) lanes[tendon] += value;
    }
    return lanes;
}

std::map<int, int> positionLanes(Vertex& vertex) {
    auto helpers = vertex.makeWeightHelpers();
    return helpers.empty() ? std::map<int, int>{} : lanesOf(*helpers[0]);
}

int laneSum(const std::map<int, int>& lanes) {
    int sum = 0;
    for (const auto& [tendon, value] : lanes) sum += value;
    return sum;
}

// A root bone from x 50 to 150 and a bone on to 250 (or `childLength`).
class AutoWeightsDocTest : public ::testing::Test {
protected:
    template <class T>
    std::shared_ptr<T> add(const Component& parent, const std::function<void(T&)>& setup = nullptr) {
        auto object = std::make_shared<T>();
        if (setup) setup(*object);
        object->setParentId(parent.id());
        return doc.file.addObject(object);
    }
    void makeBones(double childLength = 100) {
        root = add<RootBone>(*doc.artboard, [](RootBone& b) {
            b.setX(50);
            b.setLength(100);
        });
        child = add<Bone>(*root, [&](Bone& b) { b.setLength(childLength); });
        settle();
    }
    // A path in a shape at the origin, through the given points.
    std::shared_ptr<PointsPath> makePath(bool closed, const std::vector<native::Vec2D>& points) {
        auto shape = add<Shape>(*doc.artboard);
        auto path = add<PointsPath>(*shape, [&](PointsPath& p) { p.setIsClosed(closed); });
        for (const auto& p : points) {
            vertices.push_back(add<StraightVertex>(*path, [&](StraightVertex& v) {
                v.setX(p.x);
                v.setY(p.y);
            }));
        }
        settle();
        return path;
    }
    void bindBoth(Skinnable& skinnable) {
        ASSERT_TRUE(Skin::bind(*root, skinnable));
        ASSERT_TRUE(Skin::bind(*child, skinnable));
        settle();
    }
    void settle() { doc.artboard->updateComponents(); }

    // Whole on tendon number `tendon` (mostly: at least `least` of 255).
    static void expectMostlyOn(Vertex& vertex, int tendon, int least = 200) {
        const auto lanes = positionLanes(vertex);
        EXPECT_EQ(laneSum(lanes), 255);
        EXPECT_GE(lanes.count(tendon) ? lanes.at(tendon) : 0, least) << "x " << vertex.x();
    }

    spine_test::DocumentFixture doc;
    std::shared_ptr<RootBone> root;
    std::shared_ptr<Bone> child;
    std::vector<std::shared_ptr<StraightVertex>> vertices;
};

TEST_F(AutoWeightsDocTest, OpenPathTakesTheNearestBones) {
    makeBones(40);
    auto path = makePath(false, {{40, 5}, {60, 5}, {100, 5}, {140, 5}, {160, 5}, {185, 5}});
    bindBoth(*path);
    ASSERT_FALSE(AutoWeights::geodesicGraphFor(*path).has_value()) << "an open path has no triangles";

    ASSERT_TRUE(AutoWeights::apply(*path));
    expectMostlyOn(*vertices[1], 1);
    expectMostlyOn(*vertices[2], 1);
    expectMostlyOn(*vertices[5], 2);
    for (const auto& v : vertices) EXPECT_EQ(laneSum(positionLanes(*v)), 255);

    // The written weights deform: moving the bone carries the far end along.
    child->setRotation(0.5);
    settle();
    EXPECT_NE(vertices[5]->renderTranslation().y, 5);
    EXPECT_NEAR(vertices[1]->renderTranslation().y, 5, 1.0);
}

TEST_F(AutoWeightsDocTest, ClosedPathDiffusesHeatAlongItsTriangles) {
    makeBones();
    std::vector<native::Vec2D> outline;
    for (double x = 40; x <= 250; x += 30) outline.push_back({x, -10});
    for (double x = 250; x >= 40; x -= 30) outline.push_back({x, 10});
    auto path = makePath(true, outline);
    bindBoth(*path);
    ASSERT_TRUE(AutoWeights::geodesicGraphFor(*path).has_value());

    ASSERT_TRUE(AutoWeights::apply(*path));
    for (const auto& v : vertices) {
        if (v->x() <= 100) expectMostlyOn(*v, 1);
        if (v->x() >= 220) expectMostlyOn(*v, 2);
        EXPECT_EQ(laneSum(positionLanes(*v)), 255);
    }
    const auto summaries = AutoWeights::weightSummaries(*path);
    ASSERT_TRUE(summaries.has_value());
    ASSERT_EQ(summaries->size(), 2u);
    EXPECT_GT((*summaries)[0].weightedVertexCount, 0);
    EXPECT_GT((*summaries)[1].weightedVertexCount, 0);
}

TEST_F(AutoWeightsDocTest, RefusalsAndScopes) {
    makeBones(40);
    auto path = makePath(false, {{60, 5}, {100, 5}, {185, 5}});
    // Unbound: nothing to weight and nothing written.
    EXPECT_FALSE(AutoWeights::apply(*path));
    EXPECT_FALSE(AutoWeights::smoothExisting(*path));
    EXPECT_FALSE(AutoWeights::weightSummaries(*path).has_value());
    for (const auto& v : vertices) EXPECT_EQ(v->weight(), nullptr);

    bindBoth(*path);
    // Binding puts every vertex wholly on the first tendon.
    const std::map<int, int> bound{{1, 255}};
    for (const auto& v : vertices) ASSERT_EQ(positionLanes(*v), bound);

    struct Case {
        const char* name;
        std::vector<int> scope;  // vertex positions; -1 for no scope at all
        bool applied;
        std::vector<bool> changed;
    };
    const Case cases[] = {
        {"EmptyScopeRefused", {}, false, {false, false, false}},
        {"OnlyTheScopedVertex", {2}, true, {false, false, true}},
        {"NoScopeMeansAll", {-1}, true, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& v : vertices) {
            auto helpers = v->makeWeightHelpers();
            helpers[0]->setWeightIndices(0x01);
            helpers[0]->setWeights(0xFF);
        }
        WeightScope scope;
        for (int i : c.scope) {
            if (i >= 0) scope.insert(vertices[static_cast<size_t>(i)].get());
        }
        const bool all = c.scope.size() == 1 && c.scope[0] == -1;
        EXPECT_EQ(AutoWeights::apply(*path, nullptr, {}, all ? nullptr : &scope), c.applied);
        for (size_t i = 0; i < vertices.size(); ++i) {
            EXPECT_EQ(positionLanes(*vertices[i]) != bound, c.changed[i]) << "vertex " << i;
        }
    }
}

TEST_F(AutoWeightsDocTest, SmoothingExistingWeightsLeavesHandlesAlone) {
    makeBones(40);
    auto shape = add<Shape>(*doc.artboard);
    auto path = add<PointsPath>(*shape);
    std::vector<std::shared_ptr<CubicMirroredVertex>> cubics;
    for (double x : {60.0, 100.0, 185.0}) {
        cubics.push_back(add<CubicMirroredVertex>(*path, [&](CubicMirroredVertex& v) {
            v.setX(x);
            v.setY(5);
            v.setDistance(5);
        }));
    }
    settle();
    bindBoth(*path);

    // Positions: the first vertex on tendon 1, the others on tendon 2;
    // every handle on tendon 2.
    const auto reset = [&] {
        for (size_t i = 0; i < cubics.size(); ++i) {
            auto helpers = cubics[i]->makeWeightHelpers();
            ASSERT_EQ(helpers.size(), 3u);
            helpers[0]->setWeightIndices(i == 0 ? 0x01 : 0x02);
            helpers[0]->setWeights(0xFF);
            for (size_t h = 1; h < 3; ++h) {
                helpers[h]->setWeightIndices(0x02);
                helpers[h]->setWeights(0xFF);
            }
        }
    };
    const std::map<int, int> onSecond{{2, 255}};
    const auto handlesUntouched = [&] {
        for (const auto& v : cubics) {
            auto helpers = v->makeWeightHelpers();
            EXPECT_EQ(lanesOf(*helpers[1]), onSecond);
            EXPECT_EQ(lanesOf(*helpers[2]), onSecond);
        }
    };

    reset();
    ASSERT_TRUE(AutoWeights::smoothExisting(*path));
    const auto first = positionLanes(*cubics[0]);
    EXPECT_EQ(laneSum(first), 255);
    EXPECT_EQ(first.size(), 2u) << "the first vertex now blends both tendons";
    handlesUntouched();

    // A scope smooths only its vertices.
    reset();
    const WeightScope middle{cubics[1].get()};
    ASSERT_TRUE(AutoWeights::smoothExisting(*path, &middle));
    EXPECT_EQ(positionLanes(*cubics[0]), (std::map<int, int>{{1, 255}}));
    EXPECT_EQ(positionLanes(*cubics[1]).size(), 2u);
    EXPECT_EQ(positionLanes(*cubics[2]), onSecond);
    handlesUntouched();
    const WeightScope none;
    EXPECT_FALSE(AutoWeights::smoothExisting(*path, &none));
}

class AutoWeightsMeshTest : public AutoWeightsDocTest {
protected:
    // An image of 100 × 50 centred at (x, 0) with a closed six-point mesh.
    std::shared_ptr<Mesh> makeMesh(double x, std::vector<std::shared_ptr<MeshVertex>>& out) {
        auto image = add<Image>(*doc.artboard, [&](Image& i) {
            i.setX(x);
            i.setAssetId(asset->id());
        });
        auto mesh = add<Mesh>(*image, [](Mesh& m) { m.setIsClosed(true); });
        for (auto [u, v] : {std::pair{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.5, 1.0}, {0.0, 1.0}}) {
            out.push_back(add<ContourMeshVertex>(*mesh, [&](ContourMeshVertex& vertex) {
                vertex.setU(u);
                vertex.setV(v);
                vertex.setX(image->meshLocalFromUV(u, v).x);
                vertex.setY(image->meshLocalFromUV(u, v).y);
            }));
        }
        EXPECT_EQ(mesh->triangulate(), MeshTriangulation::done);
        settle();
        return mesh;
    }
    void SetUp() override {
        asset = doc.file.addObject(std::make_shared<ImageAsset>());
        asset->setWidth(100);
        asset->setHeight(50);
    }
    std::shared_ptr<ImageAsset> asset;
};

TEST_F(AutoWeightsMeshTest, TwoMeshesSharingBonesAreSolvedTogether) {
    makeBones();
    // Left mesh spans x 50..150, right one 150..250: they meet at x 150.
    std::vector<std::shared_ptr<MeshVertex>> left, right;
    auto a = makeMesh(100, left);
    auto b = makeMesh(200, right);
    bindBoth(*a);
    bindBoth(*b);

    const auto written = AutoWeights::applyJoint({a.get(), b.get()});
    ASSERT_EQ(written, (std::vector<Skinnable*>{a.get(), b.get()}));
    // The far ends follow their bones.
    expectMostlyOn(*left[0], 1);
    expectMostlyOn(*left[5], 1);
    expectMostlyOn(*right[2], 2);
    expectMostlyOn(*right[3], 2);
    // Both skins number the bones alike, so the seam's stitched points agree.
    EXPECT_EQ(positionLanes(*left[2]), positionLanes(*right[0]));
    EXPECT_EQ(positionLanes(*left[3]), positionLanes(*right[5]));
    for (const auto* list : {&left, &right}) {
        for (const auto& v : *list) EXPECT_EQ(laneSum(positionLanes(*v)), 255);
    }

    // A scope naming only the right mesh leaves the left one as it is.
    for (const auto& v : left) {
        auto helpers = v->makeWeightHelpers();
        helpers[0]->setWeightIndices(0x01);
        helpers[0]->setWeights(0xFF);
    }
    std::map<Skinnable*, WeightScope> scopes{{b.get(), {right[0].get()}}};
    EXPECT_EQ(AutoWeights::applyJoint({a.get(), b.get()}, {}, nullptr, &scopes), (std::vector<Skinnable*>{b.get()}));
    EXPECT_EQ(positionLanes(*left[1]), (std::map<int, int>{{1, 255}}));
}

TEST_F(AutoWeightsMeshTest, MeshesWithoutSharedBonesAreSolvedApart) {
    makeBones();
    auto other = add<RootBone>(*doc.artboard, [](RootBone& b) {
        b.setX(50);
        b.setY(200);
        b.setLength(100);
    });
    settle();
    std::vector<std::shared_ptr<MeshVertex>> left, right;
    auto a = makeMesh(100, left);
    auto b = makeMesh(200, right);
    ASSERT_TRUE(Skin::bind(*root, *a));
    ASSERT_TRUE(Skin::bind(*other, *b));
    settle();
    const auto written = AutoWeights::applyJoint({a.get(), b.get()});
    ASSERT_EQ(written, (std::vector<Skinnable*>{a.get(), b.get()}));
    // One bone each: every vertex is wholly on it.
    for (const auto* list : {&left, &right}) {
        for (const auto& v : *list) EXPECT_EQ(positionLanes(*v), (std::map<int, int>{{1, 255}}));
    }
}

}  // namespace
}  // namespace kavo::model
