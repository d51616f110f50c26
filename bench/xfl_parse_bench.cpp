// Parsing a large Animate document: "DOMDocument.xml" and 2k library symbol
// files holding 50k shapes and 200k keyframe spans, every edge of every shape
// decoded and traced into fill contours and vertices, next to pugixml only
// parsing the same texts. Reports "ours_ms", "peer_ms" and their "ratio", and
// "trace_ms", the edge part of ours.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "side_by_side.hpp"
#include "xfl_to_kavo/xfl/xfl_document_parser.hpp"
#include "xfl_to_kavo/xfl/xfl_edges.hpp"

namespace {

namespace xk = kavo::xfl_to_kavo;

constexpr int kSymbols = 2000;
constexpr int kLayersPerSymbol = 4;
constexpr int kFramesPerLayer = 25;  // 2000 × 4 × 25 = 200k spans
// One shape on every keyframe of the first layer: 2000 × 25 = 50k shapes.

struct BigXfl {
    std::string document;
    std::vector<std::pair<std::string, std::string>> files;
    std::int64_t bytes = 0;
};

std::string symbolName(int s) { return "Parts/Symbol " + std::to_string(s); }

// A square in four edges with a solid fill inside, a gradient outside and a
// stroke: lines, a quadratic and a cubic, decimal and hexadecimal twips.
std::string shapeXml(int s, int f) {
    const int x = (s * 37 + f * 11) % 4000;
    const int y = (s * 13 + f * 29) % 4000;
    const int size = 200 + f * 20;
    auto p = [](int a, int b) { return std::to_string(a) + " " + std::to_string(b); };
    char hex[32];
    std::snprintf(hex, sizeof hex, "#%X.80 #%X", x, y + size);
    std::string xml = "<DOMShape><matrix><Matrix a='1.5' d='1.5' tx='" + std::to_string(f) + "'/></matrix>";
    xml += "<fills><FillStyle index='1'><SolidColor color='#FF8000' alpha='0.75'/></FillStyle>"
           "<FillStyle index='2'><LinearGradient><GradientEntry color='#000000' ratio='0'/>"
           "<GradientEntry color='#FFFFFF' ratio='1'/></LinearGradient></FillStyle></fills>";
    xml += "<strokes><StrokeStyle index='1'><SolidStroke weight='2' caps='none'><fill>"
           "<SolidColor color='#202020'/></fill></SolidStroke></StrokeStyle></strokes><edges>";
    auto edge = [&](const std::string& data, const char* attr) {
        xml += std::string("<Edge fillStyle0='1' fillStyle1='2' strokeStyle='1' ") + attr + "='" + data + "'/>";
    };
    edge("!" + p(x, y) + "|" + p(x + size, y), "edges");
    edge("!" + p(x + size, y) + "[" + p(x + size + 40, y + size / 2) + " " + p(x + size, y + size), "edges");
    edge("!" + p(x + size, y + size) + "(;" + std::to_string(x + size) + "," + std::to_string(y + size + 30) + " " +
             std::to_string(x) + "," + std::to_string(y + size + 30) + " " + std::to_string(x) + "," +
             std::to_string(y + size) + ");",
         "cubics");
    edge(std::string("!") + hex + "|" + p(x, y), "edges");
    return xml + "</edges></DOMShape>";
}

BigXfl makeBigXfl() {
    BigXfl big;
    std::string includes;
    std::string placements;
    for (int s = 0; s < kSymbols; ++s) {
        std::string file = "<DOMSymbolItem name='" + symbolName(s) + "' symbolType='movie clip'><timeline>"
                           "<DOMTimeline name='" + symbolName(s) + "'><layers>";
        for (int l = 0; l < kLayersPerSymbol; ++l) {
            file += "<DOMLayer name='Layer " + std::to_string(l) + "'><frames>";
            for (int f = 0; f < kFramesPerLayer; ++f) {
                file += "<DOMFrame index='" + std::to_string(f * 2) + "' duration='2' tweenType='" +
                        (f % 2 ? "motion" : "") + "'><elements>";
                if (l == 0) file += shapeXml(s, f);
                if (l == 1 && f == 0) {
                    file += "<DOMSymbolInstance libraryItemName='" + symbolName((s + 1) % kSymbols) +
                            "'><matrix><Matrix tx='10' ty='20'/></matrix></DOMSymbolInstance>";
                }
                file += "</elements></DOMFrame>";
            }
            file += "</frames></DOMLayer>";
        }
        file += "</layers></DOMTimeline></timeline></DOMSymbolItem>";
        big.bytes += static_cast<std::int64_t>(file.size());
        big.files.emplace_back("LIBRARY/" + symbolName(s) + ".xml", std::move(file));
        includes += "<Include href='" + symbolName(s) + ".xml'/>";
        placements += "<DOMSymbolInstance libraryItemName='" + symbolName(s) + "'/>";
    }
    big.document = "<DOMDocument width='1280' height='720' frameRate='30'><symbols>" + includes +
                   "</symbols><timelines><DOMTimeline name='Scene 1'><layers><DOMLayer name='Stage'><frames>"
                   "<DOMFrame index='0' duration='50'><elements>" + placements +
                   "</elements></DOMFrame></frames></DOMLayer></layers></DOMTimeline></timelines></DOMDocument>";
    big.bytes += static_cast<std::int64_t>(big.document.size());
    return big;
}

std::vector<xk::EdgeSegment> segmentsFor(const xk::XflDOMShape& shape, int fillIndex) {
    std::vector<xk::EdgeSegment> segments;
    for (const auto& edge : shape.edges) {
        if (edge.fillStyle0 == fillIndex) {
            for (auto& s : xk::parseEdgeToSegments(edge.pathData)) segments.push_back(std::move(s));
        }
        if (edge.fillStyle1 == fillIndex) {
            for (auto& s : xk::parseEdgeToSegments(edge.pathData)) {
                s.reverse();
                segments.push_back(std::move(s));
            }
        }
    }
    return segments;
}

// Vertices of every fill contour and every stroked segment of a shape.
std::size_t traceShape(const xk::XflDOMShape& shape) {
    std::size_t vertices = 0;
    for (const auto& fill : shape.fills) {
        auto segments = segmentsFor(shape, fill.index);
        for (const auto& contour : xk::traceContoursForFill(segments)) {
            vertices += xk::pathCommandsToKavoVertices(contour).first.size();
        }
    }
    for (const auto& stroke : shape.strokes) {
        for (const auto& edge : shape.edges) {
            if (edge.strokeStyle != stroke.index) continue;
            for (const auto& s : xk::parseEdgeToSegments(edge.pathData)) {
                vertices += xk::pathCommandsToKavoVertices(s.commands).first.size();
            }
        }
    }
    return vertices;
}

std::size_t traceElements(const std::vector<xk::XflElement>& elements) {
    std::size_t vertices = 0;
    for (const auto& element : elements) {
        if (element.shape) vertices += traceShape(*element.shape);
        if (element.group) vertices += traceElements(element.group->members);
    }
    return vertices;
}

std::size_t traceTimeline(const xk::XflDOMTimeline& timeline) {
    std::size_t vertices = 0;
    for (const auto& layer : timeline.layers) {
        for (const auto& frame : layer.frames) vertices += traceElements(frame.elements);
    }
    return vertices;
}

void BM_ParseAndTraceXfl(benchmark::State& state) {
    static const BigXfl big = makeBigXfl();
    double traceSeconds = 0;
    std::size_t symbols = 0;
    std::size_t vertices = 0;
    auto ours = [&] {
        xk::XflDocumentParser parser;
        parser.setLibraryFiles(big.files);
        if (!parser.parseString(big.document)) state.SkipWithError(parser.errorMessage().c_str());
        const auto& document = parser.document();
        symbols = document.symbols.size();
        traceSeconds += kavo::bench::secondsOf([&] {
            vertices = 0;
            for (const auto& timeline : document.timelines) vertices += traceTimeline(timeline);
            for (const auto& [name, symbol] : document.symbols) vertices += traceTimeline(symbol.timeline);
        });
    };
    auto peer = [&] {
        std::size_t roots = 0;
        pugi::xml_document doc;
        roots += static_cast<bool>(doc.load_buffer(big.document.data(), big.document.size()));
        for (const auto& [path, text] : big.files) {
            pugi::xml_document file;
            roots += static_cast<bool>(file.load_buffer(text.data(), text.size()));
        }
        benchmark::DoNotOptimize(roots);
    };
    kavo::bench::sideBySide(state, "pugixml parse only", big.bytes, ours, peer);
    state.counters["trace_ms"] = benchmark::Counter(traceSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["symbols"] = static_cast<double>(symbols);
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["MB"] = static_cast<double>(big.bytes) / 1e6;
}
BENCHMARK(BM_ParseAndTraceXfl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
