#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/kavo/open_file_context.hpp"
#include "editor/kavo/stage/stage.hpp"
#include "editor/kavo/stage/viewmodel_connection.hpp"
#include "editor/kavo/stage/viewport_paths.hpp"

namespace kavo::model {
class Artboard;
class KavoFile;
}  // namespace kavo::model

namespace kavo::editor {

class FocusOverlay;
class MeasureOverlay;
struct FocusTarget;
struct MeasureTextShape;

// A group expanded on the stage for a while; expanding never touches the stage's list.
class StageExpandable {
public:
    virtual ~StageExpandable() = default;
    virtual bool isExpanded() const = 0;
    virtual void setIsExpanded(bool value) = 0;
};

// The artboard header chrome, loaded from the application's header animation.
class StageArtboardHeader {
public:
    virtual ~StageArtboardHeader() = default;
    virtual void focusNameForRename() = 0;
};
class StageHeaderManager {
public:
    virtual ~StageHeaderManager() = default;
    virtual StageArtboardHeader* headerFor(model::Artboard& artboard) = 0;
    virtual void dispose() = 0;
};

// What the design stage reaches of the open file and of subsystems that have no home of
// their own yet. Members left empty answer "nothing".
struct DesignStageEnvironment : StageEnvironment {
    // The document once loaded.
    model::KavoFile* document = nullptr;
    // The open file's active artboard.
    utilities::ValueNotifier<model::Artboard*>* activeArtboard = nullptr;
    // Raised when the document's spaces change.
    utilities::ChangeNotifier* spacesChanged = nullptr;
    // The colour of the space the viewport shows, the animate one when asked; none
    // without a space.
    std::function<std::optional<native::Color>(StageViewport&, bool animate)> spaceColor{};
    // The space of the item's space artboard; none when it has no space artboard.
    std::function<std::optional<std::string>(StageItem&)> itemSpaceId{};
    // The space of an artboard.
    std::function<std::string(model::Artboard&)> artboardSpaceId{};
    // Whether any viewport of the viewport manager shows the space.
    std::function<bool(const std::string&)> anyViewportShows{};
    // The viewport manager's and open file's end-of-frame work after a spaces change.
    std::function<void()> adoptUnscopedStageTabs{};
    std::function<void()> repairArtboardSpacesOnSpaceChange{};
    std::function<void()> syncActiveArtboardToFocusedSpace{};
    // Listens to a hold action ("alternate", "deep-click", ...).
    std::function<utilities::Subscription(std::string_view, std::function<void()>)> listenHeld{};
    // A pick-whip drag is in progress.
    std::function<bool()> pickWhipActive{};
    // What holds primary focus in the playing artboard (the focus services).
    std::function<std::optional<FocusTarget>()> focusTarget{};
    // Shapes the digits of a measure label; labels draw without text when absent.
    std::function<MeasureTextShape(const std::string&, native::Factory&)> shapeMeasureText{};
    // The view-model instance an artboard is bound to, its on-stage flag and its position.
    std::function<std::shared_ptr<core::Core>(const model::Artboard&)> boundInstance{};
    std::function<bool(const core::Core&)> instanceOnStage{};
    std::function<native::Vec2D(const core::Core&)> instancePosition{};
    // The text shaper's fallback-font mode around component updates.
    std::function<void(bool)> setFallbackFonts{};
    // Loads of the default-artboard marker and of the header manager; each calls back once,
    // on the event loop, with what it made or null. A marker adds itself to the stage.
    std::function<void(DesignStage&, std::function<void(std::shared_ptr<StageItem>)>)>
        loadDefaultArtboardMarker{};
    std::function<void(DesignStage&, std::function<void(std::shared_ptr<StageHeaderManager>)>)>
        loadHeaderManager{};
};

// The kind a design stage item was made as from the table; empty for other items.
std::string_view designStageItemKind(const StageItem& item);

// The canvas of one open file in the design and animate modes: a stage that knows the
// document model. Items come from its table of stage item kinds by core type key.
class DesignStage : public Stage, public FileStage {
public:
    using ItemFactory = std::function<std::shared_ptr<StageItem>()>;
    struct TableRow {
        int typeKey;
        std::string_view coreType;
        std::string_view itemKind;
    };
    // The registered rows, in order.
    static const std::vector<TableRow>& stageItemTable();

    DesignStage(OpenFileContext& file, StageTool& autoTool, DesignStageEnvironment environment);
    ~DesignStage() override;

    void dispose() override;
    StageTool& autoTool() const { return autoTool_; }
    const DesignStageEnvironment& environment() const { return environment_; }
    const std::unordered_map<int, ItemFactory>& stageItemFactories() const {
        return stageItemFactories_;
    }

    // ---- Items ----
    bool addItem(StageItem& item) override;
    bool removeItem(StageItem& item) override;
    void viewportDisposed(StageViewport& viewport) override;

    // ---- Queries ----
    model::Artboard* activeArtboard() const;
    native::AABB defaultZoomFitBounds() const override;
    bool snapToPixel() const;
    bool isItemOutOfSpace(StageItem& item, StageViewport* viewport) override;
    std::vector<model::Artboard*> spaceScopedArtboards(StageViewport* viewport = nullptr) const;
    bool enableLayoutAnimation() const { return enableLayoutAnimation_.value(); }
    void setEnableLayoutAnimation(bool value);

    // ---- Background ----
    native::Color backgroundColorFor(StageViewport& viewport);
    native::Color backgroundColor(StageViewport& viewport) override {
        return backgroundColorFor(viewport);
    }
    // The colours that stand out on the current background.
    static native::Color contrastColor();
    static native::Color purpleContrastColor();
    native::RenderPaint& contrastRenderPaint(native::Factory& factory);
    native::RenderPaint& contrastStrokeRenderPaint(native::Factory& factory);
    native::RenderPaint& purpleContrastRenderPaint(native::Factory& factory);

    // ---- Pointer ----
    // Each updates the active artboard's components after the generic handler; a press made
    // while interaction is suppressed is swallowed with its release.
    void mouseDown(int button, double x, double y) override;
    bool mouseDrag(int button, StageViewport* viewport, double x, double y) override;
    void mouseUp(int button, double x, double y) override;

    // ---- Artboard header chrome ----
    void openHeaderNameWhenReady(model::Artboard& artboard);
    StageHeaderManager* headerManager() const { return headerManager_.get(); }
    StageItem* defaultArtboardMarker() const { return defaultArtboardMarker_.get(); }

    // ---- Mouse suppression ----
    void updateHover(const HoverFilter& filter = {}, StageViewport* viewport = nullptr) override;
    bool suppressMouseInteraction();
    bool restoreMouseInteraction();
    bool suppressMouseInteractionUntilMoved();
    void clearMouseSuppressedUntilMoved() { mouseSuppressedUntilMoved_ = false; }
    bool isMouseInteractionSuppressed() const { return mouseInteractionSuppressed_; }

    // ---- View-model connection lines ----
    // Queues the artboard's line for the next alignment; true when newly queued.
    bool invalidateConnectionBounds(model::Artboard* artboard);
    void alignConnections();
    ArtboardViewModelConnectionStageItem* connectionItem(
        const ArtboardViewModelInstanceConnection& key) const;
    std::size_t connectionCount() const { return connectionItems_.size(); }

    // ---- Expanded groups ----
    // The expanded item first, then its expandable ancestors from the nearest outward.
    void setExpandedNodes(std::vector<StageExpandable*> nodes);
    void clearExpandedNodes();
    StageExpandable* expandedScope() const;

    // ---- Overlays ----
    MeasureOverlay& measureOverlay() { return *measureOverlay_; }
    FocusOverlay& focusOverlay() { return *focusOverlay_; }

protected:
    std::shared_ptr<StageItem> makeItem(const core::Core& object) override;
    void prepareDraw(StageViewport& viewport) override;
    void appendOverlayPasses(StageViewport& viewport, std::vector<StageDrawPass>& passes) override;
    void pruneConnections() override;

private:
    void registerTable();
    void activeArtboardChanged();
    void spacesChanged();
    void activeViewportChanged();
    void updateConnectionStageItem(const ArtboardViewModelInstanceConnection& key,
                                   const std::shared_ptr<model::Artboard>& artboard,
                                   const std::shared_ptr<core::Core>& instance);
    void updateComponents();
    void startHeaderLoads();

    StageTool& autoTool_;
    DesignStageEnvironment environment_;
    std::shared_ptr<bool> designLife_ = std::make_shared<bool>(true);
    bool disposed_ = false;
    std::unordered_map<int, ItemFactory> stageItemFactories_;
    utilities::ValueNotifier<bool> enableLayoutAnimation_{true};
    bool mouseInteractionSuppressed_ = false;
    bool mouseSuppressedUntilMoved_ = false;
    bool swallowedPointerDown_ = false;
    std::shared_ptr<StageHeaderManager> headerManager_;
    std::shared_ptr<StageItem> defaultArtboardMarker_;
    std::weak_ptr<model::Artboard> headerNameToOpen_;
    std::vector<StageExpandable*> expandedNodes_;
    bool clearingExpandedNodes_ = false;
    struct Pending {
        std::weak_ptr<model::Artboard> artboard;
        std::weak_ptr<core::Core> instance;
    };
    std::vector<std::pair<ArtboardViewModelInstanceConnection, Pending>> pendingConnections_;
    std::unordered_map<ArtboardViewModelInstanceConnection,
                       std::shared_ptr<ArtboardViewModelConnectionStageItem>,
                       ArtboardViewModelInstanceConnectionHash>
        connectionItems_;
    utilities::DebounceCallback spacesFrameCallback_;
    utilities::DebounceCallback viewportFrameCallback_;
    FactoryPaints contrastPaints_;
    FactoryPaints contrastStrokePaints_;
    FactoryPaints purpleContrastPaints_;
    std::unique_ptr<MeasureOverlay> measureOverlay_;
    std::unique_ptr<FocusOverlay> focusOverlay_;
    std::vector<utilities::Subscription> listeners_;
};

}  // namespace kavo::editor
