#include "utilities/files/file_type.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "utilities/tests/byte_literals.hpp"

namespace {

using kavo::bytes;
using kavo::utilities::getFileExtension;
using kavo::utilities::getFileExtensionFromHeader;
using kavo::utilities::getFileExtensionFromName;
using kavo::utilities::maxHeaderLength;
using kavo::utilities::stripExtension;

std::vector<std::uint8_t> text(const std::string& value) {
    return {value.begin(), value.end()};
}

TEST(FileTypeTest, HeadersInTableOrder) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"png", bytes({0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00}), "png"},
        {"truncated png", bytes({0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a}), ""},
        {"jpeg", bytes({0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10}), "jpeg"},
        {"jpeg with E1", bytes({0xff, 0xd8, 0xff, 0xe1, 0x00, 0x10}), ""},
        {"svg", text("<svg xmlns=\"\"/>"), "svg"},
        {"svg after CR LF", text("\r\n\n<svg/>"), "svg"},
        {"svg after blank", text(" <svg/>"), ""},
        {"svg after XML declaration", text("<?xml version=\"1.0\"?><svg/>"), ""},
        {"only line breaks", text("\r\n"), ""},
        {"ttf", bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0x0c}), "ttf"},
        {"otf", text("OTTO\x00\x0c"), "otf"},
        {"psd", text("8BPS\x00\x01"), "psd"},
        {"webp", bytes({'R', 'I', 'F', 'F', 0x12, 0x34, 0x56, 0x78, 'W', 'E', 'B', 'P'}), "webp"},
        {"riff not webp", text("RIFF\x12\x34\x56\x78WAVE"), ""},
        {"webp too short", text("RIFF\x12\x34\x56\x78WEB"), ""},
        {"runtime file", text("KAVO\x07"), "kav"},
        {"zrv2d", text("ZARVE1"), "zrv2d"},
        {"json", text("{\"a\":1}"), "json"},
        {"json with leading blank", text(" {}"), ""},
        {"empty", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getFileExtensionFromHeader(c.data), c.expected) << c.name;
    }
}

TEST(FileTypeTest, MaxHeaderLengthCoversWebp) {
    EXPECT_EQ(maxHeaderLength, 12u);
}

TEST(FileTypeTest, ExtensionFromName) {
    EXPECT_EQ(getFileExtensionFromName("Photo.JPG"), "jpg");
    EXPECT_EQ(getFileExtensionFromName("archive.tar.gz"), "gz");
    EXPECT_EQ(getFileExtensionFromName("README"), "");
    EXPECT_EQ(getFileExtensionFromName("trailing."), "");
}

TEST(FileTypeTest, HeaderWinsOverName) {
    EXPECT_EQ(getFileExtension(text("KAVO\x07"), "image.png"), "kav");
    EXPECT_EQ(getFileExtension(bytes({0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a}), "x.svg"),
              "png");
    EXPECT_EQ(getFileExtension(bytes({0xff, 0xd8, 0xff, 0xe1}), "Photo.JPEG"), "jpeg");
    EXPECT_EQ(getFileExtension(text(" <svg/>"), "drawing.SVG"), "svg");
    EXPECT_EQ(getFileExtension({}, "noext"), "");
}

TEST(FileTypeTest, StripExtension) {
    EXPECT_EQ(stripExtension("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(stripExtension("README"), "README");
    EXPECT_EQ(stripExtension(".hidden"), "");
}

}  // namespace
