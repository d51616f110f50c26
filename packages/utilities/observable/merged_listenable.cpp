#include "utilities/observable/merged_listenable.hpp"

#include <memory>

namespace kavo::utilities {

Subscription MergedListenable::listen(std::function<void()> listener) {
    auto shared = std::make_shared<std::function<void()>>(std::move(listener));
    auto subs = std::make_shared<std::vector<Subscription>>();
    for (auto* part : parts_) {
        if (part == nullptr) continue;
        subs->push_back(part->listen([shared] {
            auto keep = *shared;
            if (keep) keep();
        }));
    }
    return Subscription([subs, shared] {
        *shared = nullptr;
        subs->clear();
    });
}

}  // namespace kavo::utilities
