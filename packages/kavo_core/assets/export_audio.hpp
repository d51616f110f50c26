#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/generated/export_audio_base.hpp"

namespace kavo::model {

// Stored as indices in formatValue and exportFormatValue; indices outside
// the table read as unknown.
enum class AudioContainerFormat : uint8_t { unknown = 0, wav = 1, flac = 2, mp3 = 3 };
// Stored in exportQualityValue; outside the table reads as low.
enum class AudioQuality : uint8_t { low = 0, medium = 1, high = 2 };
std::string audioContainerFormatText(AudioContainerFormat format);
std::string audioQualityText(AudioQuality quality);

// The export layer shared by audio assets and clips.
class ExportAudio : public ExportAudioBase {
public:
    AudioContainerFormat exportFormat() const;
    void setExportFormat(AudioContainerFormat format);
    AudioQuality exportQuality() const;
    void setExportQuality(AudioQuality quality);
    // The format exported for `unknown`: the source's (none for a clip
    // without an asset).
    virtual std::optional<AudioContainerFormat> sourceFormat() const = 0;
    std::string fileExtension() const override;
};

// Seconds to whole microseconds, halves away from zero; not finite reads as 0.
int64_t secondsToMicros(double seconds);
// A clip time in microseconds; none when not finite, negative or too large.
std::optional<int64_t> clipTimeMicros(double seconds);

}  // namespace kavo::model
