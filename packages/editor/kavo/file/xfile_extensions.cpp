#include "editor/kavo/file/xfile_extensions.hpp"

#include <algorithm>
#include <cctype>

#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::editor {

namespace {

std::string lowerFileName(const std::string& path) {
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Up to `count` bytes from the start (fewer only at the end of the file): a
// stream may hand out shorter chunks than asked for.
QCoro::Task<std::vector<uint8_t>> readFileHead(XFile& file, int64_t count) {
    std::vector<uint8_t> head;
    auto stream = file.openRead(0, count);
    while (static_cast<int64_t>(head.size()) < count) {
        auto chunk = co_await stream->next();
        if (!chunk) break;
        auto take = std::min<int64_t>(static_cast<int64_t>(chunk->size()),
                                      count - static_cast<int64_t>(head.size()));
        head.insert(head.end(), chunk->begin(), chunk->begin() + take);
    }
    co_return head;
}

}  // namespace

QCoro::Task<bool> XFileExtensions::isLottie(XFile& file) {
    co_return endsWith(lowerFileName(file.path()), ".json");
}

bool XFileExtensions::isKavHeader(std::span<const uint8_t> head) {
    static constexpr uint8_t magic[] = {'K', 'A', 'V', 'O'};
    return head.size() >= 4 && std::equal(std::begin(magic), std::end(magic), head.begin());
}

bool XFileExtensions::isARTRevHeader(std::span<const uint8_t> head, const std::string& fileName) {
    try {
        native::BinaryReader reader(head);
        auto version = reader.readVarUint();
        if (version < 4 || version > 7) return false;
        reader.readVarUint();
        if (version == 4) reader.readVarUint();
        reader.readVarUint();
        reader.readVarUint();
        if (version >= 6) {
            char kind[3];
            for (auto& c : kind) c = static_cast<char>(reader.readUint8());
            return std::string_view(kind, 3) == "ART";
        }
        return endsWith(lowerFileName(fileName), ".rev");
    } catch (const std::exception&) {
        // A header cut short or malformed is not a snapshot.
        return false;
    }
}

QCoro::Task<bool> XFileExtensions::isKav(XFile& file) {
    try {
        if (co_await file.length() < 4) co_return false;
        co_return isKavHeader(co_await readFileHead(file, 4));
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> XFileExtensions::isARTRev(XFile& file) {
    try {
        if (co_await file.length() < 4) co_return false;
        auto head = co_await readFileHead(file, 64);
        co_return isARTRevHeader(head, file.path());
    } catch (const std::exception&) {
        co_return false;
    }
}

}  // namespace kavo::editor
