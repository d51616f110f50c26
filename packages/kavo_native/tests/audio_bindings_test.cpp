#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "fake_symbol_source.hpp"
#include "kavo_native/audio/audio_bindings.hpp"
#include "kavo_native/kavo_audio_abi.h"

namespace kavo::native {
namespace {

using testing::FakeSymbolSource;

// Keeps the poll steps so the test turns the 10 ms timer by hand.
struct ManualPoller {
    struct Entry {
        std::weak_ptr<void> alive;
        std::function<bool()> step;
        bool ended = false;
    };
    std::vector<Entry> entries;
    AudioPoller poller() {
        return [this](std::weak_ptr<void> alive, std::function<bool()> step) {
            entries.push_back({std::move(alive), std::move(step)});
        };
    }
    // One timer tick of every poll still running.
    void tick() {
        for (auto& entry : entries) {
            if (entry.ended) continue;
            entry.ended = entry.alive.expired() || !entry.step();
        }
    }
    bool running() const {
        for (const auto& entry : entries) {
            if (!entry.ended) return true;
        }
        return false;
    }
};

class AudioBindingsTest : public ::testing::Test {
protected:
    FakeSymbolSource symbols;
    AudioBindings bindings{symbols};
    ManualPoller polls;
    FFIAudioBackend backend{bindings, polls.poller()};
    const std::vector<uint8_t> bytes{1, 2, 3};
};

TEST_F(AudioBindingsTest, DecodesArePolledUntilTheyEnd) {
    struct Case {
        const char* label;
        int32_t finalStatus;
        bool delivered;
    };
    const Case cases[] = {
        {"decoded", KAVO_AUDIO_DECODED, true},
        {"failed", KAVO_AUDIO_DECODE_FAILED, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        symbols.log().calls.clear();
        int32_t status = KAVO_AUDIO_DECODING;
        symbols.log().answers["bufferedDecodeStatus"] = [&](const auto&) { return status; };
        symbols.log().answers["bufferedAudioDurationMicros"] = [](const auto&) { return 1500; };
        auto source = backend.loadAudioSource(bytes);
        ASSERT_NE(source, nullptr);
        int deliveries = 0;
        std::unique_ptr<BufferedAudioSource> result;
        source->makeBuffered(44100, [&](std::unique_ptr<BufferedAudioSource> buffered) {
            ++deliveries;
            result = std::move(buffered);
        });
        polls.tick();
        polls.tick();
        EXPECT_TRUE(polls.running());
        EXPECT_EQ(deliveries, 0);
        status = row.finalStatus;
        polls.tick();
        EXPECT_FALSE(polls.running()) << "the polling ends with the decode";
        EXPECT_EQ(deliveries, 1);
        EXPECT_EQ(result != nullptr, row.delivered);
        EXPECT_EQ(symbols.log().count("takeBufferedAudio"), row.delivered ? 1u : 0u);
        if (result) {
            EXPECT_EQ(result->durationMicros(), 1500);
        }
        polls.tick();
        EXPECT_EQ(deliveries, 1);
        result.reset();
        source.reset();
        EXPECT_EQ(symbols.log().count("deleteBufferedAudio"), row.delivered ? 1u : 0u);
        EXPECT_EQ(symbols.log().count("deleteBufferedDecode"), 1u);
        EXPECT_EQ(symbols.log().count("deleteAudioSource"), 1u);
    }
}

TEST_F(AudioBindingsTest, DroppingTheSourceCancelsItsDecode) {
    symbols.log().answers["bufferedDecodeStatus"] = [](const auto&) { return KAVO_AUDIO_DECODING; };
    auto source = backend.loadAudioSource(bytes);
    int deliveries = 0;
    source->makeBuffered(44100, [&](std::unique_ptr<BufferedAudioSource>) { ++deliveries; });
    source.reset();
    EXPECT_EQ(symbols.log().count("deleteBufferedDecode"), 1u);
    polls.tick();
    EXPECT_FALSE(polls.running());
    EXPECT_EQ(deliveries, 0);
    EXPECT_EQ(symbols.log().count("bufferedDecodeStatus"), 0u);
}

TEST_F(AudioBindingsTest, NothingIsMadeOfWhatTheLibraryRefuses) {
    symbols.log().answers["loadAudioSource"] = [](const auto&) { return 0; };
    symbols.log().answers["initAudioDevice"] = [](const auto&) { return 0; };
    EXPECT_EQ(backend.loadAudioSource(bytes), nullptr);
    EXPECT_EQ(backend.loadAudioSource({}), nullptr);
    EXPECT_EQ(backend.initAudioDevice(2, 44100), nullptr);
    symbols.log().answers.erase("loadAudioSource");
    symbols.log().answers["makeBufferedAudio"] = [](const auto&) { return 0; };
    auto source = backend.loadAudioSource(bytes);
    bool deliveredNone = false;
    source->makeBuffered(44100, [&](std::unique_ptr<BufferedAudioSource> b) { deliveredNone = b == nullptr; });
    EXPECT_TRUE(deliveredNone);
    EXPECT_FALSE(polls.running());
}

TEST_F(AudioBindingsTest, EngineAndSoundsReleaseTheirHandlesOnce) {
    symbols.log().answers["audioEngineSampleRate"] = [](const auto&) { return 44100; };
    symbols.log().answers["audioEngineTimeInFrames"] = [](const auto&) { return 882; };
    symbols.log().answers["bufferedDecodeStatus"] = [](const auto&) { return KAVO_AUDIO_DECODED; };
    auto engine = backend.initAudioDevice(2, 44100);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->sampleRate(), 44100);
    EXPECT_EQ(engine->timeInFrames(), 882);
    auto source = backend.loadAudioSource(bytes);
    std::unique_ptr<BufferedAudioSource> buffered;
    source->makeBuffered(44100, [&](std::unique_ptr<BufferedAudioSource> b) { buffered = std::move(b); });
    polls.tick();
    ASSERT_NE(buffered, nullptr);
    auto sound = engine->play(*buffered, 10, 0, 5);
    ASSERT_NE(sound, nullptr);
    const auto play = symbols.log().named("audioEnginePlay").at(0);
    EXPECT_EQ(play.number(2), 10);
    EXPECT_EQ(play.number(4), 5);
    sound->setVolume(0.25);
    sound->stop(0);
    sound.reset();
    EXPECT_EQ(symbols.log().count("deleteAudioSound"), 1u);
    engine->dispose();
    engine->dispose();
    EXPECT_EQ(engine->sampleRate(), 0);
    engine.reset();
    EXPECT_EQ(symbols.log().count("deleteAudioEngine"), 1u);
}

}  // namespace
}  // namespace kavo::native
