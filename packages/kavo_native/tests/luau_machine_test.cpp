// The binding over the script machine of the built library.
#include <gtest/gtest.h>

#include <deque>

#include "built_library.hpp"
#include "kavo_native/scripting/luau_state.hpp"

namespace kavo::native {
namespace {

std::span<const uint8_t> scriptBytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class LuauMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiThreadPoster([this](std::function<void()> fn) { posted.push_back(std::move(fn)); });
        library = testing::openBuiltLibrary();
        ASSERT_NE(library, nullptr);
        state = LuauStateFFI::fromFactory(nullptr, library.get());
        ASSERT_NE(state->vmPtr(), nullptr) << "the machine did not start (LuaJIT missing?)";
    }
    void TearDown() override {
        if (state) state->dispose();
        setUiThreadPoster(nullptr);
    }

    // Runs a script and leaves its result on the stack.
    void run(std::string_view name, std::string_view source) {
        ASSERT_TRUE(state->registerScript(name, scriptBytes(source))) << consoleText();
    }

    std::string consoleText() {
        std::vector<ConsoleEntry> out;
        state->readConsole(out);
        std::string text;
        for (const auto& e : out) {
            text += e.scriptName + ":" + std::to_string(e.lineNumber);
            for (const auto& p : e.parts) text += " " + p;
            text += "\n";
        }
        return text;
    }

    std::unique_ptr<NativeLibrary> library;
    std::unique_ptr<LuauStateFFI> state;
    std::deque<std::function<void()>> posted;
};

TEST_F(LuauMachineTest, StackOperationsAndRegistryReferences) {
    EXPECT_EQ(state->getTop(), 0);
    state->pushNumber(4.5);
    state->pushBoolean(true);
    state->pushNil();
    state->pushVector2(1, 2);
    EXPECT_EQ(state->getTop(), 4);
    EXPECT_EQ(state->typeAt(1), LuauType::number);
    EXPECT_TRUE(state->isBoolean(2));
    EXPECT_TRUE(state->isNil(3));
    EXPECT_TRUE(state->isVector(4));
    EXPECT_EQ(state->vectorAt(4)[1], 2.0f);
    EXPECT_EQ(state->vectorAt(1), nullptr);
    EXPECT_EQ(state->typeAt(40), LuauType::nil);

    const int r = state->ref(1);
    state->setTop(0);
    EXPECT_EQ(state->pushRef(r), LuauType::number);
    EXPECT_EQ(state->numberAt(-1), 4.5);
    state->unref(r);
    state->setTop(0);
    EXPECT_EQ(state->pushRef(r), LuauType::nil);
    state->setTop(0);

    state->createTable(2);
    state->pushNumber(7);
    state->setField(-2, "seven");
    EXPECT_EQ(state->rawGetField(1, "seven"), LuauType::number);
    state->setTop(-2);
    state->setGlobal("box");
    EXPECT_EQ(state->getGlobal("box"), LuauType::table);
    EXPECT_EQ(state->getField(-1, "seven"), LuauType::number);
    state->pushNumber(7);
    EXPECT_TRUE(state->equal(-1, -2));
    state->pushNumber(8);
    EXPECT_TRUE(state->lessThan(-2, -1));
    state->setTop(0);

    state->createMetaTable("Thing");
    state->setTop(0);
    EXPECT_EQ(state->getField(kLuauRegistryIndex, "Thing"), LuauType::table);
    state->setTop(0);
}

TEST_F(LuauMachineTest, ScriptFunctionsCallBackIntoPushedFunctionsAndReportLines) {
    int seenLine = 0;
    state->pushFunction(
        [&](LuauState& s) {
            s.where(1);
            const std::string where = s.stringAt(-1);
            seenLine = std::stoi(where.substr(where.find(':') + 1));
            s.setTop(-2);
            s.pushNumber(s.numberAt(1) * 2);
            return 1;
        },
        "double");
    state->setGlobal("double");
    run("calc", "local function f(x: number): number\n"
                "  local y = x\n"
                "  y += double(1)\n"
                "  return y\n"
                "end\n"
                "return f\n");
    EXPECT_TRUE(state->isFunction(-1));
    state->pushNumber(40);
    EXPECT_EQ(state->pcall(1, 1), LuauStatus::ok);
    EXPECT_EQ(state->numberAt(-1), 42);
    EXPECT_EQ(seenLine, 3);
    state->setTop(0);

    // A pushed function that throws leaves no results.
    state->pushFunction([](LuauState&) -> int { throw std::runtime_error("no"); });
    state->setGlobal("thrower");
    run("t", "return select('#', thrower())");
    EXPECT_EQ(state->numberAt(-1), 0);
    state->setTop(0);
}

TEST_F(LuauMachineTest, ErrorsLeaveOneValueAndReachTheConsoleWithTheScriptLine) {
    run("bad", "print('start', 1)\nreturn function()\n  error('broke')\nend\n");
    EXPECT_EQ(state->pcall(0, 0), LuauStatus::runtimeError);
    EXPECT_EQ(state->getTop(), 1);
    EXPECT_NE(state->stringAt(-1).find("bad:3: broke"), std::string::npos);
    state->setTop(-2);
    EXPECT_EQ(state->getTop(), 0);
    EXPECT_EQ(consoleText(), "bad:1 start 1\nbad:3 bad:3: broke\n");
    EXPECT_FALSE(posted.empty());

    // A syntax error: nothing runs, nothing stays on the stack.
    EXPECT_FALSE(state->registerScript("syntax", scriptBytes("local x = = 1")));
    EXPECT_EQ(state->getTop(), 0);
    EXPECT_NE(consoleText().find("syntax:1"), std::string::npos);
}

TEST_F(LuauMachineTest, ExecutionBudgetStopsRunawayScripts) {
    state->setExecutionTimeout(50);
    run("loop", "return function() while true do end end");
    EXPECT_EQ(state->pcall(0, 0), LuauStatus::runtimeError);
    EXPECT_TRUE(state->budgetExceeded());
    state->setTop(0);
    run("quick", "return function() return 1 end");
    EXPECT_EQ(state->pcall(0, 1), LuauStatus::ok);
    EXPECT_FALSE(state->budgetExceeded());
    state->setTop(0);
}

TEST_F(LuauMachineTest, ModulesAreRequiredOnceAndCanBeUnregistered) {
    ASSERT_TRUE(state->registerModule("lib/math", scriptBytes("count = (count or 0) + 1\n"
                                                              "return { twice = function(x) return x * 2 end }")));
    run("user", "local m = require('lib/math')\nlocal n = require('lib/math')\n"
                "return m.twice(21) + (m == n and 0 or 1000) + count * 0");
    EXPECT_EQ(state->numberAt(-1), 42);
    state->setTop(0);
    EXPECT_TRUE(state->unregisterModule("lib/math"));
    EXPECT_FALSE(state->unregisterModule("lib/math"));
    EXPECT_FALSE(state->registerScript("user2", scriptBytes("return require('lib/math')")));
    EXPECT_NE(consoleText().find("not registered"), std::string::npos);
}

TEST_F(LuauMachineTest, ShimsAndSandbox) {
    run("shims",
        "local v = vector.create(1, 2, 3) + vector.create(1, 1, 1)\n"
        "local b = buffer.create(8)\n"
        "buffer.writeu32(b, 0, 0xFFFFFFFF)\n"
        "buffer.writef32(b, 4, 1.5)\n"
        "local packed = string.pack('<i4d', -2, 0.25)\n"
        "local a, d = string.unpack('<i4d', packed)\n"
        "local parts = {}\n"
        "for _, cp in utf8.codes('h\\u{E9}') do table.insert(parts, cp) end\n"
        "local t = { 3, 2, 1 }\n"
        "local sum = 0\n"
        "for i, x in t do\n  if x == 2 then continue end\n  sum += x\nend\n"
        "return table.concat({ typeof(v), v.y, buffer.readu32(b, 0), buffer.readf32(b, 4),\n"
        "  bit32.band(-1, 0xFF), a, d, #packed, parts[2], utf8.len('h\\u{E9}'),\n"
        "  table.find(t, 1), math.clamp(5, 0, 3), sum, 7 // 2,\n"
        "  `x={sum}`, if sum > 3 then 'big' else 'small', typeof(b),\n"
        "  tostring(io == nil and os.execute == nil and load == nil and string.dump == nil) }, ',')");
    EXPECT_EQ(state->stringAt(-1),
              "vector,3,4294967295,1.5,255,-2,0.25,12,233,2,3,3,4,3,x=4,big,buffer,true");
    EXPECT_TRUE(state->typeAt(-1) == LuauType::string);
    state->setTop(0);
    run("buf", "return buffer.create(2)");
    EXPECT_TRUE(state->isBuffer(-1));
    state->setTop(0);
    EXPECT_FALSE(state->registerScript("oob", scriptBytes("buffer.readu32(buffer.create(2), 0)")));
    EXPECT_NE(consoleText().find("out of bounds"), std::string::npos);
}

TEST_F(LuauMachineTest, GamepadInvocationAndBlobReachTheScript) {
    GamepadInvocation g;
    g.kind = GamepadInvocation::Kind::event;
    g.deviceId = 4;
    g.buttons = {0.5, 1};
    g.axes = {-1};
    g.hasChange = true;
    g.changeIsAxis = true;
    g.changeIndex = 0;
    g.changeValue = -1;
    state->pushScriptedGamepadInvocation(g);
    state->setGlobal("pad");
    state->pushBlob("data", scriptBytes("abc"));
    state->setGlobal("blob");
    run("pad", "return `{pad.deviceId} {#pad.buttons} {pad.buttons[1]} {pad.axes[1]} "
               "{pad.isAxis} {blob}`");
    EXPECT_EQ(state->stringAt(-1), "4 2 0.5 -1 true abc");
    state->setTop(0);
    EXPECT_EQ(initGPUScripting(reinterpret_cast<NativeHandle>(0x10), library.get()), nullptr);
}

}  // namespace
}  // namespace kavo::native
