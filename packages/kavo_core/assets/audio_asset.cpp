#include "kavo_core/assets/audio_asset.hpp"

#include <array>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/store/core_context.hpp"
#include "utilities/json/deserialize_helper.hpp"

namespace kavo::model {

namespace {

AudioBackend*& installedAudioBackend() {
    static AudioBackend* backend = nullptr;
    return backend;
}

}  // namespace

void setAudioBackend(AudioBackend* backend) { installedAudioBackend() = backend; }
AudioBackend* audioBackend() { return installedAudioBackend(); }

int64_t secondsToMicros(double seconds) {
    const double micros = seconds * 1e6;
    if (!std::isfinite(micros) || std::abs(micros) >= 9.2e18) return 0;
    return static_cast<int64_t>(std::llround(micros));
}

std::optional<int64_t> clipTimeMicros(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds * 1e6 >= 9.2e18) return std::nullopt;
    return secondsToMicros(seconds);
}

std::string audioContainerFormatText(AudioContainerFormat format) {
    static constexpr std::array<const char*, 4> names{"unknown", "wav", "flac", "mp3"};
    return std::string("AudioContainerFormat.") + names[static_cast<std::size_t>(format)];
}

std::string audioQualityText(AudioQuality quality) {
    static constexpr std::array<const char*, 3> names{"low", "medium", "high"};
    return std::string("AudioQuality.") + names[static_cast<std::size_t>(quality)];
}

// ---- ExportAudio ----

AudioContainerFormat ExportAudio::exportFormat() const {
    return storedEnum<AudioContainerFormat>(exportFormatValue(), 4);
}

void ExportAudio::setExportFormat(AudioContainerFormat format) {
    if (format != exportFormat()) setExportFormatValue(static_cast<int64_t>(format));
}

AudioQuality ExportAudio::exportQuality() const {
    return storedEnum<AudioQuality>(exportQualityValue(), 3);
}

void ExportAudio::setExportQuality(AudioQuality quality) {
    if (quality != exportQuality()) setExportQualityValue(static_cast<int64_t>(quality));
}

std::string ExportAudio::fileExtension() const {
    AudioContainerFormat format = exportFormat();
    if (format == AudioContainerFormat::unknown) {
        format = sourceFormat().value_or(AudioContainerFormat::unknown);
    }
    switch (format) {
        case AudioContainerFormat::flac:
            return "flac";
        case AudioContainerFormat::mp3:
            return "mp3";
        default:
            return "wav";
    }
}

// ---- AudioAsset ----

AudioAsset::AudioAsset() = default;
AudioAsset::~AudioAsset() = default;

AudioContainerFormat AudioAsset::containerFormat() const {
    return storedEnum<AudioContainerFormat>(formatValue(), 4);
}

bool AudioAsset::decode(std::span<const uint8_t> bytes) {
    setAudioBytes({bytes.begin(), bytes.end()});
    return streamingSource_ != nullptr;
}

void AudioAsset::setAudioBytes(std::vector<uint8_t> bytes) {
    if (audioBytes_ == bytes) return;
    audioBytes_ = std::move(bytes);
    streamingSource_.reset();
    auto* backend = audioBackend();
    streamingSource_ = backend != nullptr ? backend->loadAudioSource(*audioBytes_) : nullptr;
    sourcesNotifier_.notifyListeners();
    // Counted, not compared by address: a new source may reuse the old one's.
    const uint64_t generation = ++sourceGeneration_;
    if (AudioSource* started = streamingSource_.get()) {
        std::weak_ptr<core::Core> self = weak_from_this();
        started->makeBuffered(44100, [self, generation](std::unique_ptr<BufferedAudioSource> buffered) {
            auto held = std::static_pointer_cast<AudioAsset>(self.lock());
            // Bytes replaced (or the asset gone) meanwhile: the result is stale.
            if (held == nullptr || held->sourceGeneration_ != generation ||
                held->streamingSource_ == nullptr || buffered == nullptr) {
                return;
            }
            held->bufferedSource_ = std::move(buffered);
            held->sourcesNotifier_.notifyListeners();
        });
    }
    updateState();
}

void AudioAsset::updateState() {
    if (assetId() == 0) {
        setState(AssetState::added);
    } else if (sampleRate() == 0) {
        setState(AssetState::uploaded);
    } else {
        setState(canDraw() ? AssetState::ready : AssetState::analyzed);
    }
}

void AudioAsset::updateParsedAttributes(const AssetAttributes& attributes) {
    const utilities::DeserializeHelper read(attributes);
    setSize(read.getInt("size"));
    setChannels(read.getInt("channels"));
    setSampleRate(read.getInt("sampleRate"));
    const std::string format = read.getString("format");
    AudioContainerFormat parsed = AudioContainerFormat::unknown;
    if (format == "flac") parsed = AudioContainerFormat::flac;
    if (format == "mp3") parsed = AudioContainerFormat::mp3;
    if (format == "wav") parsed = AudioContainerFormat::wav;
    setContainerFormat(parsed);
    setDurationSeconds(read.getDouble("duration"));
    updateState();
}

std::shared_ptr<AudioAssetClip> AudioAsset::getClip(const std::string& clipName, double start,
                                                    double end) const {
    auto clip = std::make_shared<AudioAssetClip>();
    clip->setName(clipName);
    clip->setStartSeconds(start);
    clip->setEndSeconds(end);
    clip->setAssetId(assetId());
    clip->setParentId(id());
    return clip;
}

void AudioAsset::addClip(AudioAssetClip& clip) {
    if (std::find(clips_.begin(), clips_.end(), &clip) == clips_.end()) clips_.push_back(&clip);
}

void AudioAsset::removeClip(const AudioAssetClip& clip) { std::erase(clips_, &clip); }

void AudioAsset::releaseSources() {
    ++sourceGeneration_;
    const bool had = streamingSource_ != nullptr || bufferedSource_ != nullptr;
    streamingSource_.reset();
    bufferedSource_.reset();
    if (had) sourcesNotifier_.notifyListeners();
}

void AudioAsset::onRemoved() {
    auto& context = this->context();
    const auto clips = clips_;
    std::vector<std::shared_ptr<core::Core>> held;
    for (auto* clip : clips) held.push_back(clip->shared_from_this());
    for (const auto& clip : held) {
        if (context.isHolding(*clip)) context.removeObject(*clip);
    }
    AudioAssetBase::onRemoved();
    // Sounds are large; an undo decodes the bytes again.
    releaseSources();
    audioBytes_.reset();
}

// ---- AudioAssetClip ----

bool AudioAssetClip::decode(std::span<const uint8_t> /*bytes*/) {
    throw std::logic_error("AudioAssetClip should never receive bytes.");
}

AudioAsset* AudioAssetClip::audioAsset() const {
    return static_cast<AudioAsset*>(audioAsset_.lock().get());
}

std::optional<AudioContainerFormat> AudioAssetClip::sourceFormat() const {
    if (auto* asset = audioAsset()) return asset->containerFormat();
    return std::nullopt;
}

std::shared_ptr<FileAsset> AudioAssetClip::exportProxy() const {
    auto made = makeDetachedAsset(std::make_shared<AudioAsset>(), id());
    auto* proxy = static_cast<AudioAsset*>(made.get());
    proxy->setName(name());
    proxy->setContainerFormat(sourceFormat().value_or(AudioContainerFormat::unknown));
    proxy->setExportBehavior(exportBehavior());
    proxy->setExportType(exportType());
    return made;
}

void AudioAssetClip::onAddedDirty() {
    auto* context = nullableContext();
    auto found = context != nullptr ? context->resolve<AudioAsset>(parentId()) : nullptr;
    audioAsset_ = found;
    if (found != nullptr) {
        setAssetId(found->assetId());
        found->addClip(*this);
    }
    setState(AssetState::ready);
}

bool AudioAssetClip::validate() { return AudioAssetClipBase::validate() && audioAsset() != nullptr; }

void AudioAssetClip::onRemoved() {
    AudioAssetClipBase::onRemoved();
    if (auto* asset = audioAsset()) asset->removeClip(*this);
}

}  // namespace kavo::model
