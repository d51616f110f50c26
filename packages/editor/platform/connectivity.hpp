#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace kavo::editor {

enum class ConnectivityResult { none, wifi, ethernet, mobile, vpn, bluetooth, other };

// The machine's connectivity from the platform. Without a backend the platform cannot
// tell, so it says so once in the log and counts as online.
class ConnectivitySource {
public:
    using Listener = std::function<void(const std::vector<ConnectivityResult>&)>;

    explicit ConnectivitySource(Listener listener);
    ~ConnectivitySource();
    ConnectivitySource(const ConnectivitySource&) = delete;
    ConnectivitySource& operator=(const ConnectivitySource&) = delete;

    bool hasBackend() const { return hasBackend_; }
    std::vector<ConnectivityResult> current() const;

private:
    Listener listener_;
    bool hasBackend_ = false;
    std::unique_ptr<struct ConnectivityConnection> connection_;
};

}  // namespace kavo::editor
