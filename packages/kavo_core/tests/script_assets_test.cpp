#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/document/script_assets.hpp"
#include "kavo_native/text/font.hpp"

namespace kavo::model {
namespace {

// Asset stand-ins held by the document without a parent.
class LooseNode : public Node {
public:
    bool validate() override { return true; }
};

class BlobNode : public LooseNode, public ScriptBlobSource {
public:
    BlobNode(std::string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
    std::string scriptAssetName() const override { return name_; }
    std::vector<uint8_t> scriptBytes() const override { return {bytes_.begin(), bytes_.end()}; }

private:
    std::string name_;
    std::string bytes_;
};

class FontNode : public LooseNode, public ScriptFontSource {
public:
    FontNode(std::string name, native::Font* font) : name_(std::move(name)), font_(font) {}
    std::string scriptAssetName() const override { return name_; }
    native::Font* loadedFont() const override { return font_; }

private:
    std::string name_;
    native::Font* font_;
};

class TestFont : public native::Font {
public:
    std::unique_ptr<native::RawPath> extractGlyphPath(uint16_t /*glyph*/) override {
        return nullptr;
    }
};

class RecordingSink : public ScriptAssetSink {
public:
    void pushBlob(std::string_view name, std::span<const uint8_t> bytes) override {
        blobs.emplace_back(std::string(name), std::string(bytes.begin(), bytes.end()));
    }
    int pushFont(native::Font& font) override {
        fonts.push_back(&font);
        return 7;
    }
    std::vector<std::pair<std::string, std::string>> blobs;
    std::vector<native::Font*> fonts;
};

TEST(ScriptAssetsTest, BlobsPushOnlyNamedAssetsWithBytes) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> assets;
        std::string asked;
        int result;
        std::string pushed;
    };
    const std::vector<Case> cases = {
        {"match", {{"data", "abc"}}, "data", 1, "abc"},
        {"other name", {{"data", "abc"}}, "more", 0, ""},
        {"empty bytes or code", {{"data", ""}}, "data", 0, ""},
        {"empty one skipped for a full one", {{"data", ""}, {"data", "xyz"}}, "data", 1, "xyz"},
        {"none", {}, "data", 0, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        KavoFile file;
        for (const auto& [name, bytes] : row.assets)
            file.withoutRecording([&] { file.addObject(std::make_shared<BlobNode>(name, bytes)); });
        RecordingSink sink;
        EXPECT_EQ(file.pushBlobAsset(sink, row.asked), row.result);
        ASSERT_EQ(sink.blobs.size(), static_cast<std::size_t>(row.result));
        if (row.result == 1) {
            EXPECT_EQ(sink.blobs[0].first, row.asked);
            EXPECT_EQ(sink.blobs[0].second, row.pushed);
        }
    }
}

TEST(ScriptAssetsTest, FontsPushOnlyOnceLoaded) {
    KavoFile file;
    TestFont testFont;
    native::Font* font = &testFont;
    file.withoutRecording([&] {
        file.addObject(std::make_shared<FontNode>("Inter", nullptr));
        file.addObject(std::make_shared<FontNode>("Mono", nullptr));
    });
    RecordingSink sink;
    EXPECT_EQ(file.pushFontAsset(sink, "Inter"), 0);
    file.withoutRecording([&] { file.addObject(std::make_shared<FontNode>("Inter", font)); });
    EXPECT_EQ(file.pushFontAsset(sink, "Inter"), 7);
    EXPECT_EQ(file.pushFontAsset(sink, "Mono"), 0);
    ASSERT_EQ(sink.fonts.size(), 1u);
    EXPECT_EQ(sink.fonts[0], font);
}

}  // namespace
}  // namespace kavo::model
