// Decoding document assets next to the reference command-line decoders on
// the same files: ImageAsset.decode (the toolkit image and the native render
// image) of 4096 x 4096 PNG, JPEG and WebP files against pngtopam, djpeg and
// dwebp, and a 5-minute FLAC to its buffered source against flac -d.
// The figures compared are CPU time (user + system): ours of the whole
// process, whose threads include the library's decode threads, the peers'
// of their process. The machine is shared, so wall time mostly measures the
// other work; it is reported beside (wall_ms) for the latency one decode has.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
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

double cpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

struct Spent {
    double cpu = 0;
    double wall = 0;
    Spent& operator+=(const Spent& other) {
        cpu += other.cpu;
        wall += other.wall;
        return *this;
    }
};

// The time this process spends on the work.
template <class Work>
Spent spentOn(Work&& work) {
    const double cpu = processCpuSeconds();
    const auto start = Clock::now();
    std::forward<Work>(work)();
    return {processCpuSeconds() - cpu, secondsSince(start)};
}

// Runs a command with its output thrown away; the time its process took,
// negative when it failed.
Spent runPeer(const std::vector<std::string>& command) {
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
        return {-1, -1};
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
    return {cpuSeconds(usage), secondsSince(start)};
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

void reportSideBySide(benchmark::State& state, const Spent& ours, const Spent& peer,
                      std::size_t bytes) {
    const auto average = benchmark::Counter::kAvgIterations;
    state.counters["ours_ms"] = benchmark::Counter(ours.cpu * 1e3, average);
    state.counters["peer_ms"] = benchmark::Counter(peer.cpu * 1e3, average);
    state.counters["ratio"] = peer.cpu > 0 ? ours.cpu / peer.cpu : 0;
    state.counters["ours_wall_ms"] = benchmark::Counter(ours.wall * 1e3, average);
    state.counters["peer_wall_ms"] = benchmark::Counter(peer.wall * 1e3, average);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// ImageAsset.decode: both forms of the bytes, as the editor decodes them.
void imageDecode(benchmark::State& state, const char* file, std::vector<std::string> peer) {
    auto& files = BenchFiles::get();
    const auto bytes = readFile(files.directory / file);
    peer.push_back((files.directory / file).string());
    Spent ours;
    Spent theirs;
    // In a document, as the editor decodes it: a detached asset lets its
    // images go at once.
    kavo::model::KavoFile document;
    for (auto _ : state) {
        auto asset = document.addObject(std::make_shared<kavo::model::ImageAsset>());
        bool decoded = false;
        const Spent spent = spentOn([&] { decoded = asset->decode(bytes); });
        if (!decoded || asset->renderImage() == nullptr || asset->image() == nullptr) {
            state.SkipWithError("decode failed");
        }
        document.removeObject(*asset);
        ours += spent;
        state.SetIterationTime(spent.cpu);
        const Spent peerSpent = runPeer(peer);
        if (peerSpent.cpu < 0) state.SkipWithError("peer failed");
        theirs += peerSpent;
    }
    state.SetLabel("peer: " + peer.front());
    reportSideBySide(state, ours, theirs, bytes.size());
}

void BM_ImageAssetDecodePng(benchmark::State& state) {
    imageDecode(state, "picture.png", {"pngtopam"});
}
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
    Spent ours;
    Spent theirs;
    for (auto _ : state) {
        void* buffered = nullptr;
        void* decode = nullptr;
        void* source = nullptr;
        const Spent spent = spentOn([&] {
            source = audio.loadAudioSource(bytes.data(), bytes.size());
            decode = audio.makeBufferedAudio(source, 44100);
            while (audio.bufferedDecodeStatus(decode) == KAVO_AUDIO_DECODING) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            buffered = audio.takeBufferedAudio(decode);
        });
        if (buffered == nullptr) state.SkipWithError("decode failed");
        audio.deleteBufferedAudio(buffered);
        audio.deleteBufferedDecode(decode);
        audio.deleteAudioSource(source);
        ours += spent;
        state.SetIterationTime(spent.cpu);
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
