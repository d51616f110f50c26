// The audio symbols of libkavo_native: sources decoded from file bytes
// (WAV, FLAC, MP3), their fully decoded buffered form, and the engine that
// mixes sounds on the audio device's thread.
//
// Buffered decoding runs on a thread of its own: the caller polls the
// decode's status and takes the result once it is done. A decode whose
// samples would pass the sample limit fails instead of exhausting memory.
#pragma once

#include <stdint.h>

#include "kavo_native/kavo_native_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KavoAudioSource KavoAudioSource;
typedef struct KavoBufferedDecode KavoBufferedDecode;
typedef struct KavoBufferedAudio KavoBufferedAudio;
typedef struct KavoAudioEngine KavoAudioEngine;
typedef struct KavoAudioSound KavoAudioSound;

// Status of a buffered decode.
#define KAVO_AUDIO_DECODING 0
#define KAVO_AUDIO_DECODED 1
#define KAVO_AUDIO_DECODE_FAILED (-1)

// Null when the bytes are no sound the decoder reads. Copies the bytes.
KAVO_NATIVE_EXPORT KavoAudioSource* loadAudioSource(const uint8_t* bytes, uint64_t length);
KAVO_NATIVE_EXPORT void deleteAudioSource(KavoAudioSource* source);
// Starts decoding every sample, resampled to stereo at the rate.
KAVO_NATIVE_EXPORT KavoBufferedDecode* makeBufferedAudio(KavoAudioSource* source, uint32_t sampleRate);
KAVO_NATIVE_EXPORT int32_t bufferedDecodeStatus(KavoBufferedDecode* decode);
// The result once decoded (null before, after a failure, or when taken).
KAVO_NATIVE_EXPORT KavoBufferedAudio* takeBufferedAudio(KavoBufferedDecode* decode);
// Cancels a running decode and waits for its thread.
KAVO_NATIVE_EXPORT void deleteBufferedDecode(KavoBufferedDecode* decode);
KAVO_NATIVE_EXPORT uint64_t bufferedAudioDurationMicros(KavoBufferedAudio* audio);
// The audio stays alive while sounds still play it.
KAVO_NATIVE_EXPORT void deleteBufferedAudio(KavoBufferedAudio* audio);

// Null when no device can be opened.
KAVO_NATIVE_EXPORT KavoAudioEngine* initAudioDevice(uint32_t channels, uint32_t sampleRate);
KAVO_NATIVE_EXPORT void audioEngineMonitorLevels(KavoAudioEngine* engine);
KAVO_NATIVE_EXPORT float audioEngineLevel(KavoAudioEngine* engine);
KAVO_NATIVE_EXPORT uint64_t audioEngineTimeInFrames(KavoAudioEngine* engine);
KAVO_NATIVE_EXPORT uint32_t audioEngineSampleRate(KavoAudioEngine* engine);
// endFrame 0 plays to the end of the audio.
KAVO_NATIVE_EXPORT KavoAudioSound* audioEnginePlay(KavoAudioEngine* engine, KavoBufferedAudio* audio,
                                                   uint64_t startFrame, uint64_t endFrame,
                                                   uint64_t sourceStartFrame);
KAVO_NATIVE_EXPORT void audioEngineStop(KavoAudioEngine* engine);
// Closes the device; sounds of it still held stop.
KAVO_NATIVE_EXPORT void deleteAudioEngine(KavoAudioEngine* engine);
KAVO_NATIVE_EXPORT void audioSoundSetVolume(KavoAudioSound* sound, float volume);
KAVO_NATIVE_EXPORT bool audioSoundCompleted(KavoAudioSound* sound);
KAVO_NATIVE_EXPORT void audioSoundStop(KavoAudioSound* sound, uint64_t fadeFrames);
KAVO_NATIVE_EXPORT void deleteAudioSound(KavoAudioSound* sound);

#ifdef __cplusplus
}  // extern "C"
#endif
