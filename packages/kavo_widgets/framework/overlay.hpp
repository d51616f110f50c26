#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

class Overlay;

// A view shown above the application's content in the nearest Overlay, until
// removed. Shared: the overlay and whoever inserted it both hold it.
class OverlayEntry {
public:
    explicit OverlayEntry(ViewBuilder builder) : builder_(std::move(builder)) {}
    OverlayEntry(const OverlayEntry&) = delete;
    OverlayEntry& operator=(const OverlayEntry&) = delete;

    // Takes the entry out of its overlay; nothing when it is in none.
    void remove();
    // Rebuilds the entry in the next frame.
    void markNeedsBuild();
    bool mounted() const { return overlay_ != nullptr; }
    const ViewBuilder& builder() const { return builder_; }

private:
    friend class Overlay;
    Overlay* overlay_ = nullptr;
    ViewBuilder builder_;
    std::uint64_t id_ = 0;
};

struct OverlaySettings {
    ViewBuilder child{};
};

// Shows its child with the inserted entries stacked on top, later ones above.
class Overlay : public ConfiguredView<OverlaySettings> {
public:
    ~Overlay() override;
    // The nearest overlay at or above `from`; null when there is none.
    static Overlay* of(const View& from);

    // Inserts `entry` on top, or just above `above` when given and present.
    void insert(std::shared_ptr<OverlayEntry> entry, const OverlayEntry* above = nullptr);
    void remove(OverlayEntry& entry);
    const std::vector<std::shared_ptr<OverlayEntry>>& entries() const { return entries_; }

protected:
    void build(Build& b) override;
    void dispose() override;

private:
    void detachAll();
    std::vector<std::shared_ptr<OverlayEntry>> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace kavo::ui
