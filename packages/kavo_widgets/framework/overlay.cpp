#include "kavo_widgets/framework/overlay.hpp"

#include <algorithm>

namespace kavo::ui {
namespace {

struct OverlayEntryViewSettings {
    std::shared_ptr<OverlayEntry> entry{};
};

class OverlayEntryView : public ConfiguredView<OverlayEntryViewSettings> {
protected:
    void build(Build& b) override {
        if (settings().entry) b.add(settings().entry->builder());
    }
};

}  // namespace

void OverlayEntry::remove() {
    if (overlay_ != nullptr) overlay_->remove(*this);
}

void OverlayEntry::markNeedsBuild() {
    if (overlay_ != nullptr) overlay_->markNeedsBuild();
}

Overlay::~Overlay() {
    detachAll();
}

Overlay* Overlay::of(const View& from) {
    for (const View* v = &from; v != nullptr; v = v->parentView()) {
        if (auto* o = dynamic_cast<const Overlay*>(v)) return const_cast<Overlay*>(o);
    }
    return nullptr;
}

void Overlay::insert(std::shared_ptr<OverlayEntry> entry, const OverlayEntry* above) {
    if (!entry) return;
    if (entry->overlay_ != nullptr) entry->overlay_->remove(*entry);
    entry->overlay_ = this;
    entry->id_ = nextId_++;
    auto at = entries_.end();
    if (above != nullptr) {
        auto it =
            std::find_if(entries_.begin(), entries_.end(),
                         [&](const std::shared_ptr<OverlayEntry>& e) { return e.get() == above; });
        if (it != entries_.end()) at = it + 1;
    }
    entries_.insert(at, std::move(entry));
    markNeedsBuild();
}

void Overlay::remove(OverlayEntry& entry) {
    auto it =
        std::find_if(entries_.begin(), entries_.end(),
                     [&](const std::shared_ptr<OverlayEntry>& e) { return e.get() == &entry; });
    if (it == entries_.end()) return;
    entry.overlay_ = nullptr;
    entries_.erase(it);
    markNeedsBuild();
}

void Overlay::build(Build& b) {
    b.add(settings().child);
    for (const auto& entry : entries_) {
        b.add<OverlayEntryView>({.entry = entry}, static_cast<std::int64_t>(entry->id_));
    }
}

void Overlay::dispose() {
    detachAll();
}

void Overlay::detachAll() {
    for (auto& e : entries_) e->overlay_ = nullptr;
    entries_.clear();
}

}  // namespace kavo::ui
