// Meshes on images: the triangle bytes, their validation, triangulation
// against the host rectangle, and decoding of bytes that arrive later.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/artboard/nested_artboard_leaf.hpp"
#include "kavo_core/bones/root_bone.hpp"
#include "kavo_core/bones/skin.hpp"
#include "kavo_core/bones/weight.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/generated/contour_mesh_vertex.hpp"
#include "kavo_core/generated/forced_edge.hpp"
#include "kavo_core/assets/image_asset.hpp"
#include "kavo_core/generated/mesh_vertex.hpp"
#include "kavo_core/generated/nested_artboard_layout.hpp"
#include "kavo_core/shapes/image.hpp"
#include "kavo_core/shapes/mesh.hpp"
#include "kavo_core/shapes/mesh_triangle_bytes.hpp"

namespace kavo::model {
namespace {

using Bytes = std::vector<uint8_t>;
using Indices = std::vector<uint16_t>;

// ---- Triangle bytes ----

struct DecodeCase {
    const char* name;
    Bytes bytes;
    std::optional<Indices> expected;
};

const DecodeCase decodeCases[] = {
    {"Empty", {}, Indices{}},
    {"TwoTriangles", {0x00, 0x01, 0x02, 0x00, 0x02, 0x03}, Indices{0, 1, 2, 0, 2, 3}},
    {"TwoByteIndex", {0xAC, 0x02}, Indices{300}},
    {"LargestIndex", {0xFF, 0xFF, 0x03}, Indices{65535}},
    // A received list cut inside a varint must not throw out of the hook.
    {"TruncatedVarint", {0x00, 0x01, 0x80}, std::nullopt},
    // Wrapping to 16 bits would name another vertex.
    {"PastSixteenBits", {0x80, 0x80, 0x04}, std::nullopt},
    {"LongerThanAnyValue", Bytes(11, 0x80), std::nullopt},
};

class TriangleBytesDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TriangleBytesDecodeTest, DecodesOrRefuses) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decodeTriangleIndices(c.bytes), c.expected);
    if (c.expected) {
        EXPECT_EQ(encodeTriangleIndices(*c.expected), c.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, TriangleBytesDecodeTest, ::testing::ValuesIn(decodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TriangleIndexValidity, WholeTrianglesNamingExistingVertices) {
    EXPECT_TRUE(areTriangleIndicesValid({}, 0));
    EXPECT_TRUE(areTriangleIndicesValid({0, 1, 2, 0, 2, 3}, 4));
    EXPECT_FALSE(areTriangleIndicesValid({0, 1, 2, 0, 2}, 4));
    EXPECT_FALSE(areTriangleIndicesValid({0, 1, 4}, 4));
}

// ---- Meshes in a document ----

class MeshTest : public ::testing::Test {
protected:
    template <class T>
    std::shared_ptr<T> add(const core::Core& parent) {
        auto object = std::make_shared<T>();
        object->setParentId(parent.id());
        return doc.file.addObject(object);
    }
    // A 100 x 50 image (local box (-50, -25) to (50, 25)) with a mesh.
    void makeImage(bool withAsset = true) {
        if (withAsset) {
            asset = doc.file.addObject(std::make_shared<ImageAsset>());
            asset->setWidth(100);
            asset->setHeight(50);
        }
        image = add<Image>(*doc.artboard);
        if (asset) image->setAssetId(asset->id());
        mesh = add<Mesh>(*image);
        mesh->setIsClosed(true);
    }
    std::shared_ptr<MeshVertex> addVertex(Mesh& owner, double u, double v, bool contour = true) {
        std::shared_ptr<MeshVertex> vertex =
            contour ? std::static_pointer_cast<MeshVertex>(add<ContourMeshVertex>(owner)) : add<MeshVertex>(owner);
        vertex->setU(u);
        vertex->setV(v);
        vertex->setX(image->meshLocalFromUV(u, v).x);
        vertex->setY(image->meshLocalFromUV(u, v).y);
        return vertex;
    }
    void addCorners() {
        for (auto [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) addVertex(*mesh, u, v);
    }
    void settle() { doc.artboard->updateComponents(); }

    spine_test::DocumentFixture doc;
    std::shared_ptr<ImageAsset> asset;
    std::shared_ptr<Image> image;
    std::shared_ptr<Mesh> mesh;
};

TEST_F(MeshTest, HostRectangleMapsBothWays) {
    makeImage();
    EXPECT_EQ(MeshHost::from(image.get()), image.get());
    EXPECT_FALSE(MeshHost::canHost(mesh.get()));
    EXPECT_FALSE(meshHostBlockAddMesh(image.get()).has_value());
    const auto centre = image->meshLocalFromUV(0.5, 0.5);
    EXPECT_DOUBLE_EQ(centre.x, 0);
    EXPECT_DOUBLE_EQ(centre.y, 0);
    const auto corner = image->meshUVFromLocal({50, 25});
    EXPECT_DOUBLE_EQ(corner.x, 1);
    EXPECT_DOUBLE_EQ(corner.y, 1);
    asset->setWidth(0);
    EXPECT_DOUBLE_EQ(image->meshUVFromLocal({30, 0}).x, 0);
}

// Hosting goes by the exact type: a node-mode nested artboard keeps its mesh
// (valid, though it cannot measure itself yet); the layout and leaf kinds,
// and any other component, do not host one.
TEST_F(MeshTest, HostKindsDecideValidityAndTheAddGuard) {
    auto nested = add<NestedArtboard>(*doc.artboard);
    auto layout = add<NestedArtboardLayout>(*doc.artboard);
    auto leaf = add<NestedArtboardLeaf>(*doc.artboard);
    auto node = add<Node>(*doc.artboard);
    EXPECT_FALSE(meshHostBlockAddMesh(nested.get()).has_value());
    EXPECT_EQ(meshHostBlockAddMesh(layout.get()), MeshHostBlock::meshNeedsNodeMode);
    EXPECT_EQ(meshHostBlockAddNSlice(leaf.get()), MeshHostBlock::nsliceNeedsNodeMode);
    EXPECT_FALSE(meshHostBlockAddMesh(node.get()).has_value());
    EXPECT_STREQ(meshHostBlockKey(MeshHostBlock::meshNeedsNodeMode), "component_mesh_needs_node");

    auto onNested = add<Mesh>(*nested);
    EXPECT_TRUE(doc.file.isHolding(*onNested));
    onNested->setIsClosed(true);
    EXPECT_EQ(onNested->triangulate(), MeshTriangulation::hostNotReady);
    auto onLayout = add<Mesh>(*layout);
    EXPECT_FALSE(doc.file.isHolding(*onLayout));
    auto onNode = add<Mesh>(*node);
    EXPECT_FALSE(doc.file.isHolding(*onNode));
}

TEST_F(MeshTest, TriangulatesTheOutlineAndStoresTheBytes) {
    makeImage();
    addCorners();
    ASSERT_EQ(mesh->triangulate(), MeshTriangulation::done);
    ASSERT_EQ(mesh->triangleIndices().size(), 6u);
    EXPECT_EQ(decodeTriangleIndices(mesh->triangleIndexBytes()), mesh->triangleIndices());
    settle();
    EXPECT_TRUE(mesh->draws());
    EXPECT_EQ(mesh->vertexPositions().size(), 8u);
    EXPECT_DOUBLE_EQ(mesh->bounds().minX(), -50);
    EXPECT_DOUBLE_EQ(mesh->bounds().maxY(), 25);

    // An inner point and a forced edge to it take part.
    auto inner = addVertex(*mesh, 0.5, 0.5, false);
    auto edge = add<ForcedEdge>(*mesh);
    edge->setFromId(mesh->vertices().front()->id());
    edge->setToId(inner->id());
    ASSERT_EQ(mesh->triangulate(), MeshTriangulation::done);
    EXPECT_EQ(mesh->triangleIndices().size(), 12u);
}

TEST_F(MeshTest, ForcedEdgeToAnotherMeshIsIgnored) {
    makeImage();
    addCorners();
    auto otherImage = add<Image>(*doc.artboard);
    auto other = add<Mesh>(*otherImage);
    auto stranger = addVertex(*other, 0.5, 0.5);
    auto edge = add<ForcedEdge>(*mesh);
    edge->setFromId(mesh->vertices().front()->id());
    edge->setToId(stranger->id());
    ASSERT_EQ(mesh->triangulate(), MeshTriangulation::done);
    EXPECT_EQ(mesh->triangleIndices().size(), 6u);
}

TEST_F(MeshTest, WithoutAReadyHostThePreviousTrianglesStay) {
    makeImage(false);
    addCorners();
    EXPECT_EQ(mesh->triangulate(), MeshTriangulation::hostNotReady);
    EXPECT_TRUE(mesh->triangleIndices().empty());
    EXPECT_TRUE(mesh->triangleIndexBytes().empty());
}

TEST_F(MeshTest, FewerThanThreeContourVerticesAndOpeningClearTheTriangles) {
    makeImage();
    addCorners();
    ASSERT_EQ(mesh->triangulate(), MeshTriangulation::done);
    settle();
    ASSERT_TRUE(mesh->draws());

    mesh->setIsClosed(false);
    EXPECT_EQ(mesh->triangulate(), MeshTriangulation::done);
    EXPECT_TRUE(mesh->triangleIndices().empty());
    EXPECT_TRUE(mesh->triangleIndexBytes().empty());
    settle();
    EXPECT_FALSE(mesh->draws());
    EXPECT_EQ(mesh->triangulate(), MeshTriangulation::skipped);

    auto second = add<Mesh>(*image);
    second->setIsClosed(true);
    addVertex(*second, 0, 0);
    addVertex(*second, 1, 0);
    EXPECT_EQ(second->triangulate(), MeshTriangulation::done);
    EXPECT_TRUE(second->triangleIndices().empty());
}

TEST_F(MeshTest, StoredBytesDecideValidityAndCloseTheMesh) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool valid;
    };
    const Case cases[] = {
        {"SixOverFourVertices", {0, 1, 2, 0, 2, 3}, true},
        {"FiveIndices", {0, 1, 2, 0, 2}, false},
        {"IndexEqualToVertexCount", {0, 1, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavoFile file;
        auto artboard = file.addObject(std::make_shared<Artboard>());
        std::shared_ptr<Image> host;
        std::shared_ptr<Mesh> loaded;
        file.batchSync([&] {
            host = std::make_shared<Image>();
            host->setParentId(artboard->id());
            file.addObject(host);
            loaded = std::make_shared<Mesh>();
            loaded->setParentId(host->id());
            loaded->setTriangleIndexBytes(c.bytes);
            file.addObject(loaded);
            for (int i = 0; i < 4; ++i) {
                auto vertex = std::make_shared<ContourMeshVertex>();
                vertex->setParentId(loaded->id());
                file.addObject(vertex);
            }
        });
        EXPECT_EQ(file.isHolding(*loaded), c.valid);
        if (c.valid) {
            EXPECT_TRUE(loaded->isClosed());
        }
    }
}

// Bytes set on an already valid mesh (a received change, an undo, the
// agent) are decoded defensively: nothing reaches the drawn geometry, no
// exception leaves the hook, and later edits are still recorded.
TEST_F(MeshTest, BadBytesOnAValidMeshGiveNoTriangles) {
    makeImage();
    addCorners();
    ASSERT_EQ(mesh->triangulate(), MeshTriangulation::done);
    doc.file.captureJournalEntry();
    settle();
    ASSERT_TRUE(mesh->draws());
    const Bytes good = mesh->triangleIndexBytes();

    for (const Bytes& bad : {Bytes{0, 1, 0x80}, Bytes{0, 1, 9}, Bytes{0, 1}, Bytes{0x80, 0x80, 0x04}}) {
        EXPECT_NO_THROW(mesh->setTriangleIndexBytes(bad));
        EXPECT_TRUE(mesh->triangleIndices().empty());
        settle();
        EXPECT_FALSE(mesh->draws());
        EXPECT_TRUE(mesh->vertexPositions().empty());
    }
    doc.file.captureJournalEntry();
    ASSERT_TRUE(doc.file.undo());
    EXPECT_EQ(mesh->triangleIndexBytes(), good);
    EXPECT_EQ(mesh->triangleIndices().size(), 6u);
    spine_test::expectEditsStillRecorded(doc.file);
}

// ---- Fitting an image into a layout box ----

struct FitCase {
    const char* name;
    ImageFit fit;
    double alignX, alignY;
    double scaleX, scaleY;
    double offsetX, offsetY;
};

// A 100 x 100 image, origin (0.5, 0.5), in a 200 x 100 layout box.
const FitCase fitCases[] = {
    {"ContainCentred", ImageFit::contain, 0, 0, 1, 1, 100, 50},
    {"ContainTopLeft", ImageFit::contain, -1, -1, 1, 1, 50, 50},
    {"ContainBottomRight", ImageFit::contain, 1, 1, 1, 1, 150, 50},
    {"Cover", ImageFit::cover, 0, 0, 2, 2, 100, 50},
    {"Fill", ImageFit::fill, 0, 0, 2, 1, 100, 50},
    // Without a layout participant a resize only stretches.
    {"Resize", ImageFit::resize, 0, 0, 2, 1, 0, 0},
    {"FitWidth", ImageFit::fitWidth, 0, 0, 2, 2, 100, 50},
    {"FitHeight", ImageFit::fitHeight, 0, 0, 1, 1, 100, 50},
    {"None", ImageFit::none, 0, 0, 1, 1, 100, 50},
    {"ScaleDown", ImageFit::scaleDown, 0, 0, 1, 1, 100, 50},
};

class ImageFitTest : public MeshTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ImageFitTest, ScalesAndAlignsIntoTheLayoutBox) {
    const FitCase& c = GetParam();
    asset = doc.file.addObject(std::make_shared<ImageAsset>());
    asset->setWidth(100);
    asset->setHeight(100);
    image = add<Image>(*doc.artboard);
    image->setAssetId(asset->id());
    image->setFit(static_cast<int64_t>(c.fit));
    image->setAlignmentX(c.alignX);
    image->setAlignmentY(c.alignY);
    settle();
    EXPECT_EQ(image->layoutFitScale(), (std::pair{1.0, 1.0})) << "no layout size yet";

    image->controlSize(200, 100);
    settle();
    EXPECT_EQ(image->layoutFitScale(), (std::pair{c.scaleX, c.scaleY}));
    EXPECT_DOUBLE_EQ(image->fitOffsetX(), c.offsetX);
    EXPECT_DOUBLE_EQ(image->fitOffsetY(), c.offsetY);
    EXPECT_NEAR(image->transform()[0], c.scaleX, 1e-6);
    EXPECT_NEAR(image->transform()[3], c.scaleY, 1e-6);
    EXPECT_NEAR(image->transform()[4], c.offsetX, 1e-4);

    image->resetLayoutSizeOverride();
    settle();
    EXPECT_EQ(image->layoutFitScale(), (std::pair{1.0, 1.0}));
    EXPECT_DOUBLE_EQ(image->fitOffsetX(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fits, ImageFitTest, ::testing::ValuesIn(fitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshTest, FitEdgeCases) {
    makeImage();
    image->setFit(99);
    EXPECT_EQ(image->boxFit(), ImageFit::resize);
    image->controlSize(200, 100);
    EXPECT_EQ(image->layoutScale(0, 10), (std::pair{1.0, 1.0}));
    image->setFit(static_cast<int64_t>(ImageFit::scaleDown));
    image->controlSize(std::nan(""), 100);
    EXPECT_EQ(image->layoutScale(10, 10), (std::pair{1.0, 1.0}));
    EXPECT_EQ(image->layoutFitScale(), (std::pair{1.0, 1.0}));
    // A mesh centres the fit bounds whatever the origin.
    image->setOriginX(0);
    const native::AABB bounds = image->layoutFitBounds();
    EXPECT_DOUBLE_EQ(bounds.minX(), -50);
    EXPECT_DOUBLE_EQ(bounds.maxY(), 25);
}

// A mesh bound to a bone follows it; a weight naming a tendon past the skin's
// table (from a file or a peer, before the next repair) leaves its vertex at
// the bind pose instead of reading past the table.
TEST_F(MeshTest, SkinnedMeshFollowsItsBoneAndToleratesBadLanes) {
    makeImage();
    image->setX(100);
    addCorners();
    ASSERT_EQ(mesh->triangulate(), MeshTriangulation::done);
    auto root = add<RootBone>(*doc.artboard);
    root->setLength(100);
    settle();
    ASSERT_TRUE(Skin::bind(*root, *mesh));
    settle();
    ASSERT_TRUE(mesh->draws());
    // Deformed positions are in world space: the image's x of 100 is in them.
    EXPECT_NEAR(mesh->vertexPositions()[0], 50, 1e-4);
    EXPECT_NEAR(mesh->vertexPositions()[1], -25, 1e-4);

    root->setY(30);
    settle();
    EXPECT_NEAR(mesh->vertexPositions()[0], 50, 1e-4);
    EXPECT_NEAR(mesh->vertexPositions()[1], 5, 1e-4);

    Weight* weight = mesh->vertices()[1]->weight();
    ASSERT_NE(weight, nullptr);
    doc.file.batchSync([&] { weight->setIndices(0x09); });
    settle();
    EXPECT_NEAR(mesh->vertexPositions()[2], 150, 1e-4);
    EXPECT_NEAR(mesh->vertexPositions()[3], -25, 1e-4);

    // Paused deformation shows the rest layout in the host's space.
    mesh->setDisableDeform(true);
    settle();
    EXPECT_NEAR(mesh->vertexPositions()[0], -50, 1e-4);
    EXPECT_NEAR(mesh->vertexPositions()[1], -25, 1e-4);
    mesh->setDisableDeform(false);
}

// Four subdivisions or a raw trace get past what 16-bit indices can name.
TEST(MeshTriangulation, MoreVerticesThanSixteenBitIndicesIsRefused) {
    const Indices kept{0, 1, 2};
    for (std::size_t count : {Mesh::maxVertexCount + 1, std::size_t{70000}}) {
        std::vector<double> points;
        for (std::size_t i = 0; i < count; ++i) {
            points.push_back(static_cast<double>(i % 300));
            points.push_back(static_cast<double>(i / 300));
        }
        Indices out = kept;
        EXPECT_EQ(triangulateMeshPoints(points, 4, {}, out), MeshTriangulation::tooManyVertices);
        EXPECT_EQ(out, kept);
    }
    EXPECT_NE(triangulationFailureText(MeshTriangulation::tooManyVertices).find("65535"), std::string::npos);

    Indices square;
    EXPECT_EQ(triangulateMeshPoints({0, 0, 10, 0, 10, 10, 0, 10}, 4, {}, square), MeshTriangulation::done);
    EXPECT_EQ(square.size(), 6u);
}

}  // namespace
}  // namespace kavo::model
