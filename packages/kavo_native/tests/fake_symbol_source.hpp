// A symbol source for binding tests: every symbol is a recording function.
// Calls land in one process-wide log (the functions are plain C pointers),
// which each FakeSymbolSource clears when it is made.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/ffi/symbol_source.hpp"

namespace kavo::native::testing {

// A distinct fake native handle: never dereferenced, only compared.
inline void* address(uintptr_t a) {
    return reinterpret_cast<void*>(a);
}

template <std::size_t N>
struct SymbolName {
    constexpr SymbolName(const char (&s)[N]) { std::copy_n(s, N, text); }
    char text[N];
};

struct Arg {
    double number = 0;
    const void* pointer = nullptr;
    // The text of a string argument, read during the call.
    std::string text;
};

struct Call {
    std::string name;
    std::vector<Arg> args;
    // The scratch bytes of "appendCommands" and "updatePaint".
    std::vector<uint8_t> bytes;
    double number(std::size_t i) const { return args.at(i).number; }
    const void* pointer(std::size_t i) const { return args.at(i).pointer; }
};

struct Recorder {
    std::vector<Call> calls;
    // Answers by symbol name; the default for handles is a fresh fake address.
    std::map<std::string, std::function<int64_t(const Call&)>> answers;
    // Answers of symbols returning a record of four floats, by symbol name.
    std::map<std::string, std::array<float, 4>> records;
    uintptr_t nextHandle = 0x1000;

    std::vector<Call> named(const std::string& name) const {
        std::vector<Call> out;
        for (const auto& c : calls) {
            if (c.name == name) out.push_back(c);
        }
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.name);
        return out;
    }
    std::size_t count(const std::string& name) const { return named(name).size(); }
};

Recorder& recorder();

template <typename T>
Arg toArg(T v) {
    Arg a;
    if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
        a.pointer = reinterpret_cast<const void*>(v);
        a.number = static_cast<double>(reinterpret_cast<uintptr_t>(v));
    } else if constexpr (std::is_pointer_v<T>) {
        a.pointer = v;
        a.number = static_cast<double>(reinterpret_cast<uintptr_t>(v));
        if constexpr (std::is_same_v<T, const char*>) {
            if (v != nullptr) a.text = v;
        }
    } else {
        a.number = static_cast<double>(v);
    }
    return a;
}

template <SymbolName Name, typename Signature>
struct Recording;

template <SymbolName Name, typename R, typename... A>
struct Recording<Name, R(A...)> {
    static R call(A... args) {
        Recorder& r = recorder();
        Call c{Name.text, {toArg(args)...}, {}};
        const std::string name = Name.text;
        if (name == "appendCommands" || name == "updatePaint") {
            const void* buffer = name == "appendCommands" ? c.args[0].pointer : c.args[3].pointer;
            if (buffer != nullptr) {
                const auto* b = static_cast<const uint8_t*>(buffer);
                c.bytes.assign(b, b + 1024);
            }
        }
        r.calls.push_back(c);
        auto answer = r.answers.find(name);
        if constexpr (std::is_void_v<R>) {
            if (answer != r.answers.end()) answer->second(c);
        } else if constexpr (std::is_pointer_v<R>) {
            if (answer != r.answers.end()) {
                return reinterpret_cast<R>(static_cast<uintptr_t>(answer->second(c)));
            }
            return reinterpret_cast<R>(r.nextHandle += 0x10);
        } else if constexpr (std::is_class_v<R>) {
            R out{};
            // Small records (boxes, sizes) answer what the test stored; larger
            // ones answer zeroes unless a test gives the symbol an answer.
            if constexpr (sizeof(R) <= sizeof(float) * 4) {
                auto record = r.records.find(name);
                if (record != r.records.end()) std::memcpy(&out, record->second.data(), sizeof(R));
            }
            return out;
        } else if constexpr (std::is_same_v<R, bool>) {
            return answer != r.answers.end() ? answer->second(c) != 0 : true;
        } else if constexpr (std::is_class_v<R>) {
            if (answer != r.answers.end()) answer->second(c);
            return R{};
        } else if constexpr (std::is_floating_point_v<R>) {
            return answer != r.answers.end() ? static_cast<R>(answer->second(c)) : R{};
        } else {
            return answer != r.answers.end() ? static_cast<R>(answer->second(c)) : R{};
        }
    }
};

class FakeSymbolSource : public SymbolSource {
public:
    FakeSymbolSource() {
        recorder() = Recorder{};
        addRenderSymbols();
        addTextSymbols();
        addLayoutSymbols();
        addScriptSymbols();
        addRuntimeSymbols();
        addAudioSymbols();
        addViewModelSymbols();
        add<"kavoDeferredSessionBindRenderContext", void(NativeHandle, NativeHandle)>();
        add<"kavoDeferredFlushDestroysAll", void()>();
    }

    void* lookup(const char* name) override {
        ++lookups_[name];
        if (absent_.count(name) != 0) return nullptr;
        auto it = symbols_.find(name);
        return it == symbols_.end() ? nullptr : it->second;
    }

    // Makes a symbol missing from the library.
    void remove(const std::string& name) { absent_.insert(name); }
    void restore(const std::string& name) { absent_.erase(name); }
    int lookups(const std::string& name) const {
        auto it = lookups_.find(name);
        return it == lookups_.end() ? 0 : it->second;
    }
    Recorder& log() { return recorder(); }

private:
    template <SymbolName Name, typename Signature>
    void add() {
        symbols_[Name.text] = reinterpret_cast<void*>(&Recording<Name, Signature>::call);
    }
    void addRenderSymbols();
    void addTextSymbols();
    void addLayoutSymbols();
    void addScriptSymbols();
    void addRuntimeSymbols();
    void addAudioSymbols();
    void addViewModelSymbols();

    std::map<std::string, void*> symbols_;
    std::set<std::string> absent_;
    std::map<std::string, int> lookups_;
};

}  // namespace kavo::native::testing
