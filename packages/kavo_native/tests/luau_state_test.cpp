#include "kavo_native/scripting/luau_state.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <thread>

#include "console_bytes.hpp"
#include "fake_script_symbols.hpp"

namespace kavo::native {
namespace {

using testing::Call;
using testing::FakeSymbolSource;
using testing::consoleEntry;
using testing::fakeConsoleBytes;

constexpr const char* kDisposed =
    "Attempted to access disposed LuauState (vmPtr was 0, no cached state)";

int64_t handleValue(uintptr_t v) {
    return static_cast<int64_t>(v);
}

// Notifications land here instead of an event loop; the test runs them.
class LuauFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiThreadPoster([this](std::function<void()> fn) {
            std::lock_guard lock(postedMutex);
            posted.push_back(std::move(fn));
        });
        source.log().answers["kavoVMCreate"] = [](const Call&) { return handleValue(0xA000); };
        source.log().answers["kavoVMGetState"] = [](const Call&) { return handleValue(0xB000); };
        source.log().answers["kavoLuaConsoleClear"] = [](const Call&) {
            fakeConsoleBytes().clear();
            return int64_t{0};
        };
        state = LuauStateFFI::fromFactory(factory, &source);
    }
    void TearDown() override { setUiThreadPoster(nullptr); }

    std::size_t runPosted() {
        std::deque<std::function<void()>> now;
        {
            std::lock_guard lock(postedMutex);
            now.swap(posted);
        }
        for (auto& fn : now) fn();
        return now.size();
    }

    KavoConsoleListener listener() {
        return reinterpret_cast<KavoConsoleListener>(
            const_cast<void*>(source.log().named("kavoVMCreate").at(0).pointer(1)));
    }

    FakeSymbolSource source;
    NativeHandle factory = reinterpret_cast<NativeHandle>(0x9000);
    std::unique_ptr<LuauStateFFI> state;
    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;
};

TEST_F(LuauFakeTest, StackOperationsForwardTheirArgumentsAndMapCodes) {
    auto& log = source.log();
    log.answers["lua_type"] = [](const Call& c) { return static_cast<int64_t>(c.number(1)); };
    log.answers["lua_getfield"] = [](const Call&) { return int64_t{KAVO_LUA_TTABLE}; };
    log.answers["lua_rawgeti"] = [](const Call&) { return int64_t{99}; };
    log.answers["lua_ref"] = [](const Call&) { return int64_t{17}; };
    log.answers["kavoLuaPCall"] = [](const Call& c) { return c.number(1) == 0 ? 0 : 42; };

    state->pushNumber(2.5);
    state->pushBoolean(true);
    state->setTop(-2);
    EXPECT_EQ(state->typeAt(KAVO_LUA_TBUFFER), LuauType::buffer);
    EXPECT_EQ(state->typeAt(KAVO_LUA_TNONE), LuauType::nil);
    EXPECT_EQ(state->typeAt(55), LuauType::nil);
    EXPECT_EQ(state->getGlobal("Data"), LuauType::table);
    EXPECT_EQ(state->ref(-1), 17);
    EXPECT_EQ(state->pushRef(17), LuauType::nil);  // unknown code
    state->unref(17);
    state->createTable();
    state->createTable(16);
    EXPECT_EQ(state->pcall(0, 1), LuauStatus::ok);
    EXPECT_EQ(state->pcall(2, 0), LuauStatus::unknown);

    // The state pointer is fetched once and used by every operation.
    EXPECT_EQ(log.count("kavoVMGetState"), 1u);
    const Call getField = log.named("lua_getfield").at(0);
    EXPECT_EQ(getField.pointer(0), reinterpret_cast<void*>(0xB000));
    EXPECT_EQ(getField.number(1), kLuauGlobalsIndex);
    EXPECT_EQ(getField.args.at(2).text, "Data");
    EXPECT_EQ(log.named("lua_rawgeti").at(0).number(1), kLuauRegistryIndex);
    EXPECT_EQ(log.named("lua_rawgeti").at(0).number(2), 17);
    EXPECT_EQ(log.named("lua_unref").at(0).number(1), 17);
    EXPECT_EQ(log.named("lua_pushboolean").at(0).number(1), 1);
    EXPECT_EQ(log.named("lua_settop").at(0).number(1), -2);
    EXPECT_EQ(log.named("lua_createtable").at(0).number(2), 0);
    EXPECT_EQ(log.named("lua_createtable").at(1).number(2), 16);
    EXPECT_EQ(log.named("lua_createtable").at(1).number(1), 0);
}

TEST_F(LuauFakeTest, StringAtRefusesMissingTextAndMalformedUtf8) {
    static const char* answer = nullptr;
    source.log().answers["lua_tolstring"] = [](const Call&) {
        return handleValue(reinterpret_cast<uintptr_t>(answer));
    };
    answer = "caf\xC3\xA9";
    EXPECT_EQ(state->stringAt(1), "caf\xC3\xA9");
    answer = nullptr;
    EXPECT_THROW(state->stringAt(1), std::invalid_argument);
    answer = "bad\xFF";
    EXPECT_ANY_THROW(state->stringAt(1));
}

TEST_F(LuauFakeTest, PushedFunctionsRunOnThisStateAndSwallowThrows) {
    int calls = 0;
    state->pushFunction([&](LuauState& s) {
        ++calls;
        EXPECT_EQ(&s, state.get());
        return 2;
    });
    state->pushFunction([](LuauState&) -> int { throw std::runtime_error("boom"); }, "thrower");
    const auto pushes = source.log().named("lua_pushcclosurek");
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0].args.at(2).text, "unknown");
    EXPECT_EQ(pushes[1].args.at(2).text, "thrower");
    EXPECT_EQ(pushes[0].number(3), 0);
    EXPECT_EQ(pushes[0].pointer(4), nullptr);
    auto fn0 = reinterpret_cast<KavoLuaCFunction>(const_cast<void*>(pushes[0].pointer(1)));
    auto fn1 = reinterpret_cast<KavoLuaCFunction>(const_cast<void*>(pushes[1].pointer(1)));
    ASSERT_NE(fn0, fn1);
    // The machine's own state pointer is ignored.
    EXPECT_EQ(fn0(reinterpret_cast<lua_State*>(0x1)), 2);
    EXPECT_EQ(fn1(nullptr), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(state->callableCount(), 3u);  // the console listener first

    state->dispose();
    EXPECT_EQ(state->callableCount(), 0u);
    // A closed callable answers 0 and never reaches the disposed state.
    EXPECT_EQ(fn0(nullptr), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(LuauFakeTest, EveryOperationFailsAfterDisposeWithTheStateError) {
    state->getTop();  // caches the state pointer
    state->dispose();
    EXPECT_EQ(source.log().count("kavoVMDestroy"), 1u);
    EXPECT_EQ(source.log().named("kavoVMDestroy").at(0).pointer(0), reinterpret_cast<void*>(0xA000));
    EXPECT_EQ(state->vmPtr(), nullptr);
    EXPECT_EQ(state->scratchData(), nullptr);
    const std::size_t callsBefore = source.log().calls.size();

    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"getTop", [&] { state->getTop(); }},
        {"pushNumber", [&] { state->pushNumber(1); }},
        {"getField", [&] { state->getField(1, "x"); }},
        {"pushFunction", [&] { state->pushFunction([](LuauState&) { return 0; }); }},
        {"pcall", [&] { state->pcall(0, 0); }},
        {"registerScript",
         [&] {
             const std::vector<uint8_t> bytes(10000, 1);
             state->registerScript("a", bytes);
         }},
        {"pushBlob", [&] { state->pushBlob("b", std::vector<uint8_t>{1}); }},
        {"gamepad", [&] { state->pushScriptedGamepadInvocation({}); }},
        {"readConsole",
         [&] {
             std::vector<ConsoleEntry> out;
             state->readConsole(out);
         }},
    };
    for (const auto& [name, op] : operations) {
        try {
            op();
            ADD_FAILURE() << name << " did not fail";
        } catch (const LuauStateError& e) {
            EXPECT_STREQ(e.what(), kDisposed) << name;
        }
    }
    EXPECT_EQ(source.log().calls.size(), callsBefore);
    EXPECT_EQ(state->scratchCapacity(), 4096u);
    EXPECT_EQ(state->scratchData(), nullptr);

    // The display scale is only recorded.
    state->displayScale(2);
    EXPECT_EQ(state->lastDisplayScale(), 2);
    EXPECT_EQ(source.log().count("kavoVMDisplayScale"), 0u);
}

TEST_F(LuauFakeTest, StagingBufferGrowsToExactlyTheLargestScriptAndIsReused) {
    std::vector<std::vector<uint8_t>> seen;
    std::vector<const void*> buffers;
    source.log().answers["kavoLuaRegisterScript"] = [&](const Call& c) {
        const auto* p = static_cast<const uint8_t*>(c.pointer(2));
        const auto n = static_cast<std::size_t>(c.number(3));
        seen.emplace_back(p, p + n);
        buffers.push_back(c.pointer(2));
        return int64_t{1};
    };
    EXPECT_EQ(state->lastDisplayScale(), 1.0);
    EXPECT_EQ(state->scratchCapacity(), 4096u);
    const std::vector<uint8_t> small(4096, 7);
    const std::vector<uint8_t> large(10000, 9);
    const std::vector<uint8_t> tiny(100, 3);
    EXPECT_TRUE(state->registerScript("a", small));
    EXPECT_EQ(state->scratchCapacity(), 4096u);
    EXPECT_TRUE(state->registerScript("b", large));
    EXPECT_EQ(state->scratchCapacity(), 10000u);
    EXPECT_TRUE(state->registerScript("c", tiny));
    EXPECT_EQ(state->scratchCapacity(), 10000u);
    EXPECT_TRUE(state->registerScript("empty", {}));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], small);
    EXPECT_EQ(seen[1], large);
    EXPECT_EQ(seen[2], tiny);
    EXPECT_TRUE(seen[3].empty());
    EXPECT_EQ(buffers[2], buffers[1]);
    EXPECT_EQ(source.log().named("kavoLuaRegisterScript").at(3).number(3), 0);
    EXPECT_EQ(source.log().named("kavoLuaRegisterScript").at(1).args.at(1).text, "b");
}

TEST_F(LuauFakeTest, GamepadArraysAreExactAndAbsentListsPassNull) {
    struct Seen {
        std::vector<float> buttons, axes;
        const void* buttonPointer = nullptr;
        const void* axisPointer = nullptr;
        double isAxis = -1, index = -1, value = -1, kind = -1;
    };
    std::vector<Seen> seen;
    source.log().answers["kavoLuaPushScriptedGamepadInvocation"] = [&](const Call& c) {
        Seen s;
        auto read = [&](std::size_t p, std::size_t n, std::vector<float>& out) {
            const auto* f = static_cast<const float*>(c.pointer(p));
            for (std::size_t i = 0; f != nullptr && i < static_cast<std::size_t>(c.number(n)); ++i) {
                out.push_back(f[i]);
            }
        };
        read(4, 5, s.buttons);
        read(6, 7, s.axes);
        s.buttonPointer = c.pointer(4);
        s.axisPointer = c.pointer(6);
        s.kind = c.number(1);
        s.isAxis = c.number(9);
        s.index = c.number(10);
        s.value = c.number(11);
        seen.push_back(s);
        return int64_t{0};
    };
    GamepadInvocation button;
    button.kind = GamepadInvocation::Kind::event;
    button.deviceId = 3;
    button.buttonMask = 0x5;
    button.buttons = {1.0, 0.0, 0.5};
    button.hasChange = true;
    button.changeIsAxis = false;
    button.changeIndex = 2;
    button.changeValue = 0.5;
    GamepadInvocation connected = button;
    connected.kind = GamepadInvocation::Kind::connected;
    connected.axes = {-0.25};
    state->pushScriptedGamepadInvocation(button);
    state->pushScriptedGamepadInvocation(connected);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].buttons, (std::vector<float>{1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(seen[0].axisPointer, nullptr);
    EXPECT_EQ(source.log().named("kavoLuaPushScriptedGamepadInvocation").at(0).number(7), 0);
    EXPECT_EQ(seen[0].isAxis, 0);
    EXPECT_EQ(seen[0].index, 2);
    EXPECT_EQ(seen[0].value, 0.5);
    EXPECT_EQ(seen[1].kind, 0);
    EXPECT_EQ(seen[1].axes, (std::vector<float>{-0.25f}));
    EXPECT_EQ(seen[1].index, 0);
    EXPECT_EQ(seen[1].value, 0);
    EXPECT_EQ(source.log().named("kavoLuaPushScriptedGamepadInvocation").at(0).number(3), 5);
}

TEST_F(LuauFakeTest, HostInvocationsPassNamesTogetherAndSkipMissingArtboards) {
    std::string viewModel, instance;
    source.log().answers["kavoLuaCreateViewModelInstanceFromInstance"] = [&](const Call& c) {
        viewModel = c.args.at(2).text;
        instance = c.args.at(3).text;
        return int64_t{1};
    };
    NativeHandle file = reinterpret_cast<NativeHandle>(0x7100);
    EXPECT_EQ(state->createViewModelInstanceFromInstance(file, "Person", "Ada"), 1);
    EXPECT_EQ(viewModel, "Person");
    EXPECT_EQ(instance, "Ada");
    const float t[6] = {1, 0, 0, 1, 5, 6};
    state->drawArtboardToStackRenderer(2, nullptr, t);
    EXPECT_EQ(source.log().count("kavoLuaDrawArtboardToStackRenderer"), 0u);
    state->drawArtboardToStackRenderer(2, file, t);
    const Call draw = source.log().named("kavoLuaDrawArtboardToStackRenderer").at(0);
    EXPECT_EQ(draw.number(1), 2);
    EXPECT_EQ(draw.number(7), 5);
    EXPECT_EQ(draw.number(8), 6);
    EXPECT_EQ(state->pollAsyncWork(), 0);
    EXPECT_EQ(source.log().named("kavoLuaPollAsyncWork").at(0).number(1), 16);
    EXPECT_EQ(initGPUScripting(nullptr, &source), nullptr);
    EXPECT_EQ(source.log().count("kavoInitGPUScripting"), 0u);
}

TEST_F(LuauFakeTest, ConsoleReadsDecodeBadNamesAndAlwaysClearTheBuffer) {
    std::vector<ConsoleEntry> out;
    // A name that is not UTF-8: read, not stuck.
    fakeConsoleBytes() = consoleEntry(0, "m\xFF", 4, {"hi"});
    EXPECT_TRUE(state->readConsole(out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].scriptName, "m\xEF\xBF\xBD");
    EXPECT_EQ(source.log().count("kavoLuaConsoleClear"), 1u);
    EXPECT_FALSE(state->readConsole(out));
    EXPECT_EQ(source.log().count("kavoLuaConsoleClear"), 2u);

    // An unknown type byte ends reading; what follows goes with the cleared buffer.
    fakeConsoleBytes() = consoleEntry(1, "e", 1, {"x"});
    fakeConsoleBytes().push_back(9);  // unknown type byte, then nothing
    out.clear();
    EXPECT_TRUE(state->readConsole(out));
    EXPECT_EQ(out.size(), 1u);
    EXPECT_TRUE(fakeConsoleBytes().empty());
}

TEST_F(LuauFakeTest, WrittenEntriesFollowTheMachinesWaitingOutput) {
    int notified = 0;
    auto sub = state->consoleHasData.listen([&] { ++notified; });
    fakeConsoleBytes() = consoleEntry(0, "main", 1, {"first"});
    state->writeConsole({ConsoleEntryType::error, "mod", 1, {"could not load"}});
    EXPECT_EQ(notified, 1);
    fakeConsoleBytes() = consoleEntry(0, "main", 2, {"after"});
    std::vector<ConsoleEntry> out;
    EXPECT_TRUE(state->readConsole(out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].parts, std::vector<std::string>{"first"});
    EXPECT_EQ(out[1].scriptName, "mod");
    EXPECT_EQ(out[2].parts, std::vector<std::string>{"after"});
}

TEST_F(LuauFakeTest, WorkerThreadNotificationsArePostedAndReachListenersOnThisThread) {
    int notified = 0;
    const auto uiThread = std::this_thread::get_id();
    auto sub = state->consoleHasData.listen([&] {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        ++notified;
    });
    const KavoConsoleListener fire = listener();
    ASSERT_NE(fire, nullptr);
    std::thread worker([fire] {
        for (int i = 0; i < 3; ++i) fire();
    });
    worker.join();
    EXPECT_EQ(notified, 0);  // nothing runs on the worker
    EXPECT_EQ(runPosted(), 3u);
    EXPECT_EQ(notified, 3);

    // A notification still in flight when the state goes finds nothing.
    std::thread late([fire] { fire(); });
    late.join();
    state->dispose();
    state.reset();
    EXPECT_EQ(runPosted(), 1u);
    EXPECT_EQ(notified, 3);
    // After dispose the listener is closed: calling it posts nothing.
    fire();
    EXPECT_EQ(runPosted(), 0u);
}

TEST_F(LuauFakeTest, AdoptedMachineGetsTheListenerAndIsDestroyedByItsNewOwner) {
    auto adopted = LuauStateFFI::adoptVM(reinterpret_cast<NativeHandle>(0xC000), factory, &source);
    const Call adopt = source.log().named("kavoVMAdopt").at(0);
    EXPECT_EQ(adopt.pointer(0), reinterpret_cast<void*>(0xC000));
    EXPECT_EQ(adopt.pointer(1), factory);
    EXPECT_NE(adopt.pointer(2), nullptr);
    EXPECT_NE(adopt.pointer(2), source.log().named("kavoVMCreate").at(0).pointer(1));
    adopted->displayScale(1.5);
    EXPECT_EQ(source.log().named("kavoVMDisplayScale").at(0).number(1), 1.5);
    adopted->dispose();
    EXPECT_EQ(source.log().named("kavoVMDestroy").at(0).pointer(0), reinterpret_cast<void*>(0xC000));
}

}  // namespace
}  // namespace kavo::native
