// The runtime file, artboard and animation bindings against the recording
// fake library: what crosses the boundary, how often, and what absent
// optional functions leave.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "fake_symbol_source.hpp"
#include "kavo_native/ffi/debug_print.hpp"
#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/runtime/advance_requests.hpp"
#include "kavo_native/runtime/ffi_kavo_artboard.hpp"
#include "kavo_native/runtime/ffi_kavo_file.hpp"
#include "kavo_native/runtime/interpolator_callbacks.hpp"
#include "kavo_native/runtime/runtime_bindings.hpp"

namespace kavo::native {
namespace {

using testing::address;
using testing::Call;
using testing::FakeSymbolSource;

class RecordingFactory : public FFIFactory {
public:
    using FFIFactory::FFIFactory;
    void completedDecodingFile(bool success) override { completions.push_back(success); }
    std::vector<bool> completions;
};

// Library-owned texts the fake hands out.
const char* const kArtboardText = "Hero";

class RuntimeBindingsTest : public ::testing::Test {
protected:
    std::unique_ptr<FFIKavoFile> decode(std::span<const uint8_t> bytes,
                                        AssetLoader loader = nullptr) {
        return FFIKavoFile::decode(api, runtime, bytes, factory, std::move(loader));
    }

    FakeSymbolSource fake;
    RenderBindings render{fake};
    RuntimeBindings api{fake};
    NativeRuntime runtime{render, true};
    std::shared_ptr<RecordingFactory> factory =
        std::make_shared<RecordingFactory>(render, address(0xF0));
    const std::vector<uint8_t> bytes{'K', 'A', 'V', 'O', 7};
};

TEST_F(RuntimeBindingsTest, DecodeHandsOverACopyAndTellsTheFactory) {
    std::vector<uint8_t> seen;
    fake.log().answers["loadKavoFile"] = [&](const Call& c) -> int64_t {
        const auto* p = static_cast<const uint8_t*>(c.pointer(0));
        seen.assign(p, p + static_cast<std::size_t>(c.number(1)));
        return 0x500;
    };
    auto file = decode(bytes);
    ASSERT_NE(file, nullptr);
    const auto load = fake.log().named("loadKavoFile").at(0);
    EXPECT_EQ(seen, bytes);
    EXPECT_NE(load.pointer(0), static_cast<const void*>(bytes.data()));
    EXPECT_EQ(load.pointer(2), address(0xF0));
    EXPECT_EQ(load.pointer(3), nullptr) << "no loader, no callback";
    EXPECT_EQ(file->factory(), factory);
    EXPECT_EQ(factory->completions, std::vector<bool>{true});
    // Every file registers the one interpolator entry point.
    const auto init = fake.log().named("initInterpolatorCallbacks");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].pointer(0), reinterpret_cast<const void*>(&InterpolatorCallbacks::nativeCallback));

    fake.log().answers["loadKavoFile"] = [](const Call&) -> int64_t { return 0; };
    EXPECT_EQ(decode(bytes), nullptr);
    EXPECT_EQ(factory->completions, (std::vector<bool>{true, false}));
}

TEST_F(RuntimeBindingsTest, AFactoryWithoutNativeHandleDecodesNothing) {
    std::vector<std::string> printed;
    setDebugPrintSink([&](std::string_view text) { printed.emplace_back(text); });
    factory->setHandle(nullptr);
    EXPECT_EQ(decode(bytes), nullptr);
    setDebugPrintSink(nullptr);
    EXPECT_EQ(fake.log().count("loadKavoFile"), 0u);
    EXPECT_TRUE(factory->completions.empty());
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0],
              "Cannot decode a Kavo file: this factory has no native factory, the Kavo renderer "
              "is unavailable on this device.");
}

TEST_F(RuntimeBindingsTest, AssetLoaderSeesEachAssetOfItsKindDuringTheCall) {
    const std::map<uintptr_t, uint16_t> kinds{
        {0x61, 105}, {0x62, 141}, {0x63, 406}, {0x64, 0}, {0x65, 999}};
    fake.log().answers["kavoFileAssetCoreType"] = [&](const Call& c) -> int64_t {
        return kinds.at(reinterpret_cast<uintptr_t>(c.pointer(0)));
    };
    const uint8_t content[3] = {1, 2, 3};
    std::vector<bool> answers;
    fake.log().answers["loadKavoFile"] = [&](const Call& c) -> int64_t {
        auto callback = reinterpret_cast<RuntimeBindings::AssetLoader>(const_cast<void*>(c.pointer(3)));
        for (const auto& [asset, kind] : kinds) {
            const bool withBytes = asset != 0x64;
            answers.push_back(callback(address(asset), withBytes ? content : nullptr, 3));
        }
        return 0x500;
    };
    struct Seen {
        std::string kind;
        bool hasBytes;
        std::size_t size;
    };
    std::vector<Seen> seen;
    auto file = decode(bytes, [&](std::unique_ptr<FFIFileAsset> asset,
                                  const std::span<const uint8_t>* view) {
        const auto& a = *asset;
        std::string kind = dynamic_cast<const FFIImageAsset*>(&a)   ? "image"
                           : dynamic_cast<const FFIFontAsset*>(&a)  ? "font"
                           : dynamic_cast<const FFIAudioAsset*>(&a) ? "audio"
                                                                    : "unknown";
        seen.push_back({kind, view != nullptr, view != nullptr ? view->size() : 0});
        if (kind == "font") throw std::runtime_error("loader failed");
        return kind == "image";
    });
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(seen.size(), 5u);
    const std::vector<std::string> expected{"image", "font", "audio", "unknown", "unknown"};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].kind, expected[i]);
        EXPECT_EQ(seen[i].hasBytes, i != 3) << "a null pointer reaches the loader as null";
        if (seen[i].hasBytes) {
            EXPECT_EQ(seen[i].size, 3u);
        }
    }
    // The failing loader answers false; every wrapper released its handle.
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(fake.log().count("deleteFileAsset"), 5u);
}

TEST_F(RuntimeBindingsTest, ArtboardLookupsAndFrameOrigin) {
    auto file = decode(bytes);
    ASSERT_NE(file, nullptr);
    auto named = file->artboard("Hero");
    auto at = file->artboardAt(2);
    auto byDefault = file->defaultArtboard();
    ASSERT_NE(named, nullptr);
    ASSERT_NE(at, nullptr);
    ASSERT_NE(byDefault, nullptr);
    const auto n = fake.log().named("kavoFileArtboardNamed").at(0);
    EXPECT_EQ(n.args[1].text, "Hero");
    EXPECT_EQ(n.number(2), 1);
    const auto i = fake.log().named("kavoFileArtboardByIndex").at(0);
    EXPECT_EQ(i.number(1), 2);
    EXPECT_EQ(i.number(2), 0) << "by index always without the frame origin";
    EXPECT_EQ(fake.log().named("kavoFileArtboardDefault").at(0).number(1), 1);
    EXPECT_EQ(named->factory(), factory);

    fake.log().answers["kavoFileArtboardNamed"] = [](const Call&) -> int64_t { return 0; };
    EXPECT_EQ(file->artboard("Nope"), nullptr);
}

TEST_F(RuntimeBindingsTest, ReplaceArtboardNeedsBytesAndTheLibrary) {
    auto file = decode(bytes);
    EXPECT_FALSE(file->replaceArtboard(1, {}));
    EXPECT_EQ(fake.log().count("kavoFileReplaceArtboard"), 0u);

    std::vector<uint8_t> seen;
    fake.log().answers["kavoFileReplaceArtboard"] = [&](const Call& c) -> int64_t {
        const auto* p = static_cast<const uint8_t*>(c.pointer(2));
        seen.assign(p, p + static_cast<std::size_t>(c.number(3)));
        return 7;
    };
    EXPECT_TRUE(file->replaceArtboard(1, bytes));
    EXPECT_EQ(seen, bytes);

    FakeSymbolSource without;
    without.remove("kavoFileReplaceArtboard");
    RuntimeBindings lacking(without);
    FFIKavoFile other(lacking, address(0x501), factory);
    EXPECT_FALSE(other.replaceArtboard(1, bytes));
    EXPECT_EQ(without.log().count("kavoFileReplaceArtboard"), 0u);
}

TEST_F(RuntimeBindingsTest, OwnersReleaseTheirNativeObjectOnce) {
    {
        FFIKavoFile file(api, address(0x501), factory);
        EXPECT_EQ(file.toString(), "FFIKavoFile(0x501)");
        file.dispose();
        file.dispose();
    }
    {
        FFIKavoArtboard artboard(api, address(0x601), factory);
        artboard.dispose();
        artboard.dispose();
    }
    {
        FFIAnimation animation(api, address(0x701));
        animation.dispose();
    }
    // Destructors without dispose release too.
    { FFIKavoArtboard artboard(api, address(0x602), factory); }
    EXPECT_EQ(fake.log().count("deleteKavoFile"), 1u);
    EXPECT_EQ(fake.log().count("deleteArtboardInstance"), 2u);
    EXPECT_EQ(fake.log().count("animationInstanceDelete"), 1u);
}

TEST_F(RuntimeBindingsTest, ArtboardCallsAndQueries) {
    FFIKavoArtboard artboard(api, address(0x601), factory);
    artboard.advance(0.5);
    artboard.advance(0.25, 1);
    const auto advances = fake.log().named("kavoArtboardAdvance");
    EXPECT_EQ(advances.at(0).number(2), 9) << "the mount flags by default";
    EXPECT_EQ(advances.at(1).number(2), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(advances.at(1).number(1)), 0.25f);

    fake.log().answers["artboardBounds"] = [](const Call& c) -> int64_t {
        auto* out = static_cast<float*>(const_cast<void*>(c.pointer(1)));
        out[0] = 10;
        out[1] = 20;
        out[2] = 110;
        out[3] = 70;
        return 0;
    };
    EXPECT_EQ(artboard.widthBounds(), 100);
    EXPECT_EQ(artboard.heightBounds(), 50);
    EXPECT_EQ(fake.log().count("artboardBounds"), 2u) << "a fresh query each time";

    fake.log().answers["artboardName"] = [](const Call&) -> int64_t {
        return reinterpret_cast<intptr_t>(kArtboardText);
    };
    EXPECT_EQ(artboard.name(), "Hero");
    ASSERT_EQ(fake.log().count("freeString"), 1u) << "the caller owns the name";
    EXPECT_EQ(fake.log().named("freeString")[0].pointer(0), kArtboardText);

    fake.log().answers["kavoArtboardGetOriginalWidth"] = [](const Call&) -> int64_t { return 640; };
    fake.log().answers["kavoArtboardGetOriginalHeight"] = [](const Call&) -> int64_t { return 480; };
    artboard.resetArtboardSize();
    EXPECT_EQ(fake.log().named("kavoArtboardSetWidth").at(0).number(1), 640);
    EXPECT_EQ(fake.log().named("kavoArtboardSetHeight").at(0).number(1), 480);

    FFIKavoRenderer renderer(factory, address(0xA0));
    artboard.draw(renderer);
    artboard.drawInternal(renderer);
    EXPECT_EQ(fake.log().named("artboardDraw").at(0).pointer(1), address(0xA0));
    EXPECT_EQ(fake.log().named("artboardDrawInternal").at(0).pointer(1), address(0xA0));
}

TEST_F(RuntimeBindingsTest, OptionalArtboardQueriesAnswerNothingWhenAbsent) {
    FakeSymbolSource without;
    without.remove("artboardSelfTransform");
    RuntimeBindings lacking(without);
    FFIKavoArtboard artboard(lacking, address(0x601), factory);
    EXPECT_FALSE(artboard.selfTransform().has_value());
    FFIKavoArtboard present(api, address(0x602), factory);
    EXPECT_TRUE(present.selfTransform().has_value());
}

TEST_F(RuntimeBindingsTest, AnimationLookupsAndCalls) {
    FFIKavoArtboard artboard(api, address(0x601), factory);
    fake.log().answers["artboardAnimationCount"] = [](const Call&) -> int64_t { return 2; };
    EXPECT_EQ(artboard.animationAt(2), nullptr);
    EXPECT_EQ(fake.log().count("artboardAnimationAt"), 0u) << "checked against the count first";
    auto animation = artboard.animationAt(1);
    ASSERT_NE(animation, nullptr);

    animation->apply();
    EXPECT_EQ(fake.log().named("animationInstanceApply").at(0).number(1), 1);
    animation->setTime(0.1);
    EXPECT_EQ(static_cast<float>(fake.log().named("animationInstanceSetTime").at(0).number(1)),
              0.1f);
    animation->advanceAndApply(1.0 / 60);
    EXPECT_EQ(fake.log().count("animationInstanceAdvanceAndApply"), 1u);

    fake.log().answers["animationInstanceName"] = [](const Call&) -> int64_t { return 0; };
    EXPECT_EQ(animation->name(), "");
    EXPECT_EQ(fake.log().count("freeString"), 0u) << "a null name is not released";

    fake.log().answers["artboardAnimationNamed"] = [](const Call&) -> int64_t { return 0; };
    EXPECT_EQ(artboard.animationNamed("idle"), nullptr);
    EXPECT_EQ(fake.log().named("artboardAnimationNamed").at(0).args[1].text, "idle");
}

TEST(InterpolatorCallbacksTest, IdsSkipZeroAndTakenOnes) {
    auto& counter = InterpolatorCallbacks::idCounter();
    auto& registered = InterpolatorCallbacks::transforms();
    const auto savedCounter = counter;
    auto saved = registered;
    registered.clear();

    const uint32_t a = InterpolatorCallbacks::registerTransform([](double t) { return t * t; });
    const uint32_t b = InterpolatorCallbacks::registerTransform([](double t) { return t; });
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);

    registered.clear();
    counter = 4294967295u;
    EXPECT_EQ(InterpolatorCallbacks::registerTransform([](double t) { return t; }), 1u);
    counter = 4294967295u;
    // 1 is taken now: the next free id after wrapping.
    EXPECT_EQ(InterpolatorCallbacks::registerTransform([](double t) { return t; }), 2u);

    EXPECT_EQ(InterpolatorCallbacks::transform(7, 0.25), 0.25);
    EXPECT_FALSE(static_cast<bool>(InterpolatorCallbacks::unregister(7)));
    EXPECT_EQ(registered.size(), 2u);

    const uint32_t failing = InterpolatorCallbacks::registerTransform(
        [](double) -> double { throw std::runtime_error("script failed"); });
    EXPECT_EQ(InterpolatorCallbacks::nativeCallback(failing, 0.5f), 0.0f);
    const uint32_t squared = InterpolatorCallbacks::registerTransform([](double t) { return t * t; });
    EXPECT_FLOAT_EQ(InterpolatorCallbacks::nativeCallback(squared, 0.5f), 0.25f);
    EXPECT_TRUE(static_cast<bool>(InterpolatorCallbacks::unregister(squared)));
    EXPECT_FLOAT_EQ(InterpolatorCallbacks::nativeCallback(squared, 0.5f), 0.5f);

    registered = std::move(saved);
    counter = savedCounter;
}

struct AdvanceHost : AdvanceRequestMixin {};

TEST(AdvanceRequestTest, ListenersAreASetWalkedLive) {
    AdvanceHost host;
    host.requestAdvance();  // nothing listens: nothing happens
    int calls = 0;
    auto listener = std::make_shared<const std::function<void()>>([&] { ++calls; });
    host.addAdvanceRequestListener(listener);
    host.addAdvanceRequestListener(listener);
    host.requestAdvance();
    EXPECT_EQ(calls, 1);
    host.removeAdvanceRequestListener(listener);
    EXPECT_EQ(host.advanceRequestListenerCount(), 0u);

    std::vector<int> order;
    auto first = std::make_shared<const std::function<void()>>([&] { order.push_back(1); });
    auto second = std::make_shared<const std::function<void()>>([&] { order.push_back(2); });
    host.addAdvanceRequestListener(first);
    host.addAdvanceRequestListener(second);
    host.requestAdvance();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // A listener that changes the set while it is walked: a checked error.
    AdvanceRequestMixin::Listener self;
    self = std::make_shared<const std::function<void()>>(
        [&] { host.removeAdvanceRequestListener(self); });
    host.addAdvanceRequestListener(self);
    EXPECT_ANY_THROW(host.requestAdvance());
    EXPECT_EQ(host.advanceRequestListenerCount(), 2u);
    host.removeAllAdvanceRequestListeners();
    EXPECT_EQ(host.advanceRequestListenerCount(), 0u);
    self.reset();
}

TEST(KavoErrorTest, TextForm) {
    EXPECT_EQ(KavoError("x").toString(), "KavoError: x");
    EXPECT_EQ(KavoError("x").message(), "x");
}

}  // namespace
}  // namespace kavo::native
