#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace kavo::editor {

// The bytes of a range, handed out in chunks of any size (none at the end).
class XFileStream {
public:
    virtual ~XFileStream() = default;
    virtual QCoro::Task<std::optional<std::vector<uint8_t>>> next() = 0;
};

// A chosen or dropped file: its path, its length and a byte range of it.
class XFile {
public:
    virtual ~XFile() = default;
    virtual std::string path() const = 0;
    virtual QCoro::Task<int64_t> length() = 0;
    virtual std::unique_ptr<XFileStream> openRead(int64_t start, int64_t end) = 0;
};

// What a dropped or chosen file is, by name and by its first bytes.
class XFileExtensions {
public:
    static QCoro::Task<bool> isLottie(XFile& file);
    static QCoro::Task<bool> isARTRev(XFile& file);
    static QCoro::Task<bool> isKav(XFile& file);

    // The checks on bytes already read from the start of the file (a stream
    // may hand them out in chunks of any size, so callers gather them first).
    static bool isARTRevHeader(std::span<const uint8_t> head, const std::string& fileName);
    static bool isKavHeader(std::span<const uint8_t> head);
    // Whether the file name (after the last "/"), in lower case, ends with `suffix`.
    static bool nameEndsWith(const std::string& path, std::string_view suffix);
};

}  // namespace kavo::editor
