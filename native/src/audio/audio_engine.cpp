#include "audio_engine.hpp"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kavo::native::audio {

namespace {

struct MemoryFile {
    std::span<const uint8_t> bytes;
    sf_count_t pos = 0;
};

sf_count_t memoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->bytes.size());
    sf_count_t to = offset;
    if (whence == SEEK_CUR) to = f->pos + offset;
    if (whence == SEEK_END) to = size + offset;
    if (to < 0 || to > size) return -1;
    f->pos = to;
    return f->pos;
}

sf_count_t memoryRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(size - f->pos, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(ptr, f->bytes.data() + f->pos, static_cast<std::size_t>(n));
    f->pos += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

SF_VIRTUAL_IO memoryIo{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};

// An open sound over the bytes; closed with its owner.
class SoundFile {
public:
    explicit SoundFile(std::span<const uint8_t> bytes) : file_{bytes} {
        std::memset(&info_, 0, sizeof info_);
        if (!bytes.empty()) handle_ = sf_open_virtual(&memoryIo, SFM_READ, &info_, &file_);
    }
    ~SoundFile() {
        if (handle_ != nullptr) sf_close(handle_);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    bool ok() const { return handle_ != nullptr && info_.channels > 0 && info_.samplerate > 0; }
    SNDFILE* handle() const { return handle_; }
    const SF_INFO& info() const { return info_; }

private:
    MemoryFile file_;
    SF_INFO info_;
    SNDFILE* handle_ = nullptr;
};

// SDL's audio subsystem, counted across engines.
std::mutex& sdlAudioMutex() {
    static std::mutex mutex;
    return mutex;
}

void engineCallback(void* user, Uint8* stream, int length) {
    static_cast<Engine*>(user)->mix(reinterpret_cast<float*>(stream),
                                    length / static_cast<int>(2 * sizeof(float)));
}

}  // namespace

int64_t BufferedSamples::durationMicros() const {
    if (sampleRate == 0) return 0;
    return static_cast<int64_t>(std::llround(static_cast<double>(frames()) * 1e6 / sampleRate));
}

bool probeSound(std::span<const uint8_t> bytes) { return SoundFile(bytes).ok(); }

std::shared_ptr<BufferedSamples> decodeSound(std::span<const uint8_t> bytes, uint32_t sampleRate,
                                             const std::atomic<bool>& cancelled, int64_t maxSamples) {
    SoundFile file(bytes);
    if (!file.ok() || sampleRate == 0) return nullptr;
    const SF_INFO& info = file.info();
    const int channels = info.channels;
    // What the header claims decides before anything is allocated: the file's
    // own samples and the resampled stereo ones both stay under the limit.
    const double ratio = static_cast<double>(sampleRate) / info.samplerate;
    const double claimedOut = static_cast<double>(info.frames) * ratio * 2;
    const auto limit = static_cast<double>(maxSamples);
    if (info.frames < 0 || static_cast<double>(info.frames) * channels > limit || claimedOut > limit) {
        return nullptr;
    }
    // Grown as samples arrive: the claim alone reserves little.
    std::vector<float> raw;
    raw.reserve(static_cast<std::size_t>(std::min<int64_t>(info.frames * channels, int64_t{1} << 20)));
    std::vector<float> chunk(static_cast<std::size_t>(4096) * static_cast<std::size_t>(channels));
    for (;;) {
        if (cancelled.load()) return nullptr;
        const sf_count_t got = sf_readf_float(file.handle(), chunk.data(), 4096);
        if (got <= 0) break;
        // The claim may lie: the decoded samples are counted too.
        if (static_cast<int64_t>(raw.size()) + got * channels > maxSamples) return nullptr;
        raw.insert(raw.end(), chunk.begin(), chunk.begin() + got * channels);
    }
    const int64_t inFrames = static_cast<int64_t>(raw.size()) / channels;
    const auto outFrames = static_cast<int64_t>(std::floor(static_cast<double>(inFrames) * ratio));
    if (outFrames * 2 > maxSamples) return nullptr;
    auto samples = std::make_shared<BufferedSamples>();
    samples->sampleRate = sampleRate;
    samples->stereo.resize(static_cast<std::size_t>(outFrames) * 2);
    auto at = [&](int64_t frame, int channel) {
        frame = std::clamp<int64_t>(frame, 0, inFrames - 1);
        return raw[static_cast<std::size_t>(frame * channels + std::min(channel, channels - 1))];
    };
    for (int64_t i = 0; i < outFrames; ++i) {
        const double source = static_cast<double>(i) / ratio;
        const auto lower = static_cast<int64_t>(source);
        const auto t = static_cast<float>(source - static_cast<double>(lower));
        for (int c = 0; c < 2; ++c) {
            samples->stereo[static_cast<std::size_t>(i * 2 + c)] =
                at(lower, c) * (1 - t) + at(lower + 1, c) * t;
        }
    }
    return samples;
}

std::unique_ptr<Engine> Engine::open(uint32_t channels, uint32_t sampleRate) {
    if (channels != 2 || sampleRate == 0) return nullptr;
    {
        std::lock_guard lock(sdlAudioMutex());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    }
    std::unique_ptr<Engine> engine(new Engine());
    engine->sampleRate_ = sampleRate;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(sampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = engineCallback;
    want.userdata = engine.get();
    SDL_AudioSpec have;
    engine->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (engine->device_ == 0) return nullptr;
    SDL_PauseAudioDevice(engine->device_, 0);
    return engine;
}

Engine::~Engine() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    stopAll();
    std::lock_guard lock(sdlAudioMutex());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<SoundState> Engine::play(std::shared_ptr<const BufferedSamples> samples,
                                         int64_t startFrame, int64_t endFrame,
                                         int64_t sourceStartFrame) {
    auto sound = std::make_shared<SoundState>();
    sound->samples = std::move(samples);
    sound->startFrame = startFrame;
    sound->endFrame = endFrame;
    sound->sourceStartFrame = std::max<int64_t>(sourceStartFrame, 0);
    std::lock_guard lock(mutex_);
    sounds_.push_back(sound);
    return sound;
}

void Engine::stopAll() {
    std::lock_guard lock(mutex_);
    for (auto& sound : sounds_) sound->completed = true;
    sounds_.clear();
}

void Engine::mix(float* out, int frames) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    const auto first = static_cast<int64_t>(frames_.load());
    {
        std::lock_guard lock(mutex_);
        for (auto& sound : sounds_) {
            const BufferedSamples& samples = *sound->samples;
            const float volume = sound->volume.load();
            for (int i = 0; i < frames; ++i) {
                const int64_t now = first + i;
                if (now < sound->startFrame) continue;
                const int64_t fade = sound->fadeLeft.load();
                const int64_t frame = sound->sourceStartFrame + (now - sound->startFrame);
                if (fade == 0 || frame >= samples.frames() ||
                    (sound->endFrame != 0 && now >= sound->endFrame)) {
                    sound->completed = true;
                    break;
                }
                float gain = volume;
                if (fade > 0) {
                    gain *= static_cast<float>(fade) / static_cast<float>(std::max<int64_t>(sound->fadeTotal.load(), 1));
                    sound->fadeLeft = fade - 1;
                }
                out[i * 2] += samples.stereo[static_cast<std::size_t>(frame * 2)] * gain;
                out[i * 2 + 1] += samples.stereo[static_cast<std::size_t>(frame * 2 + 1)] * gain;
            }
        }
        std::erase_if(sounds_, [](const std::shared_ptr<SoundState>& s) { return s->completed.load(); });
    }
    if (monitor_.load()) {
        float peak = 0;
        for (int i = 0; i < frames * 2; ++i) peak = std::max(peak, std::abs(out[i]));
        level_ = peak;
    }
    frames_ += static_cast<uint64_t>(frames);
}

}  // namespace kavo::native::audio
