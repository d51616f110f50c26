#pragma once

#include <cstdint>
#include <optional>

#include "utilities/observable/change_notifier.hpp"

namespace kavo::editor {

// Change sets received so far of the total the server announced while a file loads.
struct SyncProgress {
    int64_t received = 0;
    int64_t total = 0;
    // received / total, 0 when the total is below 1.
    double fraction() const { return total < 1 ? 0.0 : static_cast<double>(received) / static_cast<double>(total); }
    // The fraction as a whole percentage, to the nearest.
    int percent() const;
    friend bool operator==(const SyncProgress&, const SyncProgress&) = default;
};

// An open file as the app controller drives it. The open-file work completes it; here it
// is what the frame callback, the drag flag and the load progress need.
class OpenFileContext {
public:
    virtual ~OpenFileContext() = default;
    // Advances the file's animations; true while something still moves.
    virtual bool advance(double elapsedSeconds) = 0;
    virtual bool isEditable() const = 0;
    // Absent until the server announced what the file's sync brings.
    virtual std::optional<SyncProgress> syncProgress() const { return std::nullopt; }
    // Fires on every change of the file's state and of its sync progress.
    utilities::ChangeNotifier& changes() { return changes_; }

private:
    utilities::ChangeNotifier changes_;
};

}  // namespace kavo::editor
