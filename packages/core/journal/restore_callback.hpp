#pragma once

#include <functional>
#include <utility>

namespace kavo::core {

// A one-shot undo handle.
class Restorer {
public:
    virtual ~Restorer() = default;
    virtual bool restore() = 0;
};

// Ends one counted suppression: the first restore() runs the callback and
// answers its result (whether the suppression is now fully over); later calls
// do nothing and answer false. Value owned by whoever asked for the suppression.
class RestoreCallback : public Restorer {
public:
    RestoreCallback() = default;
    explicit RestoreCallback(std::function<bool()> callback) : callback_(std::move(callback)) {}

    // Whether restore() is still to run.
    bool active() const { return static_cast<bool>(callback_); }

    bool restore() override {
        auto callback = std::exchange(callback_, nullptr);
        return callback ? callback() : false;
    }

private:
    std::function<bool()> callback_;
};

}  // namespace kavo::core
