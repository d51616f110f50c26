#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "kavo_core/assets/image_asset.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_native/kavo_image_limits.hpp"
#include <nlohmann/json.hpp>

namespace kavo::model {
namespace {

std::vector<uint8_t> encodedImage(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(0xff336699);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {data.begin(), data.end()};
}

uint32_t pngCrc(const uint8_t* bytes, std::size_t length) {
    uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A small PNG whose header claims another size (with a valid checksum).
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    auto bytes = encodedImage(4, 4, "PNG");
    // Signature (8), chunk length (4), "IHDR" (4), then width and height.
    putBigEndian(bytes.data() + 16, width);
    putBigEndian(bytes.data() + 20, height);
    putBigEndian(bytes.data() + 29, pngCrc(bytes.data() + 12, 17));
    return bytes;
}

class ImageAssetTest : public ::testing::Test {
protected:
    ImageAssetTest() {
        file.addObject(std::make_shared<Backboard>());
        asset = std::make_shared<ImageAsset>();
        asset->setName("photo");
        asset->setAssetId(5);
        file.addObject(asset);
    }
    KavoFile file;
    std::shared_ptr<ImageAsset> asset;
};

TEST_F(ImageAssetTest, DecodesEveryDisplayFormatForTheToolkit) {
    for (const char* format : {"PNG", "JPEG", "WEBP"}) {
        SCOPED_TRACE(format);
        const auto bytes = encodedImage(6, 3, format);
        ASSERT_FALSE(bytes.empty()) << "no encoder for the format";
        auto fresh = std::make_shared<ImageAsset>();
        fresh->setAssetId(1);
        file.addObject(fresh);
        EXPECT_TRUE(fresh->decode(bytes));
        ASSERT_NE(fresh->image(), nullptr);
        EXPECT_EQ(fresh->image()->width(), 6);
        fresh->updateParsedAttributes(nlohmann::json{{"width", 6}, {"height", 3}});
        EXPECT_EQ(fresh->state(), AssetState::ready);
        const auto attributes = fresh->attributesFromBytes(bytes);
        ASSERT_NE(attributes, nullptr);
        EXPECT_EQ((*attributes)["height"], 3.0);
    }
}

TEST_F(ImageAssetTest, ImagesClaimingTooManyPixelsAreRefused) {
    struct Case {
        uint32_t width;
        uint32_t height;
        bool decodes;
    };
    const Case cases[] = {
        {4, 4, true},
        {100000, 100000, false},
        {16385, 16384, false},
        {0x7fffffff, 1, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        std::string error;
        auto image = decodeToolkitImage(pngClaiming(row.width, row.height), error);
        EXPECT_EQ(image != nullptr, row.decodes) << error;
        if (!row.decodes) {
            EXPECT_FALSE(error.empty());
        }
    }
    // Through the asset: a logged failure that leaves the image as it was.
    ASSERT_TRUE(asset->decode(encodedImage(2, 2, "PNG")));
    const QImage* before = asset->image();
    EXPECT_FALSE(asset->decode(pngClaiming(100000, 100000)));
    EXPECT_EQ(asset->image(), before);
    EXPECT_TRUE(native::imageSizeAllowed(16384, 16384));
    EXPECT_FALSE(native::imageSizeAllowed(-1, 5));
}

TEST_F(ImageAssetTest, GarbageAndEmptyBytesDecodeNothing) {
    EXPECT_FALSE(asset->decode(std::vector<uint8_t>{}));
    EXPECT_FALSE(asset->decode(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3}));
    EXPECT_EQ(asset->image(), nullptr);
    EXPECT_EQ(asset->attributesFromBytes(std::vector<uint8_t>{1, 2}), nullptr);
}

TEST_F(ImageAssetTest, ADecodeFinishingAfterRemovalKeepsNothing) {
    file.removeObject(*asset);
    asset->decode(encodedImage(2, 2, "PNG"));
    EXPECT_EQ(asset->image(), nullptr);
    EXPECT_EQ(asset->renderImage(), nullptr);
}

TEST_F(ImageAssetTest, TheSameImageHandleIsNotTakenTwice) {
    QImage image(2, 2, QImage::Format_ARGB32);
    asset->setImage(&image);
    const QImage* held = asset->image();
    asset->setImage(&image);
    EXPECT_EQ(asset->image(), held);
    asset->setImage(nullptr);
    EXPECT_EQ(asset->image(), nullptr);
}

}  // namespace
}  // namespace kavo::model
