// Dropped and chosen files are told apart by their first bytes: any bytes
// must answer yes or no without reading past what was read, and the answer
// must not change with what follows the first 64 bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "editor/kavo/file/xfile_extensions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string path = (data[0] & 1) ? "/in/file.REV" : "/in/file.bin";
    std::span<const uint8_t> content(data + 1, size - 1);
    using kavo::editor::XFileExtensions;
    bool whole = XFileExtensions::isARTRevHeader(content, path);
    bool head = XFileExtensions::isARTRevHeader(content.first(std::min<size_t>(64, content.size())),
                                                path);
    if (whole != head) abort();
    (void)XFileExtensions::isKavHeader(content);
    return 0;
}
