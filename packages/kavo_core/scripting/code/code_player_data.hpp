#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/collab/player.hpp"
#include "core/store/id.hpp"
#include "fractional/fractional_index.hpp"

namespace kavo::model {

class CodeFile;
class LocalCursor;

// Player-data kinds of code cursors: by fractional positions, and by
// character ids.
constexpr int64_t codeCursorsPlayerDataKind = 3;
constexpr int64_t codeCharIdCursorsPlayerDataKind = 7;

// One cursor as it travels: line orders, and either character orders
// (kind 3) or character ids (kind 7).
struct WireCodeCursor {
    fractional::FractionalIndex startLine{-1, 0};
    fractional::FractionalIndex startCodePoint{-1, 0};
    core::Id startCharId;
    fractional::FractionalIndex endLine{-1, 0};
    fractional::FractionalIndex endCodePoint{-1, 0};
    core::Id endCharId;
    bool operator==(const WireCodeCursor&) const = default;
};

struct WireCodeCursors {
    core::Id codeFileId;
    std::vector<WireCodeCursor> cursors;
    bool operator==(const WireCodeCursors&) const = default;
};

std::vector<uint8_t> encodeCodeCursors(int64_t kind, const WireCodeCursors& cursors);
// None for a malformed payload: a count the remaining bytes cannot hold, a
// number past 64 bits, a truncated entry. Trailing bytes are ignored.
std::optional<WireCodeCursors> decodeCodeCursors(int64_t kind, const std::vector<uint8_t>& bytes);

// The payloads of the file's local cursors, in the file's sorted order.
std::vector<uint8_t> localCursorsPayload(CodeFile& codeFile);
std::vector<uint8_t> charIdCursorsPayload(CodeFile& codeFile);
// The empty message: no file, no cursors.
std::vector<uint8_t> emptyCodeCursorsPayload();

// The code editor's side of a collaborator: the file its cursors are in
// and the cursors, replaced whole by each kind 3 or 7 message. A malformed
// message is dropped whole and the previous cursors stay.
class CodePlayer : public core::Player {
public:
    using core::Player::Player;

    const core::Id& codeFileId() const { return codeFileId_; }
    const std::vector<std::shared_ptr<LocalCursor>>& cursors() const { return cursors_; }
    void setLocalCursorsChangedListener(std::function<void()> listener) {
        localCursorsChanged_ = std::move(listener);
    }
    void setOnPlayerData(std::function<void(const std::vector<uint8_t>&)> callback) {
        onPlayerData_ = std::move(callback);
    }

    void receivePlayerData(const core::PlayerData& data) override;

private:
    core::Id codeFileId_;
    std::vector<std::shared_ptr<LocalCursor>> cursors_;
    std::function<void()> localCursorsChanged_;
    std::function<void(const std::vector<uint8_t>&)> onPlayerData_;
};

}  // namespace kavo::model
