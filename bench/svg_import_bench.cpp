// A generated drawing of 10k paths (cubics, arcs, gradients, nested groups)
// imported by our parser and converter, and that plus one headless frame of
// the result, each next to rsvg-convert rendering the same file to PNG. Ours
// is the thread's CPU time; rsvg-convert's is its process's CPU time (user +
// system), both per iteration.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/path.hpp"
#include "native_stack.hpp"
#include "side_by_side.hpp"
#include "svg_to_kavo/svg_parser/svg_parser.hpp"
#include "svg_to_kavo/svg_utils/svg_add_child.hpp"

namespace {

namespace km = kavo::model;
namespace sk = kavo::svg_to_kavo;
using kavo::bench::Stack;

constexpr int kGroups = 10;
constexpr int kSubgroups = 10;
constexpr int kPathsEach = 100;  // 10 x 10 x 100 = 10k paths

std::string generatedSvg() {
    std::ostringstream s;
    s << "<svg xmlns='http://www.w3.org/2000/svg' width='1024' height='1024' viewBox='0 0 1024 1024'><defs>"
         "<linearGradient id='l' x2='0' y2='1'><stop offset='0' stop-color='#3465a4'/>"
         "<stop offset='1' stop-color='#fce94f'/></linearGradient>"
         "<radialGradient id='r' gradientUnits='userSpaceOnUse' cx='40' cy='40' r='30'>"
         "<stop offset='0' stop-color='#fff'/><stop offset='1' stop-color='#75507b' stop-opacity='0.8'/>"
         "</radialGradient></defs>";
    int n = 0;
    for (int g = 0; g < kGroups; ++g) {
        s << "<g transform='translate(" << (g % 5) * 200 << ' ' << (g / 5) * 500 << ")' opacity='0.9'>";
        for (int sg = 0; sg < kSubgroups; ++sg) {
            s << "<g transform='translate(" << (sg % 2) * 100 << ' ' << (sg / 2) * 100 << ") rotate(" << sg * 3
              << ")'>";
            for (int p = 0; p < kPathsEach; ++p, ++n) {
                const int x = (p % 10) * 9, y = (p / 10) * 9;
                s << "<path d='M" << x << ' ' << y << " C" << x + 3 << ' ' << y - 2 << ' ' << x + 6 << ' ' << y + 2
                  << ' ' << x + 8 << ' ' << y << " A4 3 " << p % 90 << " 0 1 " << x + 4 << ' ' << y + 8
                  << " Q" << x << ' ' << y + 8 << ' ' << x << ' ' << y + 4 << "Z'";
                if (n % 10 == 0) s << " fill='url(#l)'";
                else if (n % 17 == 0) s << " fill='url(#r)'";
                else s << " fill='#" << std::hex << (0x202020 + (n * 2654435761u & 0xBFBFBF)) << std::dec << "'";
                if (n % 3 == 0) s << " stroke='#000' stroke-width='0.5' stroke-linejoin='round'";
                s << "/>";
            }
            s << "</g>";
        }
        s << "</g>";
    }
    s << "</svg>";
    return s.str();
}

struct SvgFile {
    std::string text = generatedSvg();
    std::filesystem::path path = std::filesystem::temp_directory_path() / "kavo_svg_import_bench.svg";
    std::filesystem::path png = std::filesystem::temp_directory_path() / "kavo_svg_import_bench.png";
    SvgFile() { std::ofstream(path) << text; }
    static SvgFile& get() {
        static SvgFile file;
        return file;
    }
};

// One document with the drawing imported under its artboard; `parseSeconds`
// gathers the parser's share.
struct Imported {
    km::KavoFile file;
    std::shared_ptr<km::Artboard> artboard;
    static inline double parseSeconds = 0;
    explicit Imported(const std::string& text) {
        artboard = file.addObject(std::make_shared<km::Artboard>());
        std::unique_ptr<sk::SvgRoot> root;
        parseSeconds += kavo::bench::secondsOf([&] { root = sk::parseSvg(text); });
        sk::ClipReferences clips;
        sk::MaskReferences masks;
        sk::ClipApplications applications;
        sk::NodeBounds bounds;
        file.batchSync([&] {
            artboard->setWidth(1024);
            artboard->setHeight(1024);
            for (auto it = root->children.rbegin(); it != root->children.rend(); ++it) {
                sk::addChild(*root, file, *artboard, **it, clips, masks, applications, bounds);
            }
        });
    }
    void render() {
        artboard->updateComponents();
        artboard->computeDrawOrder();
        auto& texture = *Stack::get().texture;
        texture.clear(0xFFFFFFFF);
        auto renderer = texture.makeRenderer();
        artboard->render(*renderer, 1);
        renderer.reset();
        texture.flush(1);
    }
};

double childSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double rsvgSeconds() {
    const SvgFile& svg = SvgFile::get();
    const std::string command = "rsvg-convert -o '" + svg.png.string() + "' '" + svg.path.string() + "'";
    const double start = childSeconds();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("rsvg-convert failed (librsvg2-bin)");
    return childSeconds() - start;
}

template <class Ours>
void nextToRsvg(benchmark::State& state, Ours&& ours) {
    double oursTotal = 0;
    double peerTotal = 0;
    for (auto _ : state) {
        const double seconds = ours();
        peerTotal += rsvgSeconds();
        oursTotal += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetLabel("peer: rsvg-convert to PNG");
    state.counters["ours_ms"] = benchmark::Counter(oursTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["peer_ms"] = benchmark::Counter(peerTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
    state.counters["parse_ms"] = benchmark::Counter(Imported::parseSeconds * 1e3, benchmark::Counter::kAvgIterations);
    Imported::parseSeconds = 0;
}

void BM_SvgParseAndAddChildVsRsvg(benchmark::State& state) {
    const std::string& text = SvgFile::get().text;
    nextToRsvg(state, [&] {
        std::unique_ptr<Imported> imported;
        const double seconds = kavo::bench::secondsOf([&] { imported = std::make_unique<Imported>(text); });
        imported.reset();  // teardown is not import work
        return seconds;
    });
}
BENCHMARK(BM_SvgParseAndAddChildVsRsvg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1);

void BM_SvgImportAndRenderVsRsvg(benchmark::State& state) {
    km::setPathRenderFactory(&Stack::get().texture->makeRenderer()->factory());
    const std::string& text = SvgFile::get().text;
    nextToRsvg(state, [&] {
        std::unique_ptr<Imported> imported;
        const double seconds = kavo::bench::secondsOf([&] {
            imported = std::make_unique<Imported>(text);
            imported->render();
        });
        imported.reset();
        return seconds;
    });
    km::setPathRenderFactory(nullptr);
}
BENCHMARK(BM_SvgImportAndRenderVsRsvg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1);

}  // namespace
