#pragma once

#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "kavo_core/bones/auto_weights_heat.hpp"

namespace kavo::model {

class Skin;
class Skinnable;
class Tendon;
class Vertex;
class WeightedVertex;

struct TendonWeightSummary {
    int index = 0;
    Tendon* tendon = nullptr;
    int weightedVertexCount = 0;
    double totalWeight = 0;
    double maxWeight = 0;
};

// The vertices to write; no scope means all of them.
using WeightScope = std::unordered_set<const Vertex*>;

struct AutoWeightOptions {
    double falloff = 3;
    int maxInfluences = 4;
    bool smooth = true;
};

// Gives the vertices of skinned meshes and paths their bone weights: heat
// diffusion over the shape's triangles when it has them, else proximity.
// Writes go through the vertices' weight setters; callers batch them into
// one undoable change. UI thread only.
class AutoWeights {
public:
    // False, writing nothing, without a skin, bones, vertices, or with an empty scope.
    static bool apply(Skinnable& skinnable, Skin* skin = nullptr, const AutoWeightOptions& options = {},
                      const WeightScope* writeVertices = nullptr);
    // Shapes sharing bones are solved together over one joined graph. The
    // shapes written, in order.
    static std::vector<Skinnable*> applyJoint(const std::vector<Skinnable*>& skinnables,
                                              const AutoWeightOptions& options = {},
                                              const std::map<Skinnable*, Skin*>* skins = nullptr,
                                              const std::map<Skinnable*, WeightScope>* writeVertices = nullptr);
    // Smooths the position weights once along the neighbours; handles are left alone.
    static bool smoothExisting(Skinnable& skinnable, const WeightScope* scope = nullptr);
    static std::optional<std::vector<TendonWeightSummary>> weightSummaries(Skinnable& skinnable);

    // The bones as segments in the skin's local space; tendons without a bone are skipped.
    static std::vector<WeightBone> bonesForSkin(const Skin& skin);
    static std::optional<std::vector<native::Vec2D>> boundaryFor(Skinnable& skinnable);
    static NeighbourGraph adjacencyFor(Skinnable& skinnable);
    // Neighbours along triangles (a closed path is triangulated; its errors reach the caller).
    static std::optional<NeighbourGraph> geodesicGraphFor(Skinnable& skinnable);
    // Shares as bytes summing to 255 (the first share takes the rounding
    // difference); shares rounding to 0 or naming a tendon past
    // `tendonCount` take no lane.
    static void writeWeights(WeightedVertex& helper, const VertexWeights& weights, int tendonCount);
    static VertexWeights readWeights(const WeightedVertex& helper);

private:
    struct JointMember;
    static void applyJointGroup(std::vector<JointMember>& group, const AutoWeightOptions& options,
                                const std::map<Skinnable*, WeightScope>* writeVertices,
                                std::vector<Skinnable*>& result);
    static VertexWeights translateToSkin(const VertexWeights& weights, const std::map<int, int>& jointToTendon,
                                         const native::Vec2D& point, const std::vector<WeightBone>& memberBones);
};

}  // namespace kavo::model
