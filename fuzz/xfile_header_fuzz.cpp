// Dropped and chosen files are told apart by their first bytes: any bytes,
// handed out in chunks of any size, must answer yes or no, and the answer
// must not depend on how the stream cut them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "editor/kavo/file/xfile_extensions.hpp"

namespace {

class FuzzFile : public kavo::editor::XFile {
public:
    FuzzFile(std::string path, std::span<const uint8_t> bytes, size_t chunk)
        : path_(std::move(path)), bytes_(bytes), chunk_(chunk) {}
    std::string path() const override { return path_; }
    QCoro::Task<int64_t> length() override { co_return static_cast<int64_t>(bytes_.size()); }
    std::unique_ptr<kavo::editor::XFileStream> openRead(int64_t start, int64_t end) override {
        auto from = std::min(static_cast<size_t>(start), bytes_.size());
        auto to = std::min(static_cast<size_t>(end), bytes_.size());
        return std::make_unique<Stream>(bytes_.subspan(from, to - from), chunk_);
    }

private:
    struct Stream : kavo::editor::XFileStream {
        Stream(std::span<const uint8_t> rest, size_t chunk) : rest(rest), chunk(chunk) {}
        QCoro::Task<std::optional<std::vector<uint8_t>>> next() override {
            if (rest.empty()) co_return std::nullopt;
            auto take = std::min(chunk, rest.size());
            std::vector<uint8_t> out(rest.begin(), rest.begin() + static_cast<long>(take));
            rest = rest.subspan(take);
            co_return out;
        }
        std::span<const uint8_t> rest;
        size_t chunk;
    };
    std::string path_;
    std::span<const uint8_t> bytes_;
    size_t chunk_;
};

bool answer(QCoro::Task<bool> task) {
    bool value = false;
    bool done = false;
    task.then([&](bool v) {
        value = v;
        done = true;
    });
    if (!done) abort();  // the fake stream never suspends
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t chunk = data[0] % 16 + 1;
    std::string path = (data[1] & 1) ? "/in/file.rev" : "/in/file.bin";
    std::span<const uint8_t> content(data + 2, size - 2);
    FuzzFile file(path, content, chunk);
    bool rev = answer(kavo::editor::XFileExtensions::isARTRev(file));
    bool whole = content.size() >= 4 &&
                 kavo::editor::XFileExtensions::isARTRevHeader(
                     content.subspan(0, std::min<size_t>(64, content.size())), path);
    if (rev != whole) abort();
    (void)answer(kavo::editor::XFileExtensions::isKav(file));
    return 0;
}
