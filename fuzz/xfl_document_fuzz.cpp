// "DOMDocument.xml" and library symbol files come from archives anyone can
// make: any text must parse or fail with a message, never crash, and what
// parses must hold bounded frame spans and packable colours. The input is
// split at NUL bytes: the document, then the files "LIBRARY/S1.xml", ...
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xfl_to_kavo/xfl/xfl_document_parser.hpp"
#include "xfl_to_kavo/xfl/xfl_edges.hpp"
#include "xfl_to_kavo/xfl/xfl_element_parser.hpp"

namespace {

namespace xk = kavo::xfl_to_kavo;

void checkElements(const std::vector<xk::XflElement>& elements, int depth) {
    if (depth > xk::XflElementParser::kMaxGroupDepth) std::abort();
    for (const auto& element : elements) {
        if (element.group) checkElements(element.group->members, depth + 1);
        if (!element.shape) continue;
        for (const auto& fill : element.shape->fills) (void)fill.color.toArgbInt();
        for (const auto& edge : element.shape->edges) {
            try {
                (void)xk::parseEdgeToSegments(edge.pathData);
            } catch (const xk::XflFormatException&) {
            }
        }
    }
}

void checkTimeline(const xk::XflDOMTimeline& timeline) {
    for (const auto& layer : timeline.layers) {
        for (const auto& frame : layer.frames) {
            if (frame.index < 0 || frame.duration < 1 ||
                frame.index + static_cast<long long>(frame.duration) > xk::XflDocumentParser::kMaxFrameEnd) {
                std::abort();
            }
            checkElements(frame.elements, 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        parts.push_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        files.emplace_back("LIBRARY/S" + std::to_string(i) + ".xml", std::string(parts[i]));
    }
    xk::XflDocumentParser parser;
    parser.setLibraryFiles(files);
    const bool parsed = parser.parseString(parts[0]);
    if (!parsed && parser.errorMessage().rfind("Error parsing XML: ", 0) != 0) std::abort();
    const auto& document = parser.document();
    if (!(document.frameRate >= 0.5 && document.frameRate < 1000.5)) std::abort();
    (void)document.backgroundColor.toArgbInt();
    for (const auto& timeline : document.timelines) checkTimeline(timeline);
    for (const auto& [name, symbol] : document.symbols) checkTimeline(symbol.timeline);
    return 0;
}
