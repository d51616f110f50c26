#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/artboard_host.hpp"
#include "kavo_core/generated/nested_artboard_base.hpp"

namespace kavo::model {

class ComponentOrigin;

// What a nested artboard asks of the animations it plays in its mounted
// artboard (the nested animation kinds implement it).
class NestedPlayback {
public:
    virtual ~NestedPlayback() = default;
    // Answers whether it keeps playing.
    virtual bool advanceNested(RuntimeMountedArtboard& mounted, bool newFrame, double seconds) = 0;
    // Remap animations follow their mapped time even when nested content
    // does not advance.
    virtual bool isRemap() const { return false; }
    virtual bool isStateMachine() const { return false; }
};

// A drawable that shows a live instance of another artboard (its source),
// mounted by the runtime mirror and owned from then on: it places it, plays
// it on a local clock and feeds it data.
class NestedArtboard : public NestedArtboardBase, public AdvancingComponent, public ArtboardHost {
public:
    // Bound sources nest at most this deep below the host.
    static constexpr int maxNestingDepth = 16;

    NestedArtboard();
    ~NestedArtboard() override;

    std::string defaultName() const override { return "Component Instance"; }

    // ---- Source ----
    // The artboard named by the effective id, when the document has it.
    Artboard* editTimeArtboard() const;
    Artboard* sourceArtboardCore() const { return editTimeArtboard(); }
    bool isArtboardIdBound() const { return isArtboardIdBound_; }
    using NestedArtboardBase::artboardIdBound;
    // Data binding writes the artboard id through here; none drops it.
    void artboardIdBound(std::optional<core::Id> value);
    // Whether showing `sourceId` in `host` would nest without end: it leads
    // back to the host, around a cycle, or deeper than maxNestingDepth.
    static bool nestsWithoutEnd(const Artboard& host, const core::Id& sourceId);

    // ---- Host ----
    core::Id hostedEditTimeArtboardId(int /*index*/) const override { return artboardId(); }
    int hostedArtboardCount() const override { return 1; }
    RuntimeMountedArtboard* hostedArtboard(int /*index*/) const override { return mounted_.get(); }
    void hostArtboard(int index, std::unique_ptr<RuntimeMountedArtboard> mounted) override;
    void unbindHostedArtboard(int index) override;
    void updateDataBinds() override;
    void clearDataContext() override;
    void internalDataContext(const std::shared_ptr<DataContext>& context) override {
        internalDataContext(context, false);
    }
    void internalDataContext(const std::shared_ptr<DataContext>& context, bool force);
    void relinkDataContext() override;
    const std::shared_ptr<DataContext>& parentDataContext() const { return parentDataContext_; }

    // ---- Clock and advance ----
    // Converts elapsed seconds to local time, carrying quantized remainders.
    double localSeconds(double seconds);
    double quantizeRemainder() const { return quantizeRemainder_; }
    bool advanceComponent(int flags, double seconds) override;
    void update(int64_t dirt) override;
    void updateWorldTransform(bool notify = true) override;
    virtual void updateMountedTransform();
    std::optional<native::Vec2D> worldToLocal(const native::Vec2D& point) const;
    // The size reported to the layout engine: the content box scaled by the
    // node's scale; the given size when there is nothing to measure.
    native::Vec2D measure(double width, double height) const;

    // ---- Origin override ----
    ComponentOrigin* originOverride() const;
    void registerOriginOverride(ComponentOrigin& origin);
    void unregisterOriginOverride(ComponentOrigin& origin);
    void applyOriginOverride();

    // ---- Nested animations ----
    const std::vector<NestedPlayback*>& activeAnimations() const;
    bool hasNestedStateMachine() const;

    // ---- View-model instances ----
    bool isStatefulSource() const;
    core::Core* statefulViewModelInstance() const { return statefulInstance_.lock().get(); }
    core::Core* activeViewModelInstance() const { return activeInstance_.lock().get(); }
    core::Core* createStatefulViewModelInstance();
    void removeStatefulViewModelInstance();

    // ---- Lifecycle ----
    void onAdded() override;
    void onRemoved() override;
    void dispose() override;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void sortChildren() override;
    void detachLinks() override;

protected:
    void artboardIdChanged(const core::Id& from, const core::Id& to) override;
    void isStatefulChanged(bool from, bool to) override;
    virtual void mountedArtboardChanged();

    std::unique_ptr<RuntimeMountedArtboard> mounted_;

private:
    void setEditTimeArtboard(const std::shared_ptr<Artboard>& artboard);
    void sortNestedAnimations();
    // The main instance and its overrides bound to the mounted artboard.
    void bindMountedMainInstance();
    std::shared_ptr<core::Core> findStatefulInstance(bool create);
    void disposeActiveInstance();
    void disposeStatefulInstance();
    void removeInstanceFromDocument(const std::shared_ptr<core::Core>& instance);

    std::weak_ptr<Component> editTimeArtboard_;
    std::weak_ptr<Component> originOverride_;
    core::RemovedCallbackRef onSourceRemoved_;
    bool isArtboardIdBound_ = false;
    double quantizeRemainder_ = 0;
    std::vector<std::weak_ptr<Component>> nestedAnimations_;
    mutable std::vector<NestedPlayback*> activeCache_;
    std::shared_ptr<DataContext> parentDataContext_;
    std::weak_ptr<core::Core> statefulInstance_;
    std::weak_ptr<core::Core> activeInstance_;
};

}  // namespace kavo::model
