// Bitmaps of the document, decoded for the toolkit and the native renderer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "kavo_core/assets/drawable_asset.hpp"
#include "kavo_core/generated/image_asset_base.hpp"

class QImage;

namespace kavo::native {
class RenderImage;
}

namespace kavo::model {

// Stored as its index in ImageAssetBase::format.
enum class ImageFormat : uint8_t { png = 0, webp = 1, jpeg = 2, bc7 = 3, astc = 4, etc2Rgba = 5 };

namespace image_format {
// png for an index outside the table.
ImageFormat fromId(int64_t id);
// Compared in lower case; png for anything unknown.
ImageFormat fromFileExtension(const std::string& extension);
std::string toFileExtension(int64_t index);
std::string label(ImageFormat format);
std::string labelFromId(int64_t id);
std::string toParam(ImageFormat format);
std::string text(ImageFormat format);
bool isGpuCompressed(ImageFormat format);
}  // namespace image_format

// UI thread only. Owns both decoded forms and releases them when replaced,
// disposed or when a decode finishes after the asset left its document.
class ImageAsset : public ImageAssetBase {
public:
    static const std::array<std::string, 6> imageExtensions;

    ImageAsset();
    ~ImageAsset() override;

    // A stored format outside the table names its first entry.
    std::string fileExtension() const override;
    const QImage* image() const { return image_.get(); }
    void setImage(const QImage* image);
    native::RenderImage* renderImage() const { return renderImage_.get(); }
    void setRenderImage(std::unique_ptr<native::RenderImage> image);

    // Both forms of the bytes; a failure of either is logged and leaves it
    // as it was. Images claiming more pixels than the limit are refused.
    bool decode(std::span<const uint8_t> bytes) override;
    std::unique_ptr<AssetAttributes> attributesFromBytes(std::span<const uint8_t> bytes) override;
    bool canDraw() const override;
    void dispose() override;
    std::string toString() const override;

protected:
    void formatChanged(int64_t from, int64_t to) override;
    void qualityChanged(double from, double to) override;
    void mipsChanged(bool from, bool to) override;
    void astcBlockSizeChanged(int64_t from, int64_t to) override;

private:
    void releaseImages();
    void conversionsChanged();

    std::unique_ptr<QImage> image_;
    std::unique_ptr<native::RenderImage> renderImage_;
};

// The toolkit's decode of image bytes under the pixel limit; null (with the
// reason in `error`) when the bytes are no image or too large.
std::unique_ptr<QImage> decodeToolkitImage(std::span<const uint8_t> bytes, std::string& error);

}  // namespace kavo::model
