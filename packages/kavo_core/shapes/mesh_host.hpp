#pragma once

#include <optional>

#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {

class Component;

// Why a mesh or n-slicer cannot go on a component, or why a nested artboard
// carrying one cannot change its mode.
enum class MeshHostBlock { meshNeedsNodeMode = 0, nsliceNeedsNodeMode = 1, modeChangeHasMesh = 2, modeChangeHasNSlice = 3 };

// A component whose picture a mesh deforms: (u, v) from (0, 0) to (1, 1)
// spans `meshHostRect` in the host's local space.
class MeshHost {
public:
    virtual ~MeshHost() = default;
    virtual bool meshHostReady() const = 0;
    virtual double meshHostWidth() const = 0;
    virtual double meshHostHeight() const = 0;
    virtual native::AABB meshHostRect() const = 0;

    // The component as a host: an image, or a nested artboard in node mode
    // (hosting goes by the exact type key); null otherwise.
    static MeshHost* from(Component* component);
    // By type alone, so a mesh stays valid on a host kind that does not
    // measure itself yet.
    static bool canHost(const Component* component);

    // Each coordinate is 0 where the rectangle has no extent.
    native::Vec2D meshUVFromLocal(native::Vec2D point) const;
    native::Vec2D meshLocalFromUV(double u, double v) const;
};

std::optional<MeshHostBlock> meshHostBlockAddMesh(Component* component);
std::optional<MeshHostBlock> meshHostBlockAddNSlice(Component* component);

// The editor's text key of a block.
const char* meshHostBlockKey(MeshHostBlock block);

}  // namespace kavo::model
