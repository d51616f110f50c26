#include "editor/kavo/file/xfile_extensions.hpp"

#include <algorithm>


namespace kavo::editor {

namespace {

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
    co_return XFileExtensions::nameEndsWith(file.path(), ".json");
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
