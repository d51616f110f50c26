#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kavo::core {

class ChangeSet;

// Builds the client's outgoing messages and puts each on the socket through
// the given write function.
class CoopWriter {
public:
    using WriteFunction = std::function<void(std::span<const uint8_t>)>;

    explicit CoopWriter(WriteFunction write) : write_(std::move(write)) {}

    void writePing();
    void writePlayerData(int64_t kind, std::span<const uint8_t> bytes);
    void writeSync(int64_t lastServerChangeId,
                   const std::vector<std::shared_ptr<ChangeSet>>& changeSets);
    // Returns the number of bytes written.
    std::size_t writeChangeSet(const ChangeSet& changeSet);

private:
    WriteFunction write_;
};

}  // namespace kavo::core
