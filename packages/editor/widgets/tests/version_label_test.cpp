// The tab bar's version label: its text and colour per environment.
#include <gtest/gtest.h>

#include "editor/kavo/kavo.hpp"
#include "editor/widgets/version_label.hpp"

namespace kavo::editor {
namespace {

struct LabelCase {
    KavoEnvironment environment;
    bool nativeRenderer;
    const char* text;
    const char* colour;
};

class VersionLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(VersionLabel, NamesTheEnvironmentAndVersion) {
    const auto& c = GetParam();
    EXPECT_EQ(versionLabelText(c.environment, c.nativeRenderer), c.text);
    EXPECT_EQ(versionLabelColour(c.environment, false), c.colour);
    EXPECT_EQ(versionLabelColour(c.environment, true), "textPrimary");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionLabel,
    ::testing::Values(LabelCase{KavoEnvironment::development, true, "DEV 0.9.225", "textTertiary"},
                      LabelCase{KavoEnvironment::uat, true, "UAT 0.9.225", "warning"},
                      LabelCase{KavoEnvironment::preprod, true, "EARLY ACCESS 0.9.225", "focus"},
                      LabelCase{KavoEnvironment::prod, false, "BETA 0.9.225 SKIA", "textTertiary"}));

}  // namespace
}  // namespace kavo::editor
