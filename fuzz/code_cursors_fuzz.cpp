// Code cursors received as player data of kinds 3 and 7: any bytes decode
// or are dropped whole, the cursors a player keeps resolve inside the file,
// and what decodes encodes back to the same cursors.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/document/player_roster.hpp"
#include "kavo_core/scripting/code/code_file.hpp"
#include "kavo_core/scripting/code/code_line.hpp"
#include "kavo_core/scripting/code/code_player_data.hpp"
#include "kavo_core/scripting/code/local_cursor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    using namespace kavo::model;
    static KavoFile* file = [] {
        auto* document = new KavoFile();
        document->setNextObjectId(kavo::core::Id(5, 100));
        CodeFile::fromText("local a = 1\n  if a then\n\nend", *document, nullptr);
        return document;
    }();
    static std::shared_ptr<CodeFile> code = *file->objectsOfType<CodeFile>().begin();

    const int64_t kind = (data[0] & 1) != 0 ? codeCharIdCursorsPlayerDataKind
                                            : codeCursorsPlayerDataKind;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const auto decoded = decodeCodeCursors(kind, bytes);
    if (decoded && decodeCodeCursors(kind, encodeCodeCursors(kind, *decoded)) != decoded) {
        std::abort();
    }
    ClientSidePlayer player(9, 1, false);
    player.receivePlayerData({9, kind, bytes});
    if (player.cursors().size() != (decoded ? decoded->cursors.size() : 0)) std::abort();
    const auto lineCount = static_cast<int64_t>(code->lines().size());
    for (const auto& cursor : player.cursors()) {
        const Cursor resolved = cursor->computeCursor(*code);
        for (const CursorPosition& at : {resolved.start, resolved.end}) {
            if (at.lineIndex < 0 || at.lineIndex >= lineCount) std::abort();
            CodeLine* line = code->lineAtIndex(at.lineIndex);
            if (at.codePointIndex < 0 || at.codePointIndex > line->totalCodeUnitCount()) std::abort();
        }
    }
    return 0;
}
