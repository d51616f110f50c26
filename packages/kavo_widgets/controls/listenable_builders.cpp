#include "kavo_widgets/controls/listenable_builders.hpp"

namespace kavo::ui {

ViewBuilder rebuildWhen(std::vector<Listenable*> listenables,
                        std::function<void(Build&, const ViewBuilder& child)> builder) {
    if (listenables.empty()) {
        return [builder](Build& b) { builder(b, {}); };
    }
    if (listenables.size() == 1) {
        Listenable* only = listenables.front();
        return [only, builder](Build& b) {
            b.add<ListenableBuilder<Listenable*>>(
                {.listenable = only,
                 .builder = [builder](Build& b, Listenable* const&,
                                      const ViewBuilder& child) { builder(b, child); },
                 .deferToTask = false});
        };
    }
    auto merged = std::make_shared<utilities::MergedListenable>(std::move(listenables));
    return [merged, builder](Build& b) {
        using Merged = std::shared_ptr<utilities::MergedListenable>;
        b.add<ListenableBuilder<Merged>>(
            {.listenable = merged,
             .builder = [builder](Build& b, const Merged&,
                                  const ViewBuilder& child) { builder(b, child); },
             .deferToTask = false});
    };
}

}  // namespace kavo::ui
