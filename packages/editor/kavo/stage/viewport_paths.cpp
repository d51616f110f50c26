#include "editor/kavo/stage/viewport_paths.hpp"

namespace kavo::editor {

native::RenderPath& ViewportPaths::path(StageViewport& viewport, native::Factory& factory,
                                        std::size_t index) {
    auto& list = paths_[&viewport];
    if (list.size() <= index) list.resize(index + 1);
    Entry& entry = list[index];
    if (!entry.path || entry.factory != &factory) {
        entry.path = factory.makePath();
        entry.factory = &factory;
    }
    return *entry.path;
}

std::size_t ViewportPaths::count(StageViewport& viewport) const {
    auto it = paths_.find(&viewport);
    return it == paths_.end() ? 0 : it->second.size();
}

native::RenderPaint& FactoryPaints::paint(native::Factory& factory, native::PaintingStyle style,
                                          double thickness) {
    auto& paint = paints_[&factory];
    if (!paint) {
        paint = factory.makePaint();
        paint->setStyle(style);
        paint->setThickness(thickness);
    }
    return *paint;
}

}  // namespace kavo::editor
