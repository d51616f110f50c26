// The header checks apart from the asynchronous reading, so that the fuzz
// build can instrument them (it cannot instrument coroutines).
#include <algorithm>
#include <cctype>

#include "editor/kavo/file/xfile_extensions.hpp"
#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::editor {

bool XFileExtensions::nameEndsWith(const std::string& path, std::string_view suffix) {
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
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
        return nameEndsWith(fileName, ".rev");
    } catch (const std::exception&) {
        // A header cut short or malformed is not a snapshot.
        return false;
    }
}

}  // namespace kavo::editor
