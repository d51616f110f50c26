#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace kavo::editor {

// An editor error that may wrap the error it came from; reports name the original.
class KavoException : public std::runtime_error {
public:
    explicit KavoException(const std::string& message, bool catastrophic = true,
                           std::exception_ptr original = nullptr)
        : std::runtime_error(message), catastrophic_(catastrophic), original_(std::move(original)) {}
    bool catastrophic() const { return catastrophic_; }
    std::exception_ptr original() const { return original_; }

private:
    bool catastrophic_;
    std::exception_ptr original_;
};

}  // namespace kavo::editor
