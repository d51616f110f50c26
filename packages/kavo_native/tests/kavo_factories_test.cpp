#include "kavo_native/render/kavo_factories.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fake_symbol_source.hpp"
#include "kavo_native/ffi/debug_print.hpp"
#include "kavo_native/render/render_texture.hpp"
#include "utilities/async/timer_source.hpp"

namespace kavo::native {
namespace {

using testing::FakeSymbolSource;

using testing::address;

class NullTimers : public utilities::TimerSource {
public:
    utilities::TimerHandle start(std::chrono::milliseconds, std::function<void()>) override {
        return 1;
    }
    void cancel(utilities::TimerHandle) override {}
};

class NullChannel : public KavoNativeChannel {
public:
    void getRenderContext(std::function<void(std::string)>, Failure) override {}
    void createTexture(int64_t, int64_t, bool, std::function<void(CreatedTexture)> done,
                       Failure) override {
        done({next++, "0x" + std::to_string(0xCAFE0 + next)});
    }
    void removeTexture(int64_t) override {}
    int64_t next = 1;
};

class FactoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDebugPrintSink([this](std::string_view line) { printed.emplace_back(line); });
    }
    void TearDown() override { setDebugPrintSink(nullptr); }

    NativeRuntime runtime(bool testing) { return NativeRuntime(api, testing); }

    FakeSymbolSource fake;
    RenderBindings api{fake};
    std::vector<std::string> printed;
};

TEST_F(FactoriesTest, TestModeAlwaysUsesTheSharedFactory) {
    NativeRuntime rt(api, true);
    rt.kavoFactory()->setHandle(address(0xC0));
    EXPECT_EQ(rt.getKavoFactory(), rt.kavoFactory());
    EXPECT_EQ(fake.log().count("kavoContextDeferredSession"), 0u);
}

TEST_F(FactoriesTest, ContextSessionIsMadeOnceAndNeverAgainAfterDispose) {
    NativeRuntime rt(api, false);
    // No handle yet: no session, and a later call tries again.
    EXPECT_EQ(rt.getKavoFactory(), rt.kavoFactory());
    EXPECT_FALSE(rt.kavoFactory()->isSupported());
    rt.kavoFactory()->setHandle(address(0xC0));
    auto context = rt.contextDeferredKavoFactory();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->contextSession);
    EXPECT_EQ(rt.getKavoFactory(), context);
    EXPECT_EQ(fake.log().named("kavoContextDeferredSession").at(0).pointer(0), address(0xC0));
    context->dispose();
    context->dispose();
    EXPECT_EQ(fake.log().count("kavoDeleteDeferredSession"), 1u);
    EXPECT_EQ(rt.contextDeferredKavoFactory(), nullptr);
    EXPECT_EQ(rt.getKavoFactory(), rt.kavoFactory());
    EXPECT_EQ(fake.log().count("kavoContextDeferredSession"), 1u);
}

TEST_F(FactoriesTest, MissingDeferredSymbolIsReportedOnce) {
    fake.remove("kavoDeferredThreadStats");
    NativeRuntime rt(api, false);
    EXPECT_FALSE(rt.deferredTextureSupported());
    EXPECT_FALSE(rt.deferredTextureSupported());
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0],
              "kavo_native: deferred rendering disabled, the native library is missing "
              "kavoDeferredThreadStats. A stale build usually causes this.");
    EXPECT_EQ(rt.makeDeferredKavoFactory(), nullptr);
}

TEST_F(FactoriesTest, NewSessionsNeedTheScriptingContext) {
    NativeRuntime rt(api, false);
    EXPECT_EQ(rt.makeDeferredKavoFactory(), nullptr);
    rt.gpuScriptingContext = [] { return address(0x5C); };
    auto a = rt.makeDeferredKavoFactory();
    auto b = rt.makeDeferredKavoFactory();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->handle(), b->handle());
    EXPECT_FALSE(a->contextSession);
    fake.log().answers["kavoMakeDeferredSession"] = [](const testing::Call&) { return 0; };
    EXPECT_EQ(rt.makeDeferredKavoFactory(), nullptr);
}

TEST_F(FactoriesTest, AddressesStatsAndBinding) {
    NativeRuntime rt(api, false);
    EXPECT_EQ(deferredSessionAddress(nullptr), 0u);
    EXPECT_EQ(deferredSessionAddress(rt.kavoFactory().get()), 0u);
    auto deferred = std::make_shared<FFIDeferredFactory>(api, address(0xD0));
    EXPECT_EQ(deferredSessionAddress(deferred.get()), 0xD0u);

    fake.log().answers["kavoDeferredThreadStats"] = [](const testing::Call& c) {
        *static_cast<uint64_t*>(const_cast<void*>(c.pointer(1))) = 11;
        *static_cast<uint64_t*>(const_cast<void*>(c.pointer(2))) = 22;
        *static_cast<uint32_t*>(const_cast<void*>(c.pointer(3))) = 3;
        *static_cast<uint64_t*>(const_cast<void*>(c.pointer(4))) = 44;
        return 0;
    };
    EXPECT_EQ(deferredThreadStats(deferred.get()), (DeferredThreadStats{3, 11, 22, 44}));

    // Binding waits for the shared factory's handle; the symbol is looked up
    // until found.
    fake.remove("kavoDeferredSessionBindRenderContext");
    rt.bindDeferredSessionRenderContext(deferred.get());
    fake.restore("kavoDeferredSessionBindRenderContext");
    rt.bindDeferredSessionRenderContext(deferred.get());
    EXPECT_EQ(fake.log().count("kavoDeferredSessionBindRenderContext"), 0u);
    rt.kavoFactory()->setHandle(address(0xC0));
    rt.bindDeferredSessionRenderContext(deferred.get());
    rt.bindDeferredSessionRenderContext(rt.kavoFactory().get());
    auto binds = fake.log().named("kavoDeferredSessionBindRenderContext");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].pointer(0), address(0xD0));
    EXPECT_EQ(binds[0].pointer(1), address(0xC0));
    EXPECT_EQ(fake.lookups("kavoDeferredSessionBindRenderContext"), 2);

    fake.log().calls.clear();
    deferred->dispose();
    EXPECT_EQ(deferredThreadStats(deferred.get()), DeferredThreadStats{});
    EXPECT_TRUE(fake.log().named("kavoDeferredThreadStats").empty());
}

TEST_F(FactoriesTest, FlushLooksUpOnce) {
    fake.remove("kavoDeferredFlushDestroysAll");
    NativeRuntime rt(api, false);
    rt.flushDeferredDestroys();
    rt.flushDeferredDestroys();
    EXPECT_EQ(fake.lookups("kavoDeferredFlushDestroysAll"), 1);
}

TEST_F(FactoriesTest, DetachAndDisposeSkipsHeadlessAndDeadTextures) {
    NativeRuntime rt(api, false);
    NullTimers timers;
    NullChannel channel;
    auto deferred = std::make_shared<FFIDeferredFactory>(api, address(0xD0));
    NativeRenderTexture live(rt, channel, timers);
    live.makeRenderTexture(10, 10);
    NativeRenderTexture dead(rt, channel, timers);
    HeadlessRenderTexture headless(rt, address(0x11));
    live.useDeferredSession(deferred.get());
    setDeferredAttachedTexture(deferred.get(), &dead);
    setDeferredAttachedTexture(deferred.get(), &headless);
    EXPECT_EQ(deferred->attachedTexture, &headless);
    fake.log().calls.clear();
    detachAndDisposeDeferredSession(deferred.get());
    // Only the live platform texture was unbound (a null session on its target).
    auto uses = fake.log().named("kavoTextureUseDeferredSession");
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].pointer(1), nullptr);
    EXPECT_EQ(live.sessionAddress(), 0u);
    EXPECT_TRUE(deferred->attachedTextures.empty());
    EXPECT_EQ(deferred->attachedTexture, nullptr);
    EXPECT_EQ(deferred->handle(), nullptr);

    // With nothing attached it still disposes.
    auto lone = std::make_shared<FFIDeferredFactory>(api, address(0xD1));
    detachAndDisposeDeferredSession(lone.get());
    EXPECT_EQ(lone->handle(), nullptr);
    detachAndDisposeDeferredSession(rt.kavoFactory().get());  // not deferred: nothing
}

TEST_F(FactoriesTest, DisplayingAssociationForgetsDestroyedTextures) {
    NativeRuntime rt(api, false);
    int artboard = 0;
    {
        HeadlessRenderTexture texture(rt, address(0x11));
        rt.setTextureDisplaying(&artboard, &texture);
        EXPECT_EQ(rt.textureDisplaying(&artboard), &texture);
    }
    EXPECT_EQ(rt.textureDisplaying(&artboard), nullptr);
}

}  // namespace
}  // namespace kavo::native
