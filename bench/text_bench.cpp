// Shaping and breaking a 20k-character paragraph of Latin, Arabic and CJK at
// width 400 through the binding, next to HarfBuzz shaping plus ICU line
// breaking of the same text and fonts; glyph outlines cold and cached.
#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/ubrk.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_library.hpp"
#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/raw_text_bindings.hpp"
#include "kavo_native/text/font.hpp"
#include "kavo_native/text/shaped_text.hpp"
#include "kavo_native/text/text_bindings.hpp"
#include "side_by_side.hpp"

namespace kn = kavo::native;

namespace {

const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
};

struct Segment {
    std::u16string text;
    int font;
};

struct TextStack {
    TextStack() {
        library = kavo::bench::openNativeLibrary();
        bindings = std::make_unique<kn::TextBindings>(*library);
        kn::Font::useBindings(bindings.get());
        for (const char* file : kFontFiles) {
            fonts.push_back(kn::decodeFontFile(file));
            if (!fonts.back()) throw std::runtime_error(std::string("no font ") + file);
            hb_blob_t* blob = hb_blob_create_from_file(file);
            hb_face_t* face = hb_face_create(blob, 0);
            hb_font_t* font = hb_font_create(face);
            hb_font_set_scale(font, static_cast<int>(hb_face_get_upem(face)),
                              static_cast<int>(hb_face_get_upem(face)));
            upem.push_back(static_cast<float>(hb_face_get_upem(face)));
            hbFonts.push_back(font);
            hb_face_destroy(face);
            hb_blob_destroy(blob);
        }
        const std::vector<Segment> words = {
            {u"lorem ipsum dolor sit amet ", 0},
            {u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 ", 1},
            {u"\u6F22\u5B57\u4EEE\u540D\u4EA4\u3058\u308A\u6587 ", 2}};
        while (text.size() < 20000) {
            for (const Segment& w : words) {
                segments.push_back(w);
                text += w.text;
            }
        }
        for (const Segment& s : segments) {
            runs.push_back({fonts[static_cast<std::size_t>(s.font)].get(), kSize, -1, 0,
                            static_cast<int>(s.text.size()), 0, nullptr});
        }
    }
    ~TextStack() {
        for (hb_font_t* f : hbFonts) hb_font_destroy(f);
    }
    static TextStack& get() {
        static TextStack stack;
        return stack;
    }
    static constexpr double kSize = 16;
    std::unique_ptr<kn::NativeLibrary> library;
    std::unique_ptr<kn::TextBindings> bindings;
    std::vector<std::unique_ptr<kn::StrongFontFFI>> fonts;
    std::vector<hb_font_t*> hbFonts;
    std::vector<float> upem;
    std::vector<Segment> segments;
    std::u16string text;
    std::vector<kn::TextRun> runs;
};

// The floor: HarfBuzz per segment, ICU line breaks, greedy lines.
std::size_t rawShapeAndBreak(TextStack& s, float width) {
    std::vector<float> advance(s.text.size(), 0);
    std::size_t offset = 0;
    hb_buffer_t* buf = hb_buffer_create();
    for (const Segment& seg : s.segments) {
        hb_buffer_clear_contents(buf);
        hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(seg.text.data()),
                            static_cast<int>(seg.text.size()), 0,
                            static_cast<int>(seg.text.size()));
        hb_buffer_guess_segment_properties(buf);
        hb_shape(s.hbFonts[static_cast<std::size_t>(seg.font)], buf, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        const float scale =
            static_cast<float>(TextStack::kSize) / s.upem[static_cast<std::size_t>(seg.font)];
        for (unsigned i = 0; i < n; ++i)
            advance[offset + info[i].cluster] += pos[i].x_advance * scale;
        offset += seg.text.size();
    }
    hb_buffer_destroy(buf);
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* it =
        ubrk_open(UBRK_LINE, "", s.text.data(), static_cast<int32_t>(s.text.size()), &err);
    std::size_t lines = 1;
    float lineWidth = 0, wordWidth = 0;
    int32_t prev = ubrk_first(it);
    for (int32_t b = ubrk_next(it); b != UBRK_DONE; prev = b, b = ubrk_next(it)) {
        wordWidth = 0;
        for (int32_t i = prev; i < b; ++i) wordWidth += advance[static_cast<std::size_t>(i)];
        if (lineWidth + wordWidth > width && lineWidth > 0) {
            ++lines;
            lineWidth = 0;
        }
        lineWidth += wordWidth;
    }
    ubrk_close(it);
    return lines;
}

std::size_t bindingShapeAndBreak(TextStack& s, float width) {
    auto shape = kn::Font::shape(s.text, s.runs);
    auto lines = shape->breakLines(width, kn::TextAlign::left, kn::TextWrap::wrap,
                                   kn::TextWordBreak::normal);
    return (*lines)[0].size();
}

void BM_ShapeAndBreak20k(benchmark::State& state) {
    TextStack& s = TextStack::get();
    std::size_t ours = 0, peer = 0;
    kavo::bench::sideBySide(
        state, "hb_shape + ICU line breaking", static_cast<int64_t>(s.text.size() * 2),
        [&] { ours = bindingShapeAndBreak(s, 400); }, [&] { peer = rawShapeAndBreak(s, 400); });
    state.counters["lines_ours"] = static_cast<double>(ours);
    state.counters["lines_peer"] = static_cast<double>(peer);
}
BENCHMARK(BM_ShapeAndBreak20k)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Outlines1k(benchmark::State& state) {
    TextStack& s = TextStack::get();
    kn::StrongFontFFI& font = *s.fonts[0];
    const bool cached = state.range(0) != 0;
    auto all = [&] {
        for (uint16_t g = 1; g <= 1000; ++g) benchmark::DoNotOptimize(&font.getPath(g));
    };
    if (cached) all();
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            font.Font::dispose();
            state.ResumeTiming();
        }
        all();
    }
    state.SetLabel(cached ? "cached" : "cold");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Outlines1k)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
