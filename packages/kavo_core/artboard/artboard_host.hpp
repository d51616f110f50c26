#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/store/core.hpp"
#include "kavo_core/data_bind/data_context.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {
class Mat2D;
}

namespace kavo::model {

class ModelObject;

// Bits of a bind's stored `flags`.
namespace DataBindFlags {
inline constexpr int64_t toSource = 1;
inline constexpr int64_t twoWay = 2;
inline constexpr int64_t once = 4;
inline constexpr int64_t sourceToTargetFirst = 8;
inline constexpr int64_t nameBased = 16;
}  // namespace DataBindFlags

// Bits of a bind's dirt word.
namespace DataBindDirt {
inline constexpr int64_t converter = 0x2;
inline constexpr int64_t apply = 0x4000;
inline constexpr int64_t all = 0xFFFE;
}  // namespace DataBindDirt

// What an artboard asks of the data binds registered with it. The binds
// themselves (their sources, converters and document life) implement this.
class ArtboardDataBind {
public:
    virtual ~ArtboardDataBind() = default;

    virtual int64_t bindFlags() const = 0;
    // Only plain context binds are bound from the artboard's context.
    virtual bool isContextBind() const = 0;
    // The resolved target, or null once it is gone.
    virtual ModelObject* bindTarget() const = 0;
    virtual core::PropertyKey targetPropertyKey() const = 0;
    // The document object behind the bind, for its removal callback; null
    // for binds that live outside the document.
    virtual core::Core* bindObject() { return nullptr; }

    virtual void bindFromContext(DataContext& context) = 0;
    // Refreshes a dirty converter and writes the target into the source when
    // the bind writes that way.
    virtual void updateSourceBinding() = 0;
    virtual void update(int64_t dirt) = 0;
    virtual void unbind() = 0;
    virtual void resetPlayback() { addBindDirt(DataBindDirt::all); }

    bool writesToSource() const { return (bindFlags() & 3) != 0; }
    bool writesToTarget() const {
        const int64_t flags = bindFlags();
        return (flags & DataBindFlags::toSource) == 0 || (flags & DataBindFlags::twoWay) != 0;
    }
    int64_t bindDirt() const { return dirt_; }
    void addBindDirt(int64_t dirt) { dirt_ |= dirt; }
    int64_t takeBindDirt() { return std::exchange(dirt_, 0); }

private:
    int64_t dirt_ = 0;
};

// A live runtime instance of an artboard, made by the editor's runtime
// mirror and handed to a host, which owns it from then on.
class RuntimeMountedArtboard {
public:
    virtual ~RuntimeMountedArtboard() = default;
    virtual void addedToHost() {}
    virtual void setTransform(const native::Mat2D& transform) = 0;
    virtual void setRenderOpacity(double opacity) = 0;
    // Answers whether it keeps changing.
    virtual bool advance(int flags, double seconds) = 0;
    virtual bool hasComponentDirt() const = 0;
    virtual void updatePass() = 0;
    virtual void updateDataBinds() = 0;
    virtual void clearDataContext() = 0;
    virtual void unbind() = 0;
    virtual void bindDataContext(const std::shared_ptr<DataContext>& context) = 0;
    virtual void bindInstances(const std::vector<std::shared_ptr<core::Core>>& instances) = 0;
    virtual int64_t uniqueId() const = 0;
    // The content's current bounds, and the size it had when it was mounted.
    virtual native::AABB bounds() const = 0;
    virtual native::Vec2D mountedSize() const = 0;
    // Replaces the source's origin; clearing gives back the one it was mounted with.
    virtual void applyOriginOverride(double x, double y) = 0;
    virtual void clearOriginOverride() = 0;
};

// A component that shows other artboards: the runtime mirror mounts runtime
// artboards into it by index (a list host carries many).
class ArtboardHost {
public:
    virtual ~ArtboardHost() = default;
    virtual core::Id hostedEditTimeArtboardId(int index) const = 0;
    virtual int hostedArtboardCount() const = 0;
    virtual RuntimeMountedArtboard* hostedArtboard(int index) const = 0;
    virtual void hostArtboard(int index, std::unique_ptr<RuntimeMountedArtboard> mounted) = 0;
    virtual void disposeMountedArtboard(int index) { hostArtboard(index, nullptr); }
    virtual void unbindHostedArtboard(int index) = 0;
    virtual void updateDataBinds() = 0;
    virtual void clearDataContext() = 0;
    // Only nested artboards take the context down themselves.
    virtual void internalDataContext(const std::shared_ptr<DataContext>& /*context*/) {}
    virtual void relinkDataContext() {}
};

// What the artboard reads of the controllers playing on it.
class KavoAnimationController {
public:
    virtual ~KavoAnimationController() = default;
    virtual bool isStateMachineController() const = 0;
};

}  // namespace kavo::model
