// Where the audio assets and the player take the native audio layer from.
#pragma once

#include "kavo_native/audio/audio_contracts.hpp"

namespace kavo::model {

using native::AudioBackend;
using native::AudioEngine;
using native::AudioSound;
using native::AudioSource;
using native::BufferedAudioSource;

// Null until one is installed; not owned.
void setAudioBackend(AudioBackend* backend);
AudioBackend* audioBackend();

}  // namespace kavo::model
