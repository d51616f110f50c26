#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "editor/kavo/file/xfile_extensions.hpp"

namespace kavo::editor {
namespace {

// A file in memory whose stream hands out `chunk` bytes at a time.
class MemoryFile : public XFile {
public:
    MemoryFile(std::string path, std::vector<uint8_t> bytes, size_t chunk = 1024,
               bool failReads = false)
        : path_(std::move(path)), bytes_(std::move(bytes)), chunk_(chunk), failReads_(failReads) {}
    std::string path() const override { return path_; }
    QCoro::Task<int64_t> length() override { co_return static_cast<int64_t>(bytes_.size()); }
    std::unique_ptr<XFileStream> openRead(int64_t start, int64_t end) override {
        return std::make_unique<Stream>(*this, static_cast<size_t>(start),
                                        std::min<size_t>(static_cast<size_t>(end), bytes_.size()));
    }

private:
    struct Stream : XFileStream {
        Stream(MemoryFile& file, size_t at, size_t end) : file(file), at(at), end(end) {}
        QCoro::Task<std::optional<std::vector<uint8_t>>> next() override {
            if (file.failReads_) throw std::runtime_error("read failed");
            if (at >= end) co_return std::nullopt;
            auto take = std::min(file.chunk_, end - at);
            std::vector<uint8_t> chunk(file.bytes_.begin() + static_cast<long>(at),
                                       file.bytes_.begin() + static_cast<long>(at + take));
            at += take;
            co_return chunk;
        }
        MemoryFile& file;
        size_t at, end;
    };
    std::string path_;
    std::vector<uint8_t> bytes_;
    size_t chunk_;
    bool failReads_;
};

bool run(QCoro::Task<bool> task) {
    // The fakes never suspend, so the task has finished by now.
    bool answer = false;
    bool done = false;
    task.then([&](bool value) {
        answer = value;
        done = true;
    });
    EXPECT_TRUE(done);
    return answer;
}

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

struct KindCase {
    const char* name;
    std::string path;
    std::vector<uint8_t> content;
    size_t chunk;
    bool failReads;
    bool lottie, artRev, kav;
};

TEST(XFileExtensionsTest, TellsFileKindsByNameAndContent) {
    auto art7 = bytes({7, 1, 2, 3, 'A', 'R', 'T'});
    auto other7 = bytes({7, 1, 2, 3, 'L', 'I', 'B'});
    auto v4 = bytes({4, 1, 1, 2, 3, 0, 0});
    auto v5 = bytes({5, 1, 2, 3, 0, 0});
    // A multi-byte varuint before the kind, so a short first chunk would cut it.
    auto art6Long = bytes({6, 0x80, 0x80, 0x01, 2, 3, 'A', 'R', 'T'});
    const KindCase cases[] = {
        {"json in capitals", "/d/Anim.JSON", bytes({1, 2}), 1024, false, true, false, false},
        {"json of any content", "/d/x.json", bytes({'K', 'A', 'V', 'O'}), 1024, false, true,
         false, true},
        {"three bytes", "/d/a.rev", bytes({'K', 'A', 'V'}), 1024, false, false, false, false},
        {"runtime magic", "/d/a.kav", bytes({'K', 'A', 'V', 'O', 1, 2}), 1024, false, false,
         false, true},
        {"runtime magic one byte a chunk", "/d/a.kav", bytes({'K', 'A', 'V', 'O'}), 1, false,
         false, false, true},
        {"art snapshot v7", "/d/a.bin", art7, 1024, false, false, true, false},
        {"art snapshot v7 one byte a chunk", "/d/a.bin", art7, 1, false, false, true, false},
        {"long varuint, short chunks", "/d/a.bin", art6Long, 2, false, false, true, false},
        {"v7 of another kind named .rev", "/d/a.rev", other7, 1024, false, false, false, false},
        {"v5 named .rev", "/d/a.REV", v5, 1024, false, false, true, false},
        {"v5 not named .rev", "/d/a.bin", v5, 1024, false, false, false, false},
        {"v4 reads one more varuint", "/d/a.rev", v4, 1024, false, false, true, false},
        {"first varuint 8", "/d/a.rev", bytes({8, 1, 2, 3, 'A', 'R', 'T'}), 1024, false, false,
         false, false},
        {"first varuint 3", "/d/a.rev", bytes({3, 1, 2, 3, 'A', 'R', 'T'}), 1024, false, false,
         false, false},
        {"header cut short", "/d/a.rev", bytes({7, 1, 2, 3, 'A'}), 1024, false, false, false,
         false},
        {"varuint running off the end", "/d/a.rev", bytes({6, 0x80, 0x80, 0x80}), 1024, false,
         false, false, false},
        {"unreadable file", "/d/a.rev", art7, 1024, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file(c.path, c.content, c.chunk, c.failReads);
        EXPECT_EQ(run(XFileExtensions::isLottie(file)), c.lottie);
        EXPECT_EQ(run(XFileExtensions::isARTRev(file)), c.artRev);
        EXPECT_EQ(run(XFileExtensions::isKav(file)), c.kav);
    }
}

}  // namespace
}  // namespace kavo::editor
