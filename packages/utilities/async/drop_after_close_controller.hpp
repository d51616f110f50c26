#pragma once

#include <memory>
#include <utility>

namespace kavo::utilities {

// What DropAfterCloseController needs of a stream controller.
template <class T>
class StreamController {
public:
    virtual ~StreamController() = default;
    virtual void add(T event) = 0;
    virtual void close() = 0;
    virtual bool isClosed() const = 0;
};

// Passes events to its controller until that is closed; later events are
// dropped without error. Shares the controller with whoever made it; UI thread only.
template <class T>
class DropAfterCloseController {
public:
    explicit DropAfterCloseController(std::shared_ptr<StreamController<T>> controller)
        : controller_(std::move(controller)) {}

    void add(T event) {
        if (!controller_->isClosed()) controller_->add(std::move(event));
    }
    void operator()(T event) { add(std::move(event)); }
    void close() { controller_->close(); }
    bool isClosed() const { return controller_->isClosed(); }

private:
    std::shared_ptr<StreamController<T>> controller_;
};

}  // namespace kavo::utilities
