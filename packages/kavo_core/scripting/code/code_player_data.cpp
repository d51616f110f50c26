#include "kavo_core/scripting/code/code_player_data.hpp"

#include <stdexcept>

#include "kavo_core/scripting/code/code_file.hpp"
#include "kavo_core/scripting/code/code_units.hpp"
#include "kavo_core/scripting/code/local_cursor.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

class CodeCursorsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Written here rather than with BinaryWriter, which refuses values of 2^56
// and above: an unset order (-1) travels as its two's complement.
void writeCodeVarUint(std::vector<uint8_t>& out, int64_t signedValue) {
    auto value = static_cast<uint64_t>(signedValue);
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) byte |= 0x80;
        out.push_back(byte);
    } while (value != 0);
}

// A strict reader: a value needing more than 64 bits, or bytes that end
// mid-value, is malformed.
class CodeCursorsReader {
public:
    explicit CodeCursorsReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    int64_t read() {
        uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            if (index_ >= bytes_.size()) throw CodeCursorsFormatError("truncated number");
            const uint8_t byte = bytes_[index_++];
            const uint64_t bits = byte & 0x7F;
            if (shift == 63 && bits > 1) throw CodeCursorsFormatError("number past 64 bits");
            if (shift > 63) throw CodeCursorsFormatError("number past 64 bits");
            value |= bits << shift;
            if (byte < 0x80) break;
        }
        // Two's complement keeps the unset index (-1) as the sender wrote it.
        return static_cast<int64_t>(value);
    }
    fractional::FractionalIndex readFraction() {
        const int64_t numerator = read();
        const int64_t denominator = read();
        return {numerator, denominator};
    }
    core::Id readId() {
        const int64_t client = read();
        const int64_t object = read();
        return {client, object};
    }
    size_t remaining() const { return bytes_.size() - index_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t index_ = 0;
};

// Eight numbers of at least one byte each.
constexpr size_t codeWireCursorMinBytes = 8;

void writeCodeFraction(std::vector<uint8_t>& out, const fractional::FractionalIndex& index) {
    writeCodeVarUint(out, index.numerator());
    writeCodeVarUint(out, index.denominator());
}

void writeCodeId(std::vector<uint8_t>& out, const core::Id& id) {
    writeCodeVarUint(out, id.client());
    writeCodeVarUint(out, id.object());
}

WireCodeCursors codeWireCursorsOf(CodeFile& codeFile, bool byCharId) {
    WireCodeCursors wire;
    wire.codeFileId = codeFile.id();
    for (LocalCursor* cursor : codeFile.localCursors()) {
        WireCodeCursor entry;
        if (byCharId) {
            const Cursor resolved = cursor->cursor();
            const CharIdPosition start = codeFile.charIdAtCursorPosition(resolved.start);
            const CharIdPosition end = codeFile.charIdAtCursorPosition(resolved.end);
            entry.startLine = start.lineOrder;
            entry.startCharId = start.charId;
            entry.endLine = end.lineOrder;
            entry.endCharId = end.charId;
        } else {
            entry.startLine = cursor->startLineIndex();
            entry.startCodePoint = cursor->startCodePointIndex();
            entry.endLine = cursor->endLineIndex();
            entry.endCodePoint = cursor->endCodePointIndex();
        }
        wire.cursors.push_back(entry);
    }
    return wire;
}

}  // namespace

std::vector<uint8_t> encodeCodeCursors(int64_t kind, const WireCodeCursors& cursors) {
    std::vector<uint8_t> out;
    writeCodeId(out, cursors.codeFileId);
    writeCodeVarUint(out, static_cast<int64_t>(cursors.cursors.size()));
    const bool byCharId = kind == codeCharIdCursorsPlayerDataKind;
    for (const auto& cursor : cursors.cursors) {
        writeCodeFraction(out, cursor.startLine);
        if (byCharId) {
            writeCodeId(out, cursor.startCharId);
        } else {
            writeCodeFraction(out, cursor.startCodePoint);
        }
        writeCodeFraction(out, cursor.endLine);
        if (byCharId) {
            writeCodeId(out, cursor.endCharId);
        } else {
            writeCodeFraction(out, cursor.endCodePoint);
        }
    }
    return out;
}

std::optional<WireCodeCursors> decodeCodeCursors(int64_t kind, const std::vector<uint8_t>& bytes) {
    try {
        CodeCursorsReader reader(bytes);
        WireCodeCursors result;
        result.codeFileId = reader.readId();
        const int64_t count = reader.read();
        if (count < 0 || static_cast<uint64_t>(count) > reader.remaining() / codeWireCursorMinBytes) {
            throw CodeCursorsFormatError("cursor count past the bytes left");
        }
        const bool byCharId = kind == codeCharIdCursorsPlayerDataKind;
        result.cursors.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; i++) {
            WireCodeCursor cursor;
            cursor.startLine = reader.readFraction();
            if (byCharId) {
                cursor.startCharId = reader.readId();
            } else {
                cursor.startCodePoint = reader.readFraction();
            }
            cursor.endLine = reader.readFraction();
            if (byCharId) {
                cursor.endCharId = reader.readId();
            } else {
                cursor.endCodePoint = reader.readFraction();
            }
            result.cursors.push_back(cursor);
        }
        return result;
    } catch (const CodeCursorsFormatError& error) {
        utilities::Logger::get("CodePlayer").warning(std::string("Dropped code cursors: ") + error.what());
        return std::nullopt;
    }
}

std::vector<uint8_t> localCursorsPayload(CodeFile& codeFile) {
    return encodeCodeCursors(codeCursorsPlayerDataKind, codeWireCursorsOf(codeFile, false));
}

std::vector<uint8_t> charIdCursorsPayload(CodeFile& codeFile) {
    return encodeCodeCursors(codeCharIdCursorsPlayerDataKind, codeWireCursorsOf(codeFile, true));
}

std::vector<uint8_t> emptyCodeCursorsPayload() { return {0, 0, 0}; }

void CodePlayer::receivePlayerData(const core::PlayerData& data) {
    if (data.kind == 4) {
        if (onPlayerData_) onPlayerData_(data.bytes);
        return;
    }
    if (data.kind != codeCursorsPlayerDataKind && data.kind != codeCharIdCursorsPlayerDataKind) {
        core::Player::receivePlayerData(data);
        return;
    }
    auto decoded = decodeCodeCursors(data.kind, data.bytes);
    if (!decoded) return;
    std::vector<std::shared_ptr<LocalCursor>> cursors;
    for (const auto& wire : decoded->cursors) {
        auto cursor = std::make_shared<LocalCursor>();
        cursor->setStartLineIndex(wire.startLine);
        cursor->setEndLineIndex(wire.endLine);
        if (data.kind == codeCharIdCursorsPlayerDataKind) {
            cursor->setStartCharId(wire.startCharId);
            cursor->setEndCharId(wire.endCharId);
        } else {
            cursor->setStartCodePointIndex(wire.startCodePoint);
            cursor->setEndCodePointIndex(wire.endCodePoint);
        }
        cursors.push_back(std::move(cursor));
    }
    codeFileId_ = decoded->codeFileId;
    cursors_ = std::move(cursors);
    if (localCursorsChanged_) localCursorsChanged_();
}

}  // namespace kavo::model
