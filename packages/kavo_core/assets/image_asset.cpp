#include "kavo_core/assets/image_asset.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <future>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/store/core_context.hpp"
#include "kavo_core/assets/layered_asset.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_native/kavo_image_limits.hpp"
#include "kavo_native/render/render_contracts.hpp"
#include "utilities/json/deserialize_helper.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& imageAssetLog() { return utilities::Logger::get("image_asset"); }

constexpr std::array<const char*, 6> imageFormatNames{"png", "webp", "jpeg", "bc7", "astc", "etc2Rgba"};

std::string upperText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

// ---- Formats ----

namespace image_format {

ImageFormat fromId(int64_t id) { return storedEnum<ImageFormat>(id, 6); }

ImageFormat fromFileExtension(const std::string& extension) {
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "webp") return ImageFormat::webp;
    if (lower == "jpeg" || lower == "jpg") return ImageFormat::jpeg;
    if (lower == "rtex" || lower == "ktx2") return ImageFormat::bc7;
    return ImageFormat::png;
}

std::string toFileExtension(int64_t index) {
    return ImageAsset::imageExtensions[static_cast<std::size_t>(fromId(index))];
}

std::string label(ImageFormat format) { return toFileExtension(static_cast<int64_t>(format)); }
std::string labelFromId(int64_t id) { return upperText(label(fromId(id))); }
std::string toParam(ImageFormat format) { return upperText(label(format)); }

std::string text(ImageFormat format) {
    return std::string("ImageFormat.") + imageFormatNames[static_cast<std::size_t>(format)];
}

bool isGpuCompressed(ImageFormat format) {
    return format == ImageFormat::bc7 || format == ImageFormat::astc ||
           format == ImageFormat::etc2Rgba;
}

}  // namespace image_format

// ---- DrawableAsset ----

bool DrawableAsset::isAnalyzed() const { return assetId() > 0 && width() != 0 && height() != 0; }

void DrawableAsset::updateState() {
    if (assetId() == 0) {
        setState(AssetState::added);
    } else if (isAnalyzed()) {
        setState(canDraw() ? AssetState::ready : AssetState::analyzed);
    } else {
        setState(AssetState::uploaded);
    }
}

void DrawableAsset::updateParsedAttributes(const AssetAttributes& attributes) {
    const utilities::DeserializeHelper read(attributes);
    setWidth(read.getDouble("width"));
    setHeight(read.getDouble("height"));
    updateState();
}

// ---- Toolkit decode ----

std::unique_ptr<QImage> decodeToolkitImage(std::span<const uint8_t> bytes, std::string& error) {
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(static_cast<int>(native::maxImageAllocationMiB));
    const QSize claimed = reader.size();
    if (claimed.isValid() && !native::imageSizeAllowed(claimed.width(), claimed.height())) {
        error = "image of " + std::to_string(claimed.width()) + "x" +
                std::to_string(claimed.height()) + " pixels is over the limit";
        return nullptr;
    }
    auto image = std::make_unique<QImage>();
    if (!reader.read(image.get()) || image->isNull()) {
        error = reader.errorString().toStdString();
        return nullptr;
    }
    return image;
}

// ---- ImageAsset ----

const std::array<std::string, 6> ImageAsset::imageExtensions{"png",  "webp", "jpeg",
                                                             "ktx2", "ktx2", "ktx2"};

ImageAsset::ImageAsset() = default;
ImageAsset::~ImageAsset() = default;

std::string ImageAsset::fileExtension() const { return image_format::toFileExtension(format()); }

void ImageAsset::setImage(const QImage* value) {
    if (value == image_.get()) return;
    if (value != nullptr && image_ != nullptr && value->cacheKey() == image_->cacheKey()) return;
    image_ = value != nullptr ? std::make_unique<QImage>(*value) : nullptr;
    updateState();
}

void ImageAsset::setRenderImage(std::unique_ptr<native::RenderImage> value) {
    if (value != nullptr && value == renderImage_) return;
    if (renderImage_ != nullptr) renderImage_->dispose();
    renderImage_ = std::move(value);
    if (renderImage_ != nullptr) {
        setWidth(renderImage_->width());
        setHeight(renderImage_->height());
    }
    updateState();
}

bool ImageAsset::decode(std::span<const uint8_t> bytes) {
    if (image_format::isGpuCompressed(image_format::fromId(format()))) {
        updateState();
        return false;
    }
    // A large picture's toolkit form decodes on a thread of its own while
    // the render form decodes here: each takes a noticeable time. Small ones
    // are not worth a thread.
    constexpr std::size_t sideBySideDecodeBytes = std::size_t{1} << 18;
    std::string error;
    auto toolkitDecode = std::async(
        bytes.size() >= sideBySideDecodeBytes ? std::launch::async : std::launch::deferred,
        [bytes, &error] { return decodeToolkitImage(bytes, error); });
    auto* factory = pathRenderFactory();
    std::unique_ptr<native::RenderImage> rendered =
        factory != nullptr ? factory->decodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end()))
                           : nullptr;
    auto decoded = toolkitDecode.get();
    if (decoded != nullptr) {
        setImage(decoded.get());
    } else {
        std::ostringstream message;
        message << "Failed to decode image " << name() << " (asset " << assetId() << ", format "
                << format() << ", " << bytes.size() << " bytes): " << error;
        imageAssetLog().warning(message.str());
    }
    if (renderImage_ != nullptr) renderImage_->dispose();
    renderImage_ = std::move(rendered);
    auto* context = nullableContext();
    if (context == nullptr || !context->isHolding(*this)) releaseImages();
    return decoded != nullptr || renderImage_ != nullptr;
}

std::unique_ptr<AssetAttributes> ImageAsset::attributesFromBytes(std::span<const uint8_t> bytes) {
    if (image_format::isGpuCompressed(image_format::fromId(format()))) return nullptr;
    std::string error;
    auto decoded = decodeToolkitImage(bytes, error);
    if (decoded == nullptr) return nullptr;
    return std::make_unique<AssetAttributes>(AssetAttributes{
        {"width", static_cast<double>(decoded->width())},
        {"height", static_cast<double>(decoded->height())}});
}

bool ImageAsset::canDraw() const {
    return isAnalyzed() && (image_ != nullptr || renderImage_ != nullptr);
}

void ImageAsset::releaseImages() {
    image_.reset();
    if (renderImage_ != nullptr) renderImage_->dispose();
    renderImage_.reset();
}

void ImageAsset::dispose() {
    ImageAssetBase::dispose();
    releaseImages();
}

std::string ImageAsset::toString() const {
    std::ostringstream out;
    out << "Image " << name() << " [AssetState." << assetStateName(state()) << "] - (asset "
        << assetId() << " - id " << id().toString() << " - parent " << parentId().toString() << ")";
    return out.str();
}

void ImageAsset::conversionsChanged() {
    // Before validation these are the stored values arriving.
    if (!isValidated()) return;
    auto* file = dynamic_cast<KavoFile*>(nullableContext());
    if (file == nullptr) return;
    for (const auto& delegate : file->delegates()) delegate->onNeedsMutations(*this);
}

void ImageAsset::formatChanged(int64_t, int64_t) { conversionsChanged(); }
void ImageAsset::qualityChanged(double, double) { conversionsChanged(); }
void ImageAsset::mipsChanged(bool, bool) { conversionsChanged(); }
void ImageAsset::astcBlockSizeChanged(int64_t, int64_t) { conversionsChanged(); }

// ---- LayeredAsset ----

std::vector<std::shared_ptr<LayerImageAsset>> LayeredAsset::childLayers() const {
    auto* context = nullableContext();
    if (context == nullptr) throw std::logic_error("The context has not been set yet!");
    std::vector<std::shared_ptr<LayerImageAsset>> layers;
    for (const auto& layer : context->objectsOfType<LayerImageAsset>()) {
        if (layer->parentId() == id()) layers.push_back(layer);
    }
    return layers;
}

std::vector<std::shared_ptr<core::Core>> LayeredAsset::references() const {
    return referencersWhere([this](FileAssetReferencer& referencer) {
        FileAsset* held = referencer.heldAsset();
        return referencer.referencedAssetId() == id() || (held != nullptr && held->parentId() == id());
    });
}

void LayeredAsset::updateParsedAttributes(const AssetAttributes& attributes) {
    setSize(utilities::DeserializeHelper(attributes).getInt("size"));
    LayeredAssetBase::updateParsedAttributes(attributes);
}

void LayeredAsset::onRemoved() {
    auto& context = this->context();
    for (const auto& layer : childLayers()) {
        if (context.isHolding(*layer)) context.removeObject(*layer);
    }
    LayeredAssetBase::onRemoved();
}

// ---- LayerImageAsset ----

bool LayerImageAsset::isAnalyzed() const { return DrawableAsset::isAnalyzed() && layer() >= 0; }

void LayerImageAsset::updateParsedAttributes(const AssetAttributes& attributes) {
    const utilities::DeserializeHelper read(attributes);
    setLayer(read.getInt("layer"));
    setName(read.getString("label"));
    setX(read.getDouble("x"));
    setY(read.getDouble("y"));
    DrawableAsset::updateParsedAttributes(attributes);
}

std::shared_ptr<FileAsset> LayerImageAsset::exportProxy() const {
    auto made = makeDetachedAsset(std::make_shared<ImageAsset>(), id());
    auto* proxy = static_cast<ImageAsset*>(made.get());
    proxy->setName(name());
    proxy->setWidth(width());
    proxy->setHeight(height());
    proxy->setExportBehavior(exportBehavior());
    proxy->setExportType(exportType());
    return made;
}

std::string LayerImageAsset::toString() const {
    std::ostringstream out;
    out << "Layer Image " << id().toString() << " " << name() << " layer: " << layer()
        << " AssetState." << assetStateName(state()) << " asset " << assetId()
        << " parent: " << parentId().toString();
    return out.str();
}

}  // namespace kavo::model
