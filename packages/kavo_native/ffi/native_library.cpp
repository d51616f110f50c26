#include "kavo_native/ffi/native_library.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "kavo_native/ffi/debug_print.hpp"

namespace kavo::native {

namespace {

class NoSymbols : public SymbolSource {
public:
    void* lookup(const char*) override { return nullptr; }
};

}  // namespace

NativeLibrary::~NativeLibrary() {
    dlclose(handle_);
}

std::unique_ptr<NativeLibrary> NativeLibrary::open(const std::string& path, std::string* error) {
    // RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) {
            const char* e = dlerror();
            *error = e != nullptr ? e : "unknown error";
        }
        return nullptr;
    }
    return std::unique_ptr<NativeLibrary>(new NativeLibrary(handle, path));
}

void* NativeLibrary::lookup(const char* name) {
    dlerror();
    return dlsym(handle_, name);
}

std::vector<std::string> nativeLibraryCandidates() {
    std::vector<std::string> out;
    if (const char* env = std::getenv(kNativeLibraryVariable); env != nullptr && *env != '\0') {
        out.emplace_back(env);
    }
    out.emplace_back(kNativeLibraryFile);
    // Beside the program and in the build tree's native/ folder above it.
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto dir = exe.parent_path();
        out.push_back((dir / kNativeLibraryFile).string());
        out.push_back((dir / ".." / "native" / kNativeLibraryFile).lexically_normal().string());
        out.push_back(
            (dir / ".." / ".." / "native" / kNativeLibraryFile).lexically_normal().string());
    }
    for (const char* base : {"", "../", "../../", "build/"}) {
        out.push_back(std::string(base) + "native/" + kNativeLibraryFile);
    }
    return out;
}

std::string nativeLibraryFailureBanner() {
    const std::string rule(72, '=');
    return rule + "\n" +
           "\x1b[31;1mKavo Native: Failed to open dynamic library\x1b[0m\n"
           "\x1b[33mLibrary: " +
           kNativeLibraryFile +
           "\x1b[0m\n"
           "To fix this issue, run the following command:\n"
           "\x1b[36;1mcmake --build build --target kavo_native_runtime --verbose "
           "--clean-first\x1b[0m\n"
           "See the troubleshooting section in the docs for more information:\n"
           "\x1b[36;1mdocs/architecture.md\x1b[0m\n" +
           rule;
}

SymbolSource& DynamicLibraryHelper::open() {
    static std::once_flag once;
    static std::unique_ptr<SymbolSource> library;
    std::call_once(once, [] {
        for (const auto& path : nativeLibraryCandidates()) {
            if (auto lib = NativeLibrary::open(path)) {
                library = std::move(lib);
                return;
            }
        }
        debugPrint(nativeLibraryFailureBanner());
        library = std::make_unique<NoSymbols>();
    });
    return *library;
}

}  // namespace kavo::native
