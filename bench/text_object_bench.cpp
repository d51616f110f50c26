// 100 texts of 300 characters reshaped every frame by an animated font size,
// through the text's own update, next to the native engine shaping and
// breaking the same strings at the same sizes directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_library.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/text_style_paint.hpp"
#include "kavo_core/text/default_font.hpp"
#include "kavo_core/text/styled_text.hpp"
#include "kavo_core/text/text.hpp"
#include "kavo_core/text/text_value_run.hpp"
#include "kavo_native/ffi/raw_text_bindings.hpp"
#include "kavo_native/text/font.hpp"
#include "kavo_native/text/shaped_text.hpp"
#include "kavo_native/text/text_bindings.hpp"
#include "side_by_side.hpp"

namespace km = kavo::model;
namespace kn = kavo::native;

namespace {

constexpr int kTexts = 100;
constexpr double kWidth = 240;

std::string paragraphOf(int seed) {
    static const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                  "adipiscing", "elit", "sed", "do", "eiusmod", "tempor"};
    std::string out;
    for (int i = seed; out.size() < 300; ++i) {
        out += words[i % 12];
        out += ' ';
    }
    return out.substr(0, 300);
}

struct TextScene {
    TextScene() {
        library = kavo::bench::openNativeLibrary();
        bindings = std::make_unique<kn::TextBindings>(*library);
        kn::Font::useBindings(bindings.get());
        if (!km::text_fonts::loadDefaultFont()) throw std::runtime_error("no default font");
        artboard = file.addObject(std::make_shared<km::Artboard>());
        file.setActiveArtboard(artboard.get());
        file.batchSync([&] {
            for (int i = 0; i < kTexts; ++i) {
                auto text = std::make_shared<km::Text>();
                text->setParentId(artboard->id());
                text->setSizingValue(1);
                text->setWidth(kWidth);
                file.addObject(text);
                auto style = std::make_shared<km::TextStylePaint>();
                style->setParentId(text->id());
                file.addObject(style);
                auto run = std::make_shared<km::TextValueRun>();
                run->setParentId(text->id());
                run->setStyleId(style->id());
                run->setText(paragraphOf(i));
                file.addObject(run);
                styles.push_back(style);
                strings.push_back(km::toUtf16(paragraphOf(i)));
            }
        });
        artboard->updateComponents();
    }
    static TextScene& get() {
        static TextScene scene;
        return scene;
    }
    double sizeAt(int frame) const { return 14 + (frame % 20) * 0.25; }

    std::unique_ptr<kn::NativeLibrary> library;
    std::unique_ptr<kn::TextBindings> bindings;
    km::KavoFile file;
    std::shared_ptr<km::Artboard> artboard;
    std::vector<std::shared_ptr<km::TextStylePaint>> styles;
    std::vector<std::u16string> strings;
};

void BM_ReshapeHundredTexts(benchmark::State& state) {
    TextScene& s = TextScene::get();
    int frame = 0;
    kavo::bench::sideBySide(
        state, "native shape + break of the same strings", int64_t{kTexts} * 300,
        [&] {
            ++frame;
            for (const auto& style : s.styles) style->setFontSize(s.sizeAt(frame));
            s.artboard->updateComponents();
        },
        [&] {
            kn::TextRun run;
            run.font = km::text_fonts::defaultFont();
            run.fontSize = s.sizeAt(frame);
            for (const auto& string : s.strings) {
                run.unicharCount = static_cast<int>(string.size());
                std::vector<kn::TextRun> runs{run};
                auto shape = kn::Font::shape(string, runs);
                auto lines = shape->breakLines(kWidth, kn::TextAlign::left, kn::TextWrap::wrap,
                                               kn::TextWordBreak::breakWord);
                benchmark::DoNotOptimize(lines->size());
                lines->dispose();
                shape->dispose();
            }
        });
}
BENCHMARK(BM_ReshapeHundredTexts)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
