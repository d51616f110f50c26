#include "utilities/formatting/render_format.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavo::utilities;

TEST(RenderFormatTest, ParametersRoundTrip) {
    struct Case {
        RenderFormat format;
        const char* parameter;
        bool video;
        bool sequence;
    };
    for (const auto& c :
         std::vector<Case>{{RenderFormat::h264, "h264", true, false},
                           {RenderFormat::pngSequence, "png_sequence", false, true},
                           {RenderFormat::gif, "gif", false, false},
                           {RenderFormat::webm, "webm", true, false},
                           {RenderFormat::svgSequence, "svg_sequence", false, true}}) {
        EXPECT_EQ(parameter(c.format), c.parameter);
        EXPECT_EQ(fromParameter(c.parameter), c.format);
        EXPECT_EQ(toParameter(c.format), c.parameter);
        EXPECT_EQ(isVideo(c.format), c.video) << c.parameter;
        EXPECT_EQ(isSequence(c.format), c.sequence) << c.parameter;
    }
    EXPECT_EQ(fromParameter("pngSequence"), std::nullopt);
    EXPECT_EQ(fromParameter("H264"), std::nullopt);
    EXPECT_EQ(toParameter(std::nullopt), std::nullopt);
}

TEST(RenderFormatTest, DisplayValuesByMode) {
    struct Case {
        RenderFormat format;
        const char* design;
        const char* timed;
    };
    for (const auto& c : std::vector<Case>{{RenderFormat::h264, "\u2014", "H.264"},
                                           {RenderFormat::pngSequence, "PNG", "PNG Seq"},
                                           {RenderFormat::gif, "\u2014", "GIF"},
                                           {RenderFormat::webm, "\u2014", "WebM"},
                                           {RenderFormat::svgSequence, "SVG", "SVG Seq"}}) {
        EXPECT_EQ(displayValue(c.format, RenderMode::design), c.design);
        EXPECT_EQ(displayValue(c.format, RenderMode::animation), c.timed);
        EXPECT_EQ(displayValue(c.format, RenderMode::state_machine), c.timed);
    }
}

}  // namespace
