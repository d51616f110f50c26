#include "kavo_native/ffi/native_memory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fake_symbol_source.hpp"
#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/ffi/platform.hpp"

namespace kavo::native {
namespace {

TEST(NativeMemory, NativeStringGrowsToFitAndNeverShrinks) {
    // These run in order within one process-wide block.
    const char* empty = toNativeString("");
    EXPECT_EQ(empty[0], '\0');
    EXPECT_EQ(toNativeString(""), empty);
    EXPECT_EQ(nativeStringCapacity(), 4096u);
    EXPECT_EQ(toNativeString(std::string(4095, 'a')), empty);
    EXPECT_EQ(nativeStringCapacity(), 4096u);
    const char* grown = toNativeString(std::string(4096, 'b'));
    EXPECT_EQ(nativeStringCapacity(), 4097u);
    EXPECT_EQ(std::strlen(grown), 4096u);
    toNativeString(std::string(10000, 'c'));
    EXPECT_EQ(nativeStringCapacity(), 10001u);
    EXPECT_STREQ(toNativeString("héllo"), "héllo");
    EXPECT_EQ(nativeStringCapacity(), 10001u);
}

TEST(NativeMemory, NativeStringFirstTextLongerThanTheBlock) {
    // Each test runs in a process of its own, so this is the block's first use.
    std::string text(6000, 'x');
    EXPECT_EQ(toNativeString(text), text);
    EXPECT_GE(nativeStringCapacity(), 6001u);
}

int freed = 0;
void countingFree(const char* p) {
    ++freed;
    std::free(const_cast<char*>(p));
}

TEST(NativeMemory, SafeString) {
    freed = 0;
    EXPECT_EQ(safeString(nullptr, countingFree), "");
    EXPECT_EQ(freed, 0);
    char* owned = static_cast<char*>(std::malloc(4));
    std::memcpy(owned, "abc", 4);
    EXPECT_EQ(safeString(owned, countingFree), "abc");
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(safeString("kept"), "kept");
}

TEST(NativeMemory, PointerScratchKeepsItsBlockUpTo256) {
    NativePointerScratchBuffer buffer;
    void** seen = nullptr;
    buffer.use(256, [&](void** slots) { seen = slots; });
    EXPECT_EQ(seen, buffer.block());
    buffer.use(257, [&](void** slots) {
        seen = slots;
        slots[256] = nullptr;  // 257 slots are there
    });
    EXPECT_NE(seen, buffer.block());
    EXPECT_THROW(buffer.use(300, [](void**) { throw std::runtime_error("boom"); }),
                 std::runtime_error);
}

TEST(NativeMemory, ScratchViewsShareOneBlock) {
    EXPECT_EQ(scratchBufferByteData().data(), scratchBuffer());
    EXPECT_EQ(scratchBufferByteData().size(), 1024u);
}

TEST(ClosureCallbackHandler, ReleasesOnce) {
    int released = 0;
    ClosureCallbackHandler handler([&] { ++released; });
    handler.dispose();
    handler.dispose();
    EXPECT_EQ(released, 1);
}

TEST(PlatformNative, TestModeWheneverTheVariableIsPresent) {
    PlatformNative platform;
    const char* original = std::getenv(kTestModeVariable);
    std::string saved = original != nullptr ? original : "";
    for (const char* value : {"", "false", "0", "1"}) {
        setenv(kTestModeVariable, value, 1);
        EXPECT_TRUE(platform.isTesting()) << '"' << value << '"';
    }
    unsetenv(kTestModeVariable);
    EXPECT_FALSE(platform.isTesting());
    EXPECT_NE(makePlatform(), nullptr);
    if (original != nullptr) setenv(kTestModeVariable, saved.c_str(), 1);
}

TEST(NativeFunction, RequiredLookupRetriesOptionalRemembersAbsence) {
    testing::FakeSymbolSource fake;
    fake.remove("save");
    NativeFunction<void(void*)> required(fake, "save");
    EXPECT_THROW(required(nullptr), NativeSymbolError);
    EXPECT_THROW(required(nullptr), NativeSymbolError);
    EXPECT_EQ(fake.lookups("save"), 2);
    fake.restore("save");
    required(nullptr);
    required(nullptr);
    EXPECT_EQ(fake.lookups("save"), 3);

    fake.remove("restore");
    OptionalNativeFunction<void(void*)> optional(fake, "restore");
    EXPECT_FALSE(optional.available());
    fake.restore("restore");
    EXPECT_FALSE(optional.available());
    EXPECT_THROW(optional(nullptr), NativeSymbolError);
    EXPECT_EQ(fake.lookups("restore"), 1);
}

}  // namespace
}  // namespace kavo::native
