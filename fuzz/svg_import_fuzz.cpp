// The whole SVG import: parsed text converted into a document the way the
// streaming importer does (one batch, every top-level drawable under the
// artboard). Any text either fails to parse or converts without an error,
// and the document is left ready for the next edit.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "svg_to_kavo/svg_parser/svg_parser.hpp"
#include "svg_to_kavo/svg_utils/svg_add_child.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace sk = kavo::svg_to_kavo;
    sk::SvgParseOptions options;
    options.maxDrawables = 2000;
    std::unique_ptr<sk::SvgRoot> root;
    try {
        root = sk::parseSvg(std::string_view(reinterpret_cast<const char*>(data), size), options);
    } catch (const sk::SvgParseError&) {
        return 0;
    }
    kavo::model::KavoFile file;
    auto artboard = file.addObject(std::make_shared<kavo::model::Artboard>());
    sk::ClipReferences clips;
    sk::MaskReferences masks;
    sk::ClipApplications applications;
    sk::NodeBounds bounds;
    file.batchSync([&] {
        for (const auto& child : root->children) {
            sk::addChild(*root, file, *artboard, *child, clips, masks, applications, bounds);
        }
    });
    if (file.isBatching()) std::abort();
    return 0;
}
