#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "utilities/observable/listenable.hpp"

namespace kavo::utilities {

// Listener set that observers subscribe to. Listeners added while a
// notification runs are first called at the next one; listeners removed while
// it runs are not called any more.
class ChangeNotifier : public virtual Listenable {
public:
    ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;
    ~ChangeNotifier() override;

    [[nodiscard]] Subscription listen(std::function<void()> listener) override;
    void notifyListeners();
    bool hasListeners() const;
    std::size_t listenerCount() const;

private:
    struct Registry;
    std::shared_ptr<Registry> registry_;
};

}  // namespace kavo::utilities
