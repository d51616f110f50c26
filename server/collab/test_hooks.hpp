#pragma once

#include <functional>
#include <optional>

namespace kavo::server {

// One-shot faults that the end-to-end tests inject through the admin endpoint
// of a server started with --test-hooks. Each armed fault fires once, on the
// next matching event of any file, then disarms itself. Main thread only.
struct TestHooks {
    // Abort the next catch-up after this many change-set frames.
    std::optional<int> dropAfterSyncChunks;
    // Abort the next live change set's connection before it is committed.
    bool dropBeforeCommit = false;
    // Commit the next live change set, then abort its connection without the accept.
    bool dropAfterCommit = false;
    // Reject the next live change set.
    bool rejectNext = false;
    // Drops every connection and reloads the state from the database.
    std::function<void()> restart;
};

}  // namespace kavo::server
