#include "kavo_native/render/ffi_path_effects.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_symbol_source.hpp"
#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_native/render/ffi_render_path.hpp"

namespace kavo::native {
namespace {

using testing::FakeSymbolSource;

class FFIPathEffectsTest : public ::testing::Test {
protected:
    FakeSymbolSource fake;
    RenderBindings api{fake};
    std::shared_ptr<FFIFactory> factory =
        std::make_shared<FFIFactory>(api, reinterpret_cast<void*>(0xF0));
    FFIRenderPath path{factory, false};
};

TEST_F(FFIPathEffectsTest, DashRebuildAndEffectPath) {
    path.moveTo(0, 0);
    path.lineTo(10, 0);
    {
        FFIDashPath dash(api);
        dash.setOffset(2.5);
        dash.setOffsetIsPercentage(true);
        dash.clearDashArray();
        dash.addDash(4, false);
        dash.addDash(0.5, true);
        auto dashed = dash.effectPath(path);
        auto call = fake.log().named("dashPathEffectPath").at(0);
        EXPECT_EQ(call.pointer(0), factory->handle());
        EXPECT_EQ(call.pointer(2), path.nativePath());
        ASSERT_NE(path.nativePath(), nullptr);  // flushed first
        EXPECT_NE(dashed->nativePath(), nullptr);
        EXPECT_EQ(dashed->factory(), factory);
        auto adds = fake.log().named("dashPathAddDash");
        ASSERT_EQ(adds.size(), 2u);
        EXPECT_EQ(adds[1].number(1), 0.5);
        EXPECT_EQ(adds[1].number(2), 1);
        dash.dispose();
        dash.dispose();
    }
    EXPECT_EQ(fake.log().count("deleteDashPathEffect"), 1u);
    // The dashed path is its own and was deleted with its wrapper.
    EXPECT_EQ(fake.log().count("deleteRenderPath"), 1u);
}

TEST_F(FFIPathEffectsTest, TrimSendsModeAndPaintKind) {
    {
        FFITrimPath trim(api);
        trim.setStart(0.25);
        trim.setEnd(0.75);
        trim.setOffset(0.1);
        trim.setMode(TrimPathMode::synchronized);
        trim.invalidate();
        path.moveTo(0, 0);
        trim.effectPath(path, ShapePaintType::stroke);
        EXPECT_EQ(fake.log().named("trimPathEffectSetMode").at(0).number(1), 2);
        EXPECT_EQ(fake.log().named("trimPathEffectPath").at(0).number(3), 1);
    }
    EXPECT_EQ(fake.log().count("deleteTrimPathEffect"), 1u);
}

TEST_F(FFIPathEffectsTest, MeasureReadsFiveFloats) {
    fake.log().answers["pathMeasureAtPercentage"] = [](const testing::Call& c) {
        float v[5] = {1, 2, 3, 4, 5};
        std::memcpy(const_cast<void*>(c.pointer(2)), v, sizeof v);
        return 0;
    };
    fake.log().answers["pathMeasureLength"] = [](const testing::Call&) { return 12; };
    auto m = PathMeasure::make(path);
    EXPECT_FLOAT_EQ(static_cast<float>(fake.log().named("makePathMeasure").at(0).number(2)), 0.5f);
    EXPECT_EQ(m->length(), 12);
    auto [position, tangent, distance] = m->atPercentage(0.5);
    EXPECT_EQ(position, Vec2D(1, 2));
    EXPECT_EQ(tangent, Vec2D(3, 4));
    EXPECT_EQ(distance, 5);
    EXPECT_EQ(fake.log().named("pathMeasureAtPercentage").at(0).pointer(2), floatQueryBuffer());
    m->dispose();
    m->dispose();
    EXPECT_EQ(fake.log().count("deletePathMeasure"), 1u);
}

}  // namespace
}  // namespace kavo::native
