#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kavo_native/ffi/symbol_source.hpp"

namespace kavo::native {

// Our libkavo_native.so, opened with its own handle: symbols are resolved in
// the library itself, never in the rest of the process. Kept for the process.
class NativeLibrary : public SymbolSource {
public:
    ~NativeLibrary() override;
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // Null when the file cannot be opened; `error` then says why.
    static std::unique_ptr<NativeLibrary> open(const std::string& path,
                                               std::string* error = nullptr);

    void* lookup(const char* name) override;
    const std::string& path() const { return path_; }

private:
    NativeLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    std::string path_;
};

// Environment variable naming the library file to open.
inline constexpr const char* kNativeLibraryVariable = "KAVO_NATIVE_LIBRARY";
inline constexpr const char* kNativeLibraryFile = "libkavo_native.so";

// The files tried in order: the variable's path, the loader's own search for
// the file name, beside the program and in a native/ folder one or two levels
// above it, then under a few folders relative to the working one.
std::vector<std::string> nativeLibraryCandidates();

// The banner printed when no candidate opens.
std::string nativeLibraryFailureBanner();

struct DynamicLibraryHelper {
    // The process-wide library, opened on first use. When nothing opens, the
    // banner goes to the debug log once and a source without symbols is kept,
    // so every required lookup fails with NativeSymbolError.
    static SymbolSource& open();
};

}  // namespace kavo::native
