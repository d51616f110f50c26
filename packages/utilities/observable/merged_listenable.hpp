#pragma once

#include <vector>

#include "utilities/observable/listenable.hpp"

namespace kavo::utilities {

// Notifies whenever any of its parts notifies. Does not own the parts; two
// merges of the same parts in the same order compare equal.
class MergedListenable : public Listenable {
public:
    explicit MergedListenable(std::vector<Listenable*> parts) : parts_(std::move(parts)) {}

    [[nodiscard]] Subscription listen(std::function<void()> listener) override;
    const std::vector<Listenable*>& parts() const { return parts_; }

    bool operator==(const MergedListenable& other) const { return parts_ == other.parts_; }

private:
    std::vector<Listenable*> parts_;
};

}  // namespace kavo::utilities
