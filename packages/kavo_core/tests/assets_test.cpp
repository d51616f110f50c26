#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kavo_core/animation/audio_event.hpp"
#include "kavo_core/assets/audio_asset.hpp"
#include "kavo_core/assets/file_asset_contents.hpp"
#include "kavo_core/assets/folder.hpp"
#include "kavo_core/assets/image_asset.hpp"
#include "kavo_core/assets/layered_asset.hpp"
#include "kavo_core/assets/manifest_asset.hpp"
#include "kavo_core/assets/profiler_asset.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/generated/event_base.hpp"
#include "kavo_core/generated/library_asset.hpp"
#include "kavo_core/generated/script_asset.hpp"
#include "kavo_core/assets/library_users.hpp"
#include "kavo_core/assets/scripted_users.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "runtime_test_support.hpp"
#include "kavo_core/shapes/image.hpp"
#include "kavo_core/shapes/paint/paint_image.hpp"
#include "kavo_core/text/font_asset.hpp"
#include "kavo_core/text/text_style.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "text_test_support.hpp"
#include "utilities/json/deserialize_helper.hpp"

namespace kavo::model {
namespace {

// A document with a backboard, an artboard and a text, as the editor has.
class AssetsTest : public ::testing::Test, public text_test::TextFixture {
protected:
    AssetsTest() { backboard = file.addObject(std::make_shared<Backboard>()); }

    template <class T>
    std::shared_ptr<T> addAsset(const std::string& name = "", int64_t assetId = 0) {
        auto asset = std::make_shared<T>();
        asset->setName(name);
        if constexpr (std::is_base_of_v<FileAsset, T>) asset->setAssetId(assetId);
        return file.addObject(asset);
    }

    std::shared_ptr<Backboard> backboard;
};

// ---- Stored indices outside their tables ----

TEST_F(AssetsTest, StoredIndicesOutsideTheirTablesReadAsTheFirstValue) {
    auto image = addAsset<ImageAsset>("photo", 4);
    auto audio = addAsset<AudioAsset>("drum", 5);
    auto font = addAsset<FontAsset>("sans", 6);

    image->setFormat(9);
    EXPECT_EQ(image->fileExtension(), "png");
    image->setFormat(-1);
    EXPECT_EQ(image->fileExtension(), "png");
    image->setFormat(4);
    EXPECT_EQ(image->fileExtension(), "ktx2");

    audio->setFormatValue(7);
    EXPECT_EQ(audio->containerFormat(), AudioContainerFormat::unknown);
    audio->setExportFormatValue(4);
    EXPECT_EQ(audio->exportFormat(), AudioContainerFormat::unknown);
    EXPECT_EQ(audio->fileExtension(), "wav");
    audio->setExportQualityValue(3);
    EXPECT_EQ(audio->exportQuality(), AudioQuality::low);

    font->setIncludeTypeValue(3);
    EXPECT_EQ(font->includeType(), IncludeType::all);

    image->setExportFlags(12 | 3);
    EXPECT_EQ(image->exportBehavior(), ExportBehavior::automatic) << "3 names no behaviour";
    image->setExportTypeValue(3);
    EXPECT_EQ(image->exportType(), ExportType::embedded);
}

TEST_F(AssetsTest, ExportBehaviourKeepsTheOtherFlagBits) {
    auto image = addAsset<ImageAsset>("photo", 4);
    image->setExportFlags(12);
    image->setExportBehavior(ExportBehavior::prevented);
    EXPECT_EQ(image->exportFlags(), 14);
    image->setExportBehavior(ExportBehavior::automatic);
    EXPECT_EQ(image->exportFlags(), 12);
    image->setExportType(ExportType::hosted);
    EXPECT_EQ(image->exportTypeValue(), 2);
}

// ---- Archive names ----

TEST_F(AssetsTest, UniqueFilenamesStayInsideTheArchiveFolder) {
    struct Case {
        std::string name;
        int64_t assetId;
        int64_t format;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"logo", 7, 0, "logo-7.png"},
        {".png", 7, 0, "-7.png"},
        {"photo.final.png", 4012, 1, "photo.final-4012.webp"},
        {"pic", 0, 2, "pic-0.jpeg"},
        {"über bild.png", 3, 0, "über bild-3.png"},
        {"../../x", 1, 0, ".._.-1.png"},
        {"../../etc/passwd.png", 1, 0, ".._.._etc_passwd-1.png"},
        {"a\\b.png", 2, 0, "a_b-2.png"},
        {std::string("tab\there\x7f.png"), 2, 0, "tab_here_-2.png"},
        {std::string("nul\0x.png", 9), 2, 0, "nul_x-2.png"},
    };
    auto image = addAsset<ImageAsset>();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.expected);
        image->setName(row.name);
        image->setAssetId(row.assetId);
        image->setFormat(row.format);
        EXPECT_EQ(image->uniqueFilename(), row.expected);
    }
}

// ---- Asset tree ----

TEST_F(AssetsTest, ParentLibraryEndsAtAFolderCycle) {
    auto library = addAsset<LibraryAsset>("lib");
    auto outer = addAsset<Folder>("outer");
    auto inner = addAsset<Folder>("inner");
    auto image = addAsset<ImageAsset>("photo", 1);
    outer->setParentId(library->id());
    inner->setParentId(outer->id());
    image->setParentId(inner->id());
    EXPECT_EQ(image->parentLibrary(), library.get());

    // Two collaborators move the folders into each other.
    outer->setParentId(inner->id());
    EXPECT_EQ(image->parentLibrary(), nullptr);
    EXPECT_EQ(assetAncestors(*image).size(), 2u);
    image->setParentId(image->id());
    EXPECT_EQ(image->parentLibrary(), nullptr) << "its own parent";
}

TEST_F(AssetsTest, ParentAnswersOnlyAssets) {
    auto folder = addAsset<Folder>("folder");
    auto image = addAsset<ImageAsset>("photo", 1);
    image->setParentId(folder->id());
    EXPECT_EQ(image->parent(), folder.get());
    image->setParentId(artboard->id());
    EXPECT_EQ(image->parent(), nullptr) << "not an asset";
    EXPECT_TRUE(image->validate());
    image->setParentId(core::Id(9, 999));
    EXPECT_EQ(image->parent(), nullptr);
    EXPECT_FALSE(image->validate()) << "a missing parent";
    image->setParent(folder.get());
    EXPECT_EQ(image->parentId(), folder->id());
    image->setParent(nullptr);
    EXPECT_TRUE(image->parentId().isZero());
}

TEST_F(AssetsTest, PrependingPlacesBeforeTheFirstMember) {
    auto folder = addAsset<Folder>("folder");
    auto first = addAsset<ImageAsset>("a", 1);
    auto second = addAsset<ImageAsset>("b", 2);
    folder->prependChild(*first);
    EXPECT_EQ(first->order(), fractional::FractionalIndex(1, 2));
    EXPECT_EQ(first->parentId(), folder->id());
    folder->prependChild(*second);
    EXPECT_TRUE(second->order() < first->order());
}

TEST_F(AssetsTest, AssetsJoinAndLeaveTheBackboardList) {
    auto image = addAsset<ImageAsset>("photo", 1);
    const auto& listed = backboard->assets().values();
    EXPECT_NE(std::find(listed.begin(), listed.end(), image.get()), listed.end());
    backboard->addExpandedAsset(image->id());
    file.removeObject(*image);
    const auto& after = backboard->assets().values();
    EXPECT_EQ(std::find(after.begin(), after.end(), image.get()), after.end());
    EXPECT_TRUE(backboard->expandedAssets().empty());
}

// ---- States ----

TEST_F(AssetsTest, StatesFollowWhatEachKindKnows) {
    auto image = addAsset<ImageAsset>("photo");
    EXPECT_EQ(image->state(), AssetState::added);
    image->setAssetId(5);
    image->setWidth(100);
    image->updateState();
    EXPECT_EQ(image->state(), AssetState::uploaded) << "height unknown";
    image->setHeight(50);
    image->updateState();
    EXPECT_EQ(image->state(), AssetState::analyzed);
    image->setFormat(3);
    EXPECT_FALSE(image->decode(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(image->state(), AssetState::analyzed) << "bc7 decodes nothing";
    EXPECT_EQ(image->image(), nullptr);
    image->onAssetError();
    EXPECT_TRUE(image->hasError());

    auto audio = addAsset<AudioAsset>("drum");
    struct AudioCase {
        int64_t assetId;
        int64_t sampleRate;
        bool bytes;
        AssetState state;
    };
    const AudioCase audioCases[] = {
        {0, 44100, true, AssetState::added},
        {3, 0, true, AssetState::uploaded},
        {3, 44100, false, AssetState::analyzed},
        {3, 44100, true, AssetState::ready},
    };
    for (const auto& row : audioCases) {
        auto fresh = addAsset<AudioAsset>("drum", row.assetId);
        fresh->setSampleRate(row.sampleRate);
        if (row.bytes) fresh->setAudioBytes({1, 2});
        fresh->updateState();
        EXPECT_EQ(fresh->state(), row.state) << row.assetId << " " << row.sampleRate;
    }

    auto profile = std::make_shared<ProfilerAsset>();
    file.addObject(profile);
    EXPECT_EQ(profile->state(), AssetState::pending);
    profile->decode({});
    EXPECT_EQ(profile->state(), AssetState::ready) << "even empty bytes";
    const auto attributes = profile->attributesFromBytes(std::vector<uint8_t>(1024));
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ((*attributes)["size"], 1024);
}

TEST_F(AssetsTest, ImageFormatsReadTheirNames) {
    EXPECT_EQ(image_format::fromFileExtension("JPG"), ImageFormat::jpeg);
    EXPECT_EQ(image_format::fromFileExtension("ktx2"), ImageFormat::bc7);
    EXPECT_EQ(image_format::fromFileExtension("gif"), ImageFormat::png);
    EXPECT_EQ(image_format::fromId(9), ImageFormat::png);
    EXPECT_EQ(image_format::labelFromId(4), "KTX2");
    EXPECT_EQ(image_format::toParam(ImageFormat::webp), "WEBP");
    EXPECT_EQ(image_format::text(ImageFormat::etc2Rgba), "ImageFormat.etc2Rgba");
}

TEST_F(AssetsTest, LayerImagesReadTheirAnalysis) {
    auto layered = addAsset<LayeredAsset>("doc", 8);
    auto layer = addAsset<LayerImageAsset>("", 8);
    layer->setParentId(layered->id());
    layer->updateParsedAttributes(
        nlohmann::json{{"layer", 2}, {"label", "sky"}, {"x", 3.5}, {"width", 10}, {"height", 20}});
    EXPECT_EQ(layer->layer(), 2);
    EXPECT_EQ(layer->name(), "sky");
    EXPECT_EQ(layer->x(), 3.5);
    EXPECT_EQ(layer->state(), AssetState::analyzed) << "needs a toolkit image to be ready";
    EXPECT_THROW(layer->updateParsedAttributes(nlohmann::json{{"layer", 4}}),
                 utilities::FormatException);
    EXPECT_EQ(layer->layer(), 4) << "set before the label failed";

    const auto proxy = layer->exportProxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->id(), layer->id());
    EXPECT_EQ(proxy->assetId(), 0);
    EXPECT_EQ(proxy->name(), "sky");
    EXPECT_EQ(layered->childLayers().size(), 1u);
}

// ---- Referencers ----

TEST_F(AssetsTest, MovingAStyleBetweenFontsMovesItsRegistration) {
    auto style = addStyle();
    auto a = addAsset<FontAsset>("a", 1);
    auto b = addAsset<FontAsset>("b", 2);
    style->setAsset(a.get());
    style->setAsset(a.get());
    EXPECT_EQ(a->registeredReferencers().size(), 1u) << "the same asset twice";
    style->setAsset(b.get());
    EXPECT_TRUE(a->registeredReferencers().empty());
    EXPECT_EQ(b->registeredReferencers().size(), 1u);
    EXPECT_EQ(style->fontAssetId(), b->id());
}

// Image shapes and image paints: the same rules under their own id property.
template <class User, class Stored, class Bind>
void expectEmptyIdWrittenAndBoundIdKept(User& user, ImageAsset& asset, ImageAsset& other,
                                        Stored stored, Bind bind) {
    const auto othersRegistered = asset.registeredReferencers().size();
    user.setAsset(&asset);
    EXPECT_EQ(user.asset(), &asset);
    EXPECT_EQ(stored(user), asset.id());
    user.setAsset(nullptr);
    EXPECT_TRUE(stored(user).isZero());
    EXPECT_EQ(asset.registeredReferencers().size(), othersRegistered);

    user.setAsset(&asset);
    bind(user, other.id());
    EXPECT_EQ(user.asset(), &other);
    EXPECT_EQ(stored(user), asset.id()) << "the bound id is not written back";
    bind(user, std::nullopt);
    EXPECT_EQ(user.asset(), &asset);
}

TEST_F(AssetsTest, ImagesWriteTheEmptyIdAndKeepABoundOne) {
    auto asset = addAsset<ImageAsset>("photo", 1);
    auto other = addAsset<ImageAsset>("other", 2);
    {
        SCOPED_TRACE("image");
        auto image = addNode<Image>(*artboard);
        expectEmptyIdWrittenAndBoundIdKept(
            *image, *asset, *other, [](const Image& user) { return user.assetIdCore(); },
            [](Image& user, std::optional<core::Id> id) { user.assetIdBind(id); });
    }
    {
        SCOPED_TRACE("image paint");
        auto paint = addNode<PaintImage>(*artboard);
        expectEmptyIdWrittenAndBoundIdKept(
            *paint, *asset, *other, [](const PaintImage& user) { return user.imageAssetIdCore(); },
            [](PaintImage& user, std::optional<core::Id> id) { user.imageAssetIdBind(id); });
        // Set by id, as a file or a peer does.
        paint->setAsset(nullptr);
        paint->setImageAssetId(other->id());
        EXPECT_EQ(paint->asset(), other.get());
    }
}

TEST_F(AssetsTest, RegistrationsOfGoneUsersArePruned) {
    auto asset = addAsset<FontAsset>("a", 1);
    {
        auto loose = std::make_shared<TextStylePaint>();
        loose->setAsset(asset.get(), false);
        EXPECT_EQ(asset->registeredReferencers().size(), 1u);
    }
    EXPECT_TRUE(asset->registeredReferencers().empty());
}

// Removing each asset kind against each kind of user: images go with their
// asset (a container with everything below it), styles and audio events
// only lose it; one undo restores all of it.
TEST_F(AssetsTest, RemovingAnAssetEndsEveryUseAndOneUndoRestoresThem) {
    auto image = addAsset<ImageAsset>("photo", 1);
    auto font = addAsset<FontAsset>("sans", 2);
    auto audio = addAsset<AudioAsset>("drum", 3);
    auto shown = addNode<Image>(*artboard);
    shown->setAssetId(image->id());
    auto below = addNode<Node>(*shown);
    auto paint = addNode<PaintImage>(*artboard);
    paint->setImageAssetId(image->id());
    auto style = addStyle();
    style->setFontAssetId(font->id());
    auto event = std::make_shared<AudioEvent>();
    event->setParentId(artboard->id());
    file.addObject(event);
    event->setAssetId(audio->id());
    ASSERT_TRUE(file.captureJournalEntry());

    file.removeObject(*image);
    file.removeObject(*font);
    file.removeObject(*audio);
    ASSERT_TRUE(file.captureJournalEntry());
    EXPECT_FALSE(file.isHolding(*shown));
    EXPECT_FALSE(file.isHolding(*below)) << "everything below the image goes too";
    EXPECT_FALSE(file.isHolding(*paint));
    EXPECT_TRUE(file.isHolding(*style));
    EXPECT_TRUE(style->fontAssetId().isZero());
    EXPECT_EQ(style->asset(), nullptr);
    EXPECT_TRUE(file.isHolding(*event));
    EXPECT_TRUE(event->assetId().isZero());

    ASSERT_TRUE(file.undo());
    auto restoredImage = file.resolve<ImageAsset>(image->id());
    auto restoredShown = file.resolve<Image>(shown->id());
    ASSERT_NE(restoredImage, nullptr);
    ASSERT_NE(restoredShown, nullptr);
    EXPECT_NE(file.resolve<Node>(below->id()), nullptr);
    EXPECT_EQ(restoredShown->assetId(), image->id());
    auto restoredPaint = file.resolve<PaintImage>(paint->id());
    ASSERT_NE(restoredPaint, nullptr);
    EXPECT_EQ(restoredPaint->asset(), restoredImage.get());
    ASSERT_NE(file.resolve<FontAsset>(font->id()), nullptr);
    EXPECT_EQ(style->fontAssetId(), font->id());
    ASSERT_NE(file.resolve<AudioAsset>(audio->id()), nullptr);
    EXPECT_EQ(event->assetId(), audio->id());
    spine_test::expectEditsStillRecorded(file);
}

// Library and scripted objects hold the library or script asset their id
// names, go when it is removed, and come back with it on one undo.
TEST_F(AssetsTest, LibraryAndScriptedObjectsGoWithTheirAsset) {
    auto library = addAsset<LibraryAsset>("kit", 4);
    auto script = addAsset<ScriptAsset>("wobble", 5);
    struct User {
        const char* label;
        std::shared_ptr<core::Core> object;
        FileAssetReferencer* role;
        FileAsset* asset;
    };
    auto libraryArtboard = std::make_shared<LibraryArtboard>();
    libraryArtboard->setAssetId(library->id());
    auto libraryEnum = std::make_shared<LibraryDataEnum>();
    libraryEnum->setAssetId(library->id());
    auto drawable = std::make_shared<ScriptedDrawable>();
    drawable->setParentId(artboard->id());
    drawable->setScriptAssetId(script->id());
    auto effect = std::make_shared<ScriptedPathEffect>();
    effect->setParentId(artboard->id());
    effect->setScriptAssetId(script->id());
    auto converter = std::make_shared<ScriptedDataConverter>();
    converter->setScriptAssetId(script->id());
    auto interpolator = std::make_shared<ScriptedInterpolator>();
    interpolator->setScriptAssetId(script->id());
    const std::vector<User> users = {
        {"library artboard", libraryArtboard, libraryArtboard.get(), library.get()},
        {"library data enum", libraryEnum, libraryEnum.get(), library.get()},
        {"scripted drawable", drawable, drawable.get(), script.get()},
        {"scripted path effect", effect, effect.get(), script.get()},
        {"scripted converter", converter, converter.get(), script.get()},
        {"scripted interpolator", interpolator, interpolator.get(), script.get()},
    };
    for (const auto& user : users) file.addObject(user.object);
    ASSERT_TRUE(file.captureJournalEntry());
    for (const auto& user : users) {
        SCOPED_TRACE(user.label);
        ASSERT_TRUE(file.isHolding(*user.object));
        EXPECT_EQ(user.role->heldAsset(), user.asset);
    }
    EXPECT_EQ(library->registeredReferencers().size(), 2u);
    EXPECT_EQ(script->references().size(), 4u);

    // Only a library asset is taken by the library kinds.
    auto image = addAsset<ImageAsset>("photo", 6);
    EXPECT_THROW(libraryArtboard->setAsset(image.get()), std::invalid_argument);
    EXPECT_EQ(libraryArtboard->asset(), library.get());
    EXPECT_EQ(libraryArtboard->assetId(), library->id());
    ASSERT_TRUE(file.captureJournalEntry());

    file.removeObject(*library);
    file.removeObject(*script);
    ASSERT_TRUE(file.captureJournalEntry());
    for (const auto& user : users) {
        SCOPED_TRACE(user.label);
        EXPECT_FALSE(file.isHolding(*user.object));
    }

    ASSERT_TRUE(file.undo());
    for (const auto& user : users) {
        SCOPED_TRACE(user.label);
        auto restored = file.resolve<core::Core>(user.object->id());
        ASSERT_NE(restored, nullptr);
        auto* role = dynamic_cast<FileAssetReferencer*>(restored.get());
        ASSERT_NE(role, nullptr);
        ASSERT_NE(role->heldAsset(), nullptr);
        EXPECT_EQ(role->heldAsset()->id(), user.asset->id());
    }
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(AssetsTest, RemovingALayeredAssetTakesItsLayersAndTheirUsers) {
    auto layered = addAsset<LayeredAsset>("doc", 8);
    auto layer = addAsset<LayerImageAsset>("sky", 8);
    layer->setParentId(layered->id());
    auto shown = addNode<Image>(*artboard);
    shown->setAssetId(layer->id());
    ASSERT_EQ(layered->references().size(), 1u);
    file.removeObject(*layered);
    EXPECT_FALSE(file.isHolding(*layer));
    EXPECT_FALSE(file.isHolding(*shown));
}

// ---- Fonts ----

TEST_F(AssetsTest, FontCallbacksRunOnceWhenTheFontArrives) {
    auto font = addAsset<FontAsset>("sans", 2);
    int calls = 0;
    EXPECT_FALSE(font->setFontCallback([&] { ++calls; }));
    const auto bytes = text_fonts::readBundledAsset(text_fonts::defaultFontAsset);
    ASSERT_TRUE(font->decode(bytes));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(font->state(), AssetState::ready);
    EXPECT_TRUE(font->setFontCallback([&] { ++calls; }));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(font->setFontCallback([&] { ++calls; }, false));
    EXPECT_EQ(calls, 2);

    file.removeObject(*font);
    EXPECT_EQ(font->font(), nullptr);
    EXPECT_EQ(font->state(), AssetState::analyzed);
}

TEST_F(AssetsTest, AThrowingFontCallbackLeavesTheOthersAndTheStylesServed) {
    auto font = addAsset<FontAsset>("sans", 2);
    auto style = addStyle();
    style->setFontAssetId(font->id());
    settle();
    int calls = 0;
    font->setFontCallback([] { throw std::runtime_error("preview gone"); });
    font->setFontCallback([&] { ++calls; });
    const auto bytes = text_fonts::readBundledAsset(text_fonts::defaultFontAsset);
    EXPECT_THROW(font->decode(bytes), std::runtime_error);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(font->state(), AssetState::ready);
    EXPECT_NE(style->dirt() & ComponentDirt::path, 0);
    EXPECT_TRUE(font->setFontCallback([&] { ++calls; })) << "nothing left waiting";
    spine_test::expectEditsStillRecorded(file);
}

// A style whose dirt hook takes other styles off the font, as a reshaping
// that swaps fonts would.
class SwappingStyle : public TextStylePaint {
public:
    std::vector<std::shared_ptr<TextStylePaint>> others;
    void onDirty(int64_t dirt) override {
        TextStylePaint::onDirty(dirt);
        for (auto& other : others) other->setAsset(nullptr);
    }
};

TEST_F(AssetsTest, FontWalkSurvivesHooksThatChangeTheUsers) {
    auto font = addAsset<FontAsset>("sans", 2);
    auto swapping = addNode<SwappingStyle>(*text);
    swapping->setFontAssetId(font->id());
    for (int i = 0; i < 8; ++i) {
        auto other = addStyle();
        other->setFontAssetId(font->id());
        swapping->others.push_back(other);
    }
    settle();
    const auto bytes = text_fonts::readBundledAsset(text_fonts::defaultFontAsset);
    ASSERT_TRUE(font->decode(bytes));
    EXPECT_EQ(font->registeredReferencers().size(), 1u);
    EXPECT_NE(swapping->dirt() & ComponentDirt::path, 0);
}

// ---- Audio ----

TEST_F(AssetsTest, AudioAttributesAndExtensions) {
    auto audio = addAsset<AudioAsset>("Drum", 3);
    EXPECT_EQ(audio->clipName(), "Drum clip");
    audio->setDurationSeconds(1.2345678);
    EXPECT_EQ(audio->durationMicros(), 1234568);

    audio->updateParsedAttributes(
        nlohmann::json{{"size", 10}, {"channels", 2}, {"sampleRate", 44100}, {"format", "FLAC"}});
    EXPECT_EQ(audio->containerFormat(), AudioContainerFormat::unknown) << "case-sensitive";
    EXPECT_EQ(audio->state(), AssetState::analyzed);
    EXPECT_THROW(audio->updateParsedAttributes(nlohmann::json{{"size", 20}}), utilities::FormatException);
    EXPECT_EQ(audio->size(), 20) << "stored before the format failed";
    audio->updateParsedAttributes(nlohmann::json{{"sampleRate", 1}, {"format", "flac"}});
    EXPECT_EQ(audio->containerFormat(), AudioContainerFormat::flac);

    auto clip = audio->getClip("hit", 0.5, 1.0);
    clip->setVolume(0.5);
    file.addObject(clip);
    EXPECT_EQ(clip->audioAsset(), audio.get());
    EXPECT_EQ(clip->state(), AssetState::ready);
    EXPECT_EQ(clip->fileExtension(), "flac");
    audio->setExportFormat(AudioContainerFormat::mp3);
    EXPECT_EQ(audio->fileExtension(), "mp3");
    EXPECT_THROW(clip->decode({}), std::logic_error);

    const auto proxy = clip->exportProxy();
    auto* proxyAudio = dynamic_cast<AudioAsset*>(proxy.get());
    ASSERT_NE(proxyAudio, nullptr);
    EXPECT_EQ(proxyAudio->id(), clip->id());
    EXPECT_EQ(proxyAudio->name(), "hit");
    EXPECT_EQ(proxyAudio->containerFormat(), AudioContainerFormat::flac);
    EXPECT_EQ(proxyAudio->volume(), 1.0);

    auto orphan = std::make_shared<AudioAssetClip>();
    EXPECT_EQ(orphan->fileExtension(), "wav");

    // Removing the asset takes its clips first.
    file.removeObject(*audio);
    EXPECT_FALSE(file.isHolding(*clip));
}

// ---- Runtime import ----

// A file whose first file asset is the document's (same backend number) and
// whose second is new; images refer to them by index.
TEST_F(AssetsTest, ImportedFileAssetsMatchTheDocumentsByBackendNumber) {
    auto existing = addAsset<ImageAsset>("photo", 77);
    auto local = addAsset<ImageAsset>("local", 0);
    native::BinaryWriter writer;
    runtime_test::writeRecord(writer, Backboard::typeKey);
    runtime_test::writeRecord(writer, ImageAsset::typeKey, {{204, 77}});
    runtime_test::writeRecord(writer, FileAssetContents::typeKey);
    runtime_test::writeRecord(writer, ImageAsset::typeKey, {{204, 0}});
    runtime_test::writeRecord(writer, Artboard::typeKey);
    runtime_test::writeRecord(writer, Image::typeKey, {{206, 0}});
    runtime_test::writeRecord(writer, Image::typeKey, {{206, 1}});
    RuntimeImporterV7::Options options;
    options.skipHeader = true;
    options.skipTypes = {Backboard::typeKey};
    RuntimeImporterV7 importer(file, options);
    ASSERT_TRUE(importer.import(writer.toBytes()));

    std::vector<std::shared_ptr<ImageAsset>> assets;
    for (const auto& asset : file.objectsOfType<ImageAsset>()) assets.push_back(asset);
    EXPECT_EQ(assets.size(), 3u) << "one new asset; the local one (number 0) matched nothing";
    std::vector<std::shared_ptr<Image>> images;
    for (const auto& object : importer.importedObjects()) {
        if (auto image = std::dynamic_pointer_cast<Image>(object)) images.push_back(image);
    }
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->assetId(), existing->id());
    EXPECT_EQ(images[0]->asset(), existing.get());
    EXPECT_NE(images[1]->assetId(), existing->id());
    EXPECT_NE(images[1]->assetId(), local->id());
    ASSERT_NE(images[1]->asset(), nullptr);
    EXPECT_EQ(images[1]->asset()->assetId(), 0);
}

TEST_F(AssetsTest, FileAssetsWithoutABackboardAreNotImported) {
    native::BinaryWriter writer;
    runtime_test::writeRecord(writer, ImageAsset::typeKey, {{204, 5}});
    runtime_test::writeRecord(writer, FileAssetContents::typeKey);
    RuntimeImporterV7::Options options;
    options.skipHeader = true;
    RuntimeImporterV7 importer(file, options);
    ASSERT_TRUE(importer.import(writer.toBytes()));
    EXPECT_TRUE(importer.importedObjects().empty());
}

// Images, text styles and audio events name their asset by file-asset
// index: only a backboard's importer can turn that into an id.
TEST_F(AssetsTest, FileAssetUsersComeInOnlyWithABackboard) {
    struct Case {
        const char* label;
        int type;
    };
    for (const Case row : {Case{"image", Image::typeKey}, Case{"text style", TextStyle::typeKey},
                           Case{"audio event", AudioEvent::typeKey}}) {
        SCOPED_TRACE(row.label);
        for (const bool withBackboard : {false, true}) {
            SCOPED_TRACE(withBackboard ? "with a backboard" : "without one");
            KavoFile destination;
            native::BinaryWriter writer;
            if (withBackboard) runtime_test::writeRecord(writer, Backboard::typeKey);
            runtime_test::writeRecord(writer, Artboard::typeKey);
            runtime_test::writeRecord(writer, row.type);
            // Objects after the dropped one still come in.
            runtime_test::writeRecord(writer, Node::typeKey);
            RuntimeImporterV7::Options options;
            options.skipHeader = true;
            RuntimeImporterV7 importer(destination, options);
            ASSERT_TRUE(importer.import(writer.toBytes()));
            int users = 0;
            int nodes = 0;
            for (const auto& object : importer.importedObjects()) {
                users += object->coreType() == row.type;
                nodes += object->coreType() == Node::typeKey;
            }
            EXPECT_EQ(users, withBackboard ? 1 : 0);
            EXPECT_EQ(nodes, 1);
        }
    }
}

// ---- Contents and manifest ----

TEST_F(AssetsTest, ContentsResolveTheirAsset) {
    auto image = addAsset<ImageAsset>("photo", 1);
    auto made = FileAssetContents::fromAsset(image.get());
    EXPECT_EQ(made->asset(), image.get());
    EXPECT_EQ(made->assetId(), image->id());
    EXPECT_FALSE(file.isHolding(*made));

    auto contents = std::make_shared<FileAssetContents>();
    contents->setAssetId(image->id());
    file.addObject(contents);
    EXPECT_EQ(contents->asset(), image.get());
}

TEST(ManifestAssetTest, SectionsEncodeNamesAndPaths) {
    struct Case {
        const char* label;
        std::map<int64_t, std::string> names;
        std::vector<std::vector<int64_t>> paths;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}},
        {"names only", {{0, "a"}, {5, "é"}}, {}, {0, 8, 2, 0, 1, 'a', 5, 2, 0xC3, 0xA9}},
        {"paths only", {}, {{3, 4}, {}}, {1, 7, 2, 0, 2, 3, 4, 1, 0}},
        {"both", {{1, "x"}}, {{1}}, {0, 4, 1, 1, 1, 'x', 1, 4, 1, 0, 1, 1}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        ManifestAsset manifest;
        manifest.addNames(row.names);
        manifest.addPaths(row.paths);
        FileAssetContents contents;
        manifest.write(contents);
        EXPECT_EQ(contents.bytes(), row.bytes);
    }
    EXPECT_EQ(ManifestAsset().fileExtension(), "man");
}

}  // namespace
}  // namespace kavo::model
