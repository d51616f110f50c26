#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_core/assets/audio_asset.hpp"
#include "kavo_core/assets/audio_backend.hpp"
#include "kavo_core/assets/audio_player.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {
namespace {

// The engine's frame clock is the test's clock: it moves only when told.
struct EngineLog {
    int64_t frames = 0;
    std::vector<std::string> calls;
    struct Play {
        int64_t start;
        int64_t end;
        int64_t sourceStart;
    };
    std::vector<Play> plays;
    std::vector<double> volumes;
    bool completeAll = false;
    int soundsAlive = 0;
};

class FakeSound : public AudioSound {
public:
    explicit FakeSound(EngineLog& log) : log_(log) { ++log_.soundsAlive; }
    ~FakeSound() override { --log_.soundsAlive; }
    void setVolume(double volume) override { log_.volumes.push_back(volume); }
    bool completed() const override { return log_.completeAll; }
    void stop(int64_t fadeFrames) override { log_.calls.push_back("stop " + std::to_string(fadeFrames)); }

private:
    EngineLog& log_;
};

class FakeEngine : public AudioEngine {
public:
    explicit FakeEngine(EngineLog& log) : log_(log) {}
    void monitorLevels() override { log_.calls.push_back("monitor"); }
    int64_t timeInFrames() const override { return log_.frames; }
    int sampleRate() const override { return 44100; }
    std::unique_ptr<AudioSound> play(BufferedAudioSource&, int64_t start, int64_t end,
                                     int64_t sourceStart) override {
        log_.plays.push_back({start, end, sourceStart});
        return std::make_unique<FakeSound>(log_);
    }
    void stop() override { log_.calls.push_back("engine stop"); }
    void dispose() override { log_.calls.push_back("dispose"); }

private:
    EngineLog& log_;
};

class FakeBuffered : public BufferedAudioSource {
public:
    explicit FakeBuffered(int64_t micros) : micros_(micros) {}
    int64_t durationMicros() const override { return micros_; }

private:
    int64_t micros_;
};

// A streaming source whose conversion completes when the test says so.
class FakeStreaming : public AudioSource {
public:
    std::function<void(std::unique_ptr<BufferedAudioSource>)> pending;
    void makeBuffered(int, std::function<void(std::unique_ptr<BufferedAudioSource>)> done) override {
        pending = std::move(done);
    }
};

class FakeBackend : public AudioBackend {
public:
    EngineLog* log = nullptr;
    std::vector<FakeStreaming*> sources;
    std::unique_ptr<AudioSource> loadAudioSource(std::span<const uint8_t> bytes) override {
        if (bytes.empty()) return nullptr;
        auto source = std::make_unique<FakeStreaming>();
        sources.push_back(source.get());
        return source;
    }
    std::unique_ptr<AudioEngine> initAudioDevice(int, int) override {
        return log != nullptr ? std::make_unique<FakeEngine>(*log) : nullptr;
    }
};

// The player's update timer runs on the application's event loop, as in
// the editor.
class AudioPlayerTest : public ::testing::Test {
protected:
    AudioPlayerTest() {
        if (QCoreApplication::instance() == nullptr) {
            application = std::make_unique<QCoreApplication>(argc, nullptr);
        }
        backend.log = &log;
        setAudioBackend(&backend);
        player = AudioPlayer::make();
    }
    ~AudioPlayerTest() override {
        player.reset();
        setAudioBackend(nullptr);
    }

    int argc = 0;
    std::unique_ptr<QCoreApplication> application;
    EngineLog log;
    FakeBackend backend;
    std::unique_ptr<AudioPlayer> player;
};

TEST_F(AudioPlayerTest, MakingOpensTheDeviceAndPublishesThePlayer) {
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(log.calls, std::vector<std::string>{"monitor"});
    EXPECT_EQ(AudioPlayer::latest().value(), player.get());
    backend.log = nullptr;
    EXPECT_EQ(AudioPlayer::make(), nullptr) << "no device";
    EXPECT_EQ(AudioPlayer::makeLatest(nullptr), nullptr);
    EXPECT_EQ(AudioPlayer::latest().value(), nullptr);
}

TEST_F(AudioPlayerTest, FramesFollowStartAndEndTimes) {
    struct Case {
        const char* label;
        int64_t now;
        int64_t start;
        std::optional<int64_t> end;
        bool plays;
        int64_t engineEnd;
        int64_t sourceStart;
    };
    const std::vector<Case> cases = {
        {"to the end", 100, 0, std::nullopt, true, 0, 0},
        {"a range", 1000, 500000, 1500000, true, 1000 + 44100, 22050},
        {"start equal to the duration", 0, 2000000, std::nullopt, true, 0, 88200},
        {"start beyond the duration", 0, 2000001, std::nullopt, false, 0, 0},
        {"negative start reads as the start", 10, -5000000, std::nullopt, true, 0, 0},
        {"negative end reads as the end", 10, 0, -1, true, 0, 0},
        {"huge end", 0, 0, std::numeric_limits<int64_t>::max() / 2, true,
         std::llround(static_cast<double>(std::numeric_limits<int64_t>::max() / 2) * 0.000001 * 44100), 0},
    };
    FakeBuffered source(2000000);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        player->stop();
        log.plays.clear();
        log.frames = row.now;
        player->playBuffered(source, row.start, row.end);
        ASSERT_EQ(log.plays.size(), row.plays ? 1u : 0u);
        EXPECT_EQ(player->isPlaying().value(), row.plays);
        if (!row.plays) continue;
        EXPECT_EQ(log.plays[0].start, row.now);
        EXPECT_EQ(log.plays[0].end, row.engineEnd);
        EXPECT_EQ(log.plays[0].sourceStart, row.sourceStart);
    }
}

TEST_F(AudioPlayerTest, ClipTimesThatAreNotUsableReadAsTheSourcesOwn) {
    struct Case {
        double seconds;
        std::optional<int64_t> micros;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{0.5, 500000},    {-1, std::nullopt},   {std::nan(""), std::nullopt},
                          {inf, std::nullopt}, {-inf, std::nullopt}, {1e300, std::nullopt}};
    for (const auto& row : cases) EXPECT_EQ(clipTimeMicros(row.seconds), row.micros) << row.seconds;
}

TEST_F(AudioPlayerTest, PositionAndProgressFollowTheEngineClock) {
    FakeBuffered source(1000000);
    log.frames = 44100;
    player->playBuffered(source, 0, std::nullopt, 0.5);
    EXPECT_EQ(log.volumes, std::vector<double>{0.5});
    EXPECT_TRUE(player->isTimerRunning());
    log.frames = 44100 + 22050;
    player->tick();
    EXPECT_EQ(player->position().value(), 500000);
    EXPECT_DOUBLE_EQ(player->progress().value(), 0.5);
    log.frames = 44100 * 5;
    player->tick();
    EXPECT_DOUBLE_EQ(player->progress().value(), 1.0) << "clamped";

    // The timer drives the turns: once every sound completed, it stops.
    log.completeAll = true;
    QCoreApplication::processEvents();
    EXPECT_FALSE(player->isPlaying().value());
    EXPECT_EQ(player->position().value(), 0);
    EXPECT_EQ(player->progress().value(), 0);
    EXPECT_FALSE(player->isTimerRunning());
    EXPECT_EQ(log.soundsAlive, 0);
}

TEST_F(AudioPlayerTest, FullVolumeIsNotSentAndStopEndsEverySound) {
    FakeBuffered source(1000000);
    player->playBuffered(source, 0);
    player->playBuffered(source, 0, std::nullopt, 1.0);
    EXPECT_TRUE(log.volumes.empty());
    EXPECT_EQ(player->soundCount(), 2u);
    log.calls.clear();
    player->stop();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"stop 0", "stop 0", "engine stop"}));
    EXPECT_EQ(log.soundsAlive, 0);
}

TEST_F(AudioPlayerTest, DisposingTwiceDoesNothingMore) {
    player->dispose();
    EXPECT_EQ(AudioPlayer::latest().value(), nullptr);
    EXPECT_EQ(player->engineTimeInSeconds(), 0);
    const auto calls = log.calls;
    player->dispose();
    EXPECT_EQ(log.calls, calls);
    FakeBuffered source(10);
    player->playBuffered(source, 0);
    EXPECT_FALSE(player->isPlaying().value()) << "no engine, no playing";
}

// The buffered conversion completes later: a stale one is dropped.
TEST_F(AudioPlayerTest, AssetsPlayOnlyOnceDecodedAndDropStaleConversions) {
    KavoFile file;
    file.addObject(std::make_shared<Backboard>());
    auto asset = file.addObject(std::make_shared<AudioAsset>());
    player->play(*asset);
    EXPECT_FALSE(player->isPlaying().value()) << "nothing decoded yet";

    asset->decode(std::vector<uint8_t>{1});
    ASSERT_EQ(backend.sources.size(), 1u);
    auto first = backend.sources[0]->pending;
    asset->decode(std::vector<uint8_t>{2});
    ASSERT_EQ(backend.sources.size(), 2u);
    first(std::make_unique<FakeBuffered>(5));
    EXPECT_EQ(asset->bufferedSource(), nullptr) << "stale";
    backend.sources[1]->pending(std::make_unique<FakeBuffered>(7));
    ASSERT_NE(asset->bufferedSource(), nullptr);
    EXPECT_EQ(asset->bufferedSource()->durationMicros(), 7);

    EXPECT_TRUE(player->playExportAudio(*asset));
    EXPECT_TRUE(player->isPlaying().value());

    auto clip = asset->getClip("c", std::nan(""), -3);
    file.addObject(clip);
    log.plays.clear();
    EXPECT_TRUE(player->playExportAudio(*clip));
    ASSERT_EQ(log.plays.size(), 1u);
    EXPECT_EQ(log.plays[0].end, 0) << "a negative end plays to the end";
    EXPECT_EQ(log.plays[0].sourceStart, 0) << "NaN starts at the start";

    // Removal releases the sources; a conversion finishing later is dropped.
    asset->decode(std::vector<uint8_t>{3});
    auto late = backend.sources.back()->pending;
    file.removeObject(*asset);
    EXPECT_EQ(asset->bufferedSource(), nullptr);
    EXPECT_EQ(asset->streamingSource(), nullptr);
    late(std::make_unique<FakeBuffered>(9));
    EXPECT_EQ(asset->bufferedSource(), nullptr);
}

}  // namespace
}  // namespace kavo::model
