#include "kavo_native/render/render_texture.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "fake_symbol_source.hpp"
#include "kavo_native/ffi/debug_print.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/render/kavo_native.hpp"
#include "utilities/async/timer_source.hpp"

namespace kavo::native {
namespace {

using testing::FakeSymbolSource;

using testing::address;

// Timers fire only when the test advances the clock.
class FakeTimers : public utilities::TimerSource {
public:
    utilities::TimerHandle start(std::chrono::milliseconds d, std::function<void()> f) override {
        timers.push_back({now + d, std::move(f)});
        return timers.size();
    }
    void cancel(utilities::TimerHandle) override {}
    void advance(std::chrono::milliseconds d) {
        now += d;
        for (std::size_t i = 0; i < timers.size(); ++i) {
            if (timers[i].fn && timers[i].due <= now) {
                auto fn = std::move(timers[i].fn);
                timers[i].fn = nullptr;
                fn();
            }
        }
    }
    struct Timer {
        std::chrono::milliseconds due;
        std::function<void()> fn;
    };
    std::chrono::milliseconds now{0};
    std::vector<Timer> timers;
};

// The host side of the channel, answered when the test says so.
class FakeChannel : public KavoNativeChannel {
public:
    struct Create {
        int64_t width, height;
        bool hardwareBuffers;
        std::function<void(CreatedTexture)> done;
        Failure failed;
    };
    void getRenderContext(std::function<void(std::string)> done, Failure failed) override {
        if (contextError) {
            failed(contextError);
        } else {
            done(contextText);
        }
    }
    void createTexture(int64_t w, int64_t h, bool hw, std::function<void(CreatedTexture)> done,
                       Failure failed) override {
        creates.push_back({w, h, hw, std::move(done), std::move(failed)});
    }
    void removeTexture(int64_t id) override { removed.push_back(id); }

    void answer(std::optional<int64_t> id, std::optional<std::string> renderer) {
        auto c = std::move(creates.front());
        creates.pop_front();
        c.done({id, renderer});
    }

    std::string contextText = "0x1f2e";
    std::exception_ptr contextError;
    std::deque<Create> creates;
    std::vector<int64_t> removed;
};

class RenderTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDebugPrintSink([this](std::string_view line) { printed.emplace_back(line); });
    }
    void TearDown() override { setDebugPrintSink(nullptr); }

    FakeSymbolSource fake;
    RenderBindings api{fake};
    NativeRuntime runtime{api, false};
    FakeTimers timers;
    FakeChannel channel;
    std::vector<std::string> printed;
};

TEST_F(RenderTextureTest, RenderContextTexts) {
    struct Case {
        std::string text;
        uintptr_t handle;  // 0: unavailable
    };
    const Case cases[] = {{"  0x1f2e  ", 0x1f2e}, {"abc", 0xabc}, {"0x", 0}, {"zz", 0}};
    for (const auto& c : cases) {
        NativeRuntime rt(api, false);
        channel.contextText = c.text;
        KavoNativeFFI ffi(rt, channel, timers);
        bool done = false;
        printed.clear();
        ffi.initialize([&] { done = true; }, [](std::exception_ptr) { FAIL(); });
        EXPECT_TRUE(done);
        EXPECT_EQ(rt.kavoFactory()->handle(), address(c.handle)) << c.text;
        if (c.handle == 0) {
            ASSERT_EQ(printed.size(), 1u);
            EXPECT_EQ(printed[0],
                      "Kavo renderer unavailable on this device: the platform reported no "
                      "render context (\"" +
                          c.text +
                          "\"). Factory.kavo will not decode files; use Factory.tresk instead.");
        }
    }
}

TEST_F(RenderTextureTest, UnavailableErrorCompletesOtherErrorsPassOn) {
    channel.contextError =
        std::make_exception_ptr(PlatformException("kavo-renderer-unavailable", std::nullopt));
    KavoNativeFFI ffi(runtime, channel, timers);
    bool done = false;
    ffi.initialize([&] { done = true; }, [](std::exception_ptr) { FAIL(); });
    EXPECT_TRUE(done);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed[0].find(": reason not reported."), std::string::npos);

    channel.contextError = std::make_exception_ptr(PlatformException("other", "boom"));
    std::exception_ptr got;
    printed.clear();
    ffi.initialize([] { FAIL(); }, [&](std::exception_ptr e) { got = e; });
    EXPECT_EQ(got, channel.contextError);
    EXPECT_TRUE(printed.empty());

    channel.contextError = std::make_exception_ptr(std::runtime_error("no symbol"));
    ffi.initialize([] { FAIL(); }, [&](std::exception_ptr e) { got = e; });
    EXPECT_EQ(got, channel.contextError);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].rfind("Error creating Kavo Native render context\n", 0), 0u);
    EXPECT_NE(printed[0].find("Error: no symbol\n"), std::string::npos);
}

TEST_F(RenderTextureTest, TestModeUsesTheHeadlessContext) {
    NativeRuntime rt(api, true);
    KavoNativeFFI ffi(rt, channel, timers);
    ffi.initialize([] {}, [](std::exception_ptr) { FAIL(); });
    EXPECT_NE(rt.kavoFactory()->handle(), nullptr);
    EXPECT_EQ(fake.log().count("createHeadlessContext"), 1u);
    auto texture = ffi.makeRenderTexture();
    EXPECT_NE(dynamic_cast<HeadlessRenderTexture*>(texture.get()), nullptr);
    EXPECT_EQ(texture->textureId(), -1);
    EXPECT_THROW(texture->toImage(), std::logic_error);
    texture->makeRenderTexture(0, 300);
    auto create = fake.log().named("createHeadlessRenderer").at(0);
    EXPECT_EQ(create.number(1), 1);
    EXPECT_EQ(create.number(2), 300);
    EXPECT_TRUE(texture->isLive());
    EXPECT_THROW(texture->toImage(), std::logic_error);  // width 0
    texture->makeRenderTexture(2, 1);
    EXPECT_EQ(fake.log().count("destroyHeadlessRenderer"), 1u);
    fake.log().answers["headlessReadPixels"] = [](const testing::Call&) { return 0; };
    try {
        texture->toImage();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Failed to read pixels from headless renderer");
    }
    texture->dispose();
    texture->dispose();
    EXPECT_EQ(fake.log().count("destroyHeadlessRenderer"), 2u);
}

TEST_F(RenderTextureTest, HeadlessFactoryIsCachedOnlyWhenMade) {
    KavoNativeFFI ffi(runtime, channel, timers);
    fake.log().answers["headlessContextFactory"] = [](const testing::Call&) { return 0; };
    EXPECT_EQ(ffi.headlessKavoFactory(), nullptr);
    fake.log().answers.erase("headlessContextFactory");
    auto f = ffi.headlessKavoFactory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ffi.headlessKavoFactory(), f);
    EXPECT_EQ(fake.log().count("createHeadlessContext"), 1u);

    fake.remove("setOffscreenDisplayScale");
    NativeRuntime rt(api, false);
    KavoNativeFFI other(rt, channel, timers);
    other.setRasterDisplayScale(2);
    EXPECT_EQ(fake.log().count("setOffscreenDisplayScale"), 0u);
}

TEST_F(RenderTextureTest, CreateSendsAtLeastOneAndRecordsTheRequest) {
    NativeRenderTexture texture(runtime, channel, timers);
    texture.makeRenderTexture(0, 300);
    ASSERT_EQ(channel.creates.size(), 1u);
    EXPECT_EQ(channel.creates[0].width, 1);
    EXPECT_EQ(channel.creates[0].height, 300);
    EXPECT_FALSE(channel.creates[0].hardwareBuffers);
    EXPECT_FALSE(texture.isLive());
    channel.answer(5, "0xABC");
    EXPECT_EQ(texture.width(), 0);
    EXPECT_EQ(texture.textureId(), 5);
    EXPECT_EQ(texture.renderTarget(), address(0xABC));
    EXPECT_EQ(texture.actualScale(100, 0, 7, 9), (std::pair<double, double>{7, 9}));
}

TEST_F(RenderTextureTest, RemovalsAreBatchedPerSecond) {
    NativeRenderTexture texture(runtime, channel, timers);
    for (int64_t id = 1; id <= 4; ++id) {
        texture.makeRenderTexture(200, 100);
        channel.answer(id, "0x10");
        timers.advance(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(texture.actualScale(100, 0, 1, 3), (std::pair<double, double>{2, 3}));
    EXPECT_TRUE(channel.removed.empty());
    timers.advance(std::chrono::milliseconds(400));  // one second after the first old id
    EXPECT_EQ(channel.removed, (std::vector<int64_t>{1, 2, 3}));
    timers.advance(std::chrono::seconds(2));
    texture.makeRenderTexture(10, 10);
    channel.answer(9, "0x10");
    timers.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(channel.removed.size(), 3u);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(channel.removed, (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST_F(RenderTextureTest, DisposedWhileCreatingRemovesAtOnce) {
    auto texture = std::make_unique<NativeRenderTexture>(runtime, channel, timers);
    texture->makeRenderTexture(10, 10);
    texture->dispose();
    channel.answer(42, "0x10");
    EXPECT_EQ(channel.removed, (std::vector<int64_t>{42}));
    EXPECT_FALSE(texture->isLive());
    // Even when the texture object is gone by the time the answer comes.
    texture = std::make_unique<NativeRenderTexture>(runtime, channel, timers);
    texture->makeRenderTexture(10, 10);
    texture.reset();
    channel.answer(43, "0x10");
    EXPECT_EQ(channel.removed, (std::vector<int64_t>{42, 43}));
}

TEST_F(RenderTextureTest, FailedCreateKeepsTheTexture) {
    NativeRenderTexture texture(runtime, channel, timers);
    texture.makeRenderTexture(10, 10);
    channel.answer(1, "0x10");
    std::exception_ptr error;
    texture.makeRenderTexture(30, 30, {}, [&](std::exception_ptr e) { error = e; });
    channel.creates.front().failed(std::make_exception_ptr(PlatformException("x", "y")));
    channel.creates.pop_front();
    EXPECT_TRUE(error);
    EXPECT_EQ(texture.requestedWidth(), 30);
    EXPECT_EQ(texture.width(), 10);
    EXPECT_EQ(texture.textureId(), 1);
    error = nullptr;
    texture.makeRenderTexture(40, 40, {}, [&](std::exception_ptr e) { error = e; });
    channel.answer(2, std::nullopt);
    EXPECT_TRUE(error);
    EXPECT_EQ(texture.width(), 40);
    EXPECT_EQ(texture.textureId(), 1);
    error = nullptr;
    texture.makeRenderTexture(40, 40, {}, [&](std::exception_ptr e) { error = e; });
    channel.answer(3, "0xnothex");
    EXPECT_TRUE(error);
}

TEST_F(RenderTextureTest, MarkDestroyedAndSessions) {
    auto session = std::make_shared<FFIDeferredFactory>(api, address(0xD0));
    runtime.kavoFactory()->setHandle(address(0xC0));
    NativeRenderTexture texture(runtime, channel, timers);
    texture.makeRenderTexture(10, 10);
    channel.answer(1, "0x10");
    texture.useDeferredSession(session.get());
    EXPECT_EQ(session->attachedTexture, &texture);
    auto use = fake.log().named("kavoTextureUseDeferredSession").back();
    EXPECT_EQ(use.pointer(0), address(0x10));
    EXPECT_EQ(use.pointer(1), address(0xD0));
    EXPECT_EQ(fake.log().count("kavoDeferredSessionBindRenderContext"), 1u);
    texture.useDeferredSession(session.get());  // same session: nothing
    EXPECT_EQ(fake.log().count("kavoTextureUseDeferredSession"), 1u);

    // The renderer draws with the session's factory.
    auto renderer = texture.makeRenderer();
    EXPECT_EQ(&renderer->factory(), session.get());

    texture.markDestroyed();
    EXPECT_EQ(fake.log().named("kavoTextureUseDeferredSession").back().pointer(1), nullptr);
    EXPECT_FALSE(texture.isLive());
    EXPECT_EQ(texture.requestedWidth(), 0);
    timers.advance(std::chrono::seconds(1));
    EXPECT_EQ(channel.removed, (std::vector<int64_t>{1}));
    // Already without an id: only forgets the target; sizes untouched.
    texture.makeRenderTexture(5, 5);
    texture.markDestroyed();
    EXPECT_EQ(texture.requestedWidth(), 5);

    // A new render target and the same factory bind again.
    channel.answer(2, "0x20");
    texture.useDeferredSession(session.get());
    EXPECT_EQ(fake.log().named("kavoTextureUseDeferredSession").back().pointer(0), address(0x20));
    EXPECT_EQ(fake.log().named("kavoTextureUseDeferredSession").back().pointer(1), address(0xD0));
    texture.useDeferredSession(nullptr);
    EXPECT_EQ(session->attachedTexture, nullptr);
    EXPECT_TRUE(session->attachedTextures.empty());
    EXPECT_EQ(fake.log().named("kavoTextureUseDeferredSession").back().pointer(1), nullptr);
}

TEST_F(RenderTextureTest, FrameProtocolAndResume) {
    NativeRenderTexture texture(runtime, channel, timers);
    EXPECT_FALSE(texture.clear(0xFF000000));  // not live: skipped
    texture.makeRenderTexture(10, 10);
    channel.answer(1, "0x10");
    EXPECT_TRUE(texture.clear(0xFF112233));
    auto clear = fake.log().named("clear").at(0);
    EXPECT_EQ(clear.number(2), static_cast<double>(0xFF112233u));
    auto r = texture.makeRenderer();
    EXPECT_EQ(&r->factory(), runtime.getKavoFactory().get());
    EXPECT_TRUE(texture.flush(2));
    EXPECT_EQ(fake.log().named("flush").at(0).number(1), 2);

    auto session = std::make_shared<FFIDeferredFactory>(api, address(0xD0));
    texture.useDeferredSession(session.get());
    texture.resumeDeferred();
    EXPECT_EQ(fake.log().named("kavoTextureDeferredResume").at(0).pointer(0), address(0x10));
}

TEST_F(RenderTextureTest, ListenersRunFromASnapshot) {
    NativeRenderTexture texture(runtime, channel, timers);
    std::vector<int> order;
    RenderTexture::ListenerId second = 0;
    texture.addTextureChangedListener([&] {
        order.push_back(1);
        texture.removeTextureChangedListener(second);
    });
    second = texture.addTextureChangedListener([&] { order.push_back(2); });
    texture.textureChanged();
    texture.textureChanged();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
    texture.dispose();
    texture.textureChanged();
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(RenderTextureTest, InitIsSharedByEveryCaller) {
    channel.contextText = "0x10";
    KavoNative native(runtime, channel, timers);
    EXPECT_THROW(native.instance(), std::logic_error);
    int ready = 0;
    std::vector<bool> outcomes;
    native.onReady = [&] { ++ready; };
    native.init([&](bool ok) { outcomes.push_back(ok); });
    native.init([&](bool ok) { outcomes.push_back(ok); });
    EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(native.isAvailable());
    native.instance();
}

}  // namespace
}  // namespace kavo::native
