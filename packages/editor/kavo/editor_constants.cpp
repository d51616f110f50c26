#include "editor/kavo/editor_constants.hpp"

namespace kavo::editor {

std::string limitFileName(std::string_view name) {
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < name.size()) {
        // Continuation bytes belong to the character before them.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) {
            if (characters == maxFileCharacterLength) break;
            ++characters;
        }
        ++i;
    }
    return std::string(name.substr(0, i));
}

}  // namespace kavo::editor
