// Decoding document assets next to the reference command-line decoders on
// the same files: ImageAsset.decode (the toolkit image and the native render
// image) of 4096 x 4096 PNG, JPEG and WebP files against djpeg and dwebp,
// and a 5-minute FLAC to its buffered source against flac -d. Times are wall
// clock: the buffered decode runs on a thread of the library and the peers
// are processes of their own. Run on a quiet machine for figures that mean
// something; both sides of one iteration see the same load.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_library.hpp"
#include "kavo_core/assets/image_asset.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_native/audio/audio_bindings.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/kavo_audio_abi.h"
#include "kavo_native/render/ffi_factory.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a command with its output thrown away; the seconds it took.
double runPeer(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? secondsSince(start) : -1;
}

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Photograph-like content: gradients with noise, so the codecs work as on
// real pictures.
QImage benchPicture(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const int r = std::clamp(x * 255 / size + noise(random), 0, 255);
            const int g = std::clamp(y * 255 / size + noise(random), 0, 255);
            const int b = std::clamp(128 + static_cast<int>(60 * std::sin(x * 0.01 + y * 0.02)), 0, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

struct BenchFiles {
    BenchFiles() {
        directory = fs::temp_directory_path() / ("kavo_asset_bench_" + std::to_string(getpid()));
        fs::create_directories(directory);
        const QImage picture = benchPicture(4096);
        for (const char* format : {"png", "jpg", "webp"}) {
            const fs::path path = directory / (std::string("picture.") + format);
            picture.save(QString::fromStdString(path.string()), nullptr, 85);
        }
        writeFlac(directory / "sound.flac", 5 * 60);
        library = kavo::bench::openNativeLibrary();
        bindings = std::make_unique<kavo::native::RenderBindings>(*library);
        factory = std::make_unique<kavo::native::FFIFactory>(*bindings, bindings->kavoFactory());
        kavo::model::setPathRenderFactory(factory.get());
    }
    ~BenchFiles() {
        kavo::model::setPathRenderFactory(nullptr);
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
    static BenchFiles& get() {
        static BenchFiles files;
        return files;
    }

    static void writeFlac(const fs::path& path, int seconds) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<float> block(44100 * 2);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (int s = 0; s < seconds; ++s) {
            for (int i = 0; i < 44100; ++i) {
                const float t = static_cast<float>(s * 44100 + i) / 44100.0f;
                block[i * 2] = 0.4f * std::sin(t * 440.0f * 6.2831853f) + noise(random);
                block[i * 2 + 1] = 0.4f * std::sin(t * 660.0f * 6.2831853f) + noise(random);
            }
            sf_writef_float(file, block.data(), 44100);
        }
        sf_close(file);
    }

    fs::path directory;
    std::unique_ptr<kavo::native::NativeLibrary> library;
    std::unique_ptr<kavo::native::RenderBindings> bindings;
    std::unique_ptr<kavo::native::FFIFactory> factory;
};

void reportSideBySide(benchmark::State& state, double ours, double peer, std::size_t bytes) {
    state.counters["ours_ms"] = benchmark::Counter(ours * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["peer_ms"] = benchmark::Counter(peer * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// ImageAsset.decode: both forms of the bytes, as the editor decodes them.
void imageDecode(benchmark::State& state, const char* file, std::vector<std::string> peer) {
    auto& files = BenchFiles::get();
    const auto bytes = readFile(files.directory / file);
    if (!peer.empty()) peer.push_back((files.directory / file).string());
    double ours = 0;
    double theirs = 0;
    // In a document, as the editor decodes it: a detached asset lets its
    // images go at once.
    kavo::model::KavoFile document;
    for (auto _ : state) {
        auto asset = document.addObject(std::make_shared<kavo::model::ImageAsset>());
        const auto start = Clock::now();
        const bool decoded = asset->decode(bytes);
        const double seconds = secondsSince(start);
        if (!decoded || asset->renderImage() == nullptr || asset->image() == nullptr) {
            state.SkipWithError("decode failed");
        }
        document.removeObject(*asset);
        ours += seconds;
        state.SetIterationTime(seconds);
        if (!peer.empty()) theirs += runPeer(peer);
    }
    state.SetLabel(peer.empty() ? "no peer" : "peer: " + peer.front());
    reportSideBySide(state, ours, theirs, bytes.size());
}

void BM_ImageAssetDecodePng(benchmark::State& state) { imageDecode(state, "picture.png", {}); }
void BM_ImageAssetDecodeJpeg(benchmark::State& state) {
    imageDecode(state, "picture.jpg", {"djpeg", "-outfile", "/dev/null"});
}
void BM_ImageAssetDecodeWebp(benchmark::State& state) {
    imageDecode(state, "picture.webp", {"dwebp", "-quiet", "-pam", "-o", "/dev/null"});
}

// The whole FLAC to the buffered source the player plays, through the
// library's exports as the binding drives them (polled every millisecond).
void BM_AudioBufferedDecodeFlac(benchmark::State& state) {
    auto& files = BenchFiles::get();
    const fs::path path = files.directory / "sound.flac";
    const auto bytes = readFile(path);
    kavo::native::AudioBindings audio(*files.library);
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        void* source = audio.loadAudioSource(bytes.data(), bytes.size());
        void* decode = audio.makeBufferedAudio(source, 44100);
        while (audio.bufferedDecodeStatus(decode) == KAVO_AUDIO_DECODING) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        void* buffered = audio.takeBufferedAudio(decode);
        const double seconds = secondsSince(start);
        if (buffered == nullptr) state.SkipWithError("decode failed");
        audio.deleteBufferedAudio(buffered);
        audio.deleteBufferedDecode(decode);
        audio.deleteAudioSource(source);
        ours += seconds;
        state.SetIterationTime(seconds);
        theirs += runPeer({"flac", "-d", "-s", "-f", "-c", path.string()});
    }
    state.SetLabel("peer: flac -d");
    reportSideBySide(state, ours, theirs, bytes.size());
}

}  // namespace

BENCHMARK(BM_ImageAssetDecodePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImageAssetDecodeJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImageAssetDecodeWebp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AudioBufferedDecodeFlac)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
