#include "kavo_core/text/text_style.hpp"

#include <cmath>
#include <sstream>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/text/font_asset.hpp"
#include "kavo_core/text/text.hpp"
#include "kavo_core/text/text_value_run.hpp"
#include "kavo_native/text/font.hpp"

namespace kavo::model {

TextStyle::TextStyle() = default;
TextStyle::~TextStyle() = default;

TextInterface* TextStyle::text() const { return dynamic_cast<Text*>(parent()); }

FontAsset* TextStyle::asset() const { return dynamic_cast<FontAsset*>(heldAsset()); }

native::FontFFI* TextStyle::font() const {
    auto* a = asset();
    return a != nullptr ? a->font() : nullptr;
}

void TextStyle::heldAssetChanged() {
    if (font() == nullptr) return;
    markTextsShapeDirty();
    addDirt(ComponentDirt::path);
}

double TextStyle::autoLineHeight() const {
    auto* f = font();
    if (f == nullptr) return 0;
    // Metrics are distances from the baseline, whatever their sign.
    return (std::abs(f->descent()) + std::abs(f->ascent())) * fontSize();
}

std::string TextStyle::defaultName() const {
    if (auto* t = dynamic_cast<Text*>(parent())) {
        const auto list = t->styles();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == this) return "Style " + std::to_string(i + 1);
        }
    }
    return "Style";
}

std::string TextStyle::toString() const {
    std::ostringstream out;
    out << "TextStyle(id: " << id().toString() << ", size: " << fontSize()
        << " ,family: " << familyName() << ", style: " << styleName() << ")";
    return out.str();
}

void TextStyle::markTextsShapeDirty() {
    for (const auto& member : runs_.members()) {
        if (auto* run = dynamic_cast<TextValueRun*>(member.get())) run->markShapeDirty();
    }
    if (auto* t = text()) t->markShapeDirty();
}

void TextStyle::spacingChanged() {
    markTextsShapeDirty();
    for (const auto& member : runs_.members()) {
        auto* run = dynamic_cast<TextValueRun*>(member.get());
        if (run == nullptr) continue;
        if (auto* t = run->textComponent()) t->makeSpacingDirty();
    }
}

void TextStyle::fontSizeChanged(double, double) { spacingChanged(); }
void TextStyle::lineHeightChanged(double, double) { spacingChanged(); }
void TextStyle::letterSpacingChanged(double, double) { spacingChanged(); }

void TextStyle::fontAssetIdChanged(const core::Id&, const core::Id& to) {
    KavoFile* doc = document();
    auto found = doc != nullptr ? doc->resolve<FontAsset>(to) : nullptr;
    setAsset(found.get(), found != nullptr);
}

void TextStyle::onDirty(int64_t dirt) {
    auto* t = text();
    if (t == nullptr) return;
    if ((dirt & ComponentDirt::paint) != 0) t->markPaintDirty();
    if ((dirt & ComponentDirt::path) != 0) t->markShapeDirty();
}

void TextStyle::onAddedDirty() {
    TextStyleBase::onAddedDirty();
    KavoFile* doc = document();
    auto found = doc != nullptr ? doc->resolve<FontAsset>(fontAssetId()) : nullptr;
    setAsset(found.get(), found != nullptr);
}

void TextStyle::onRemoved() {
    releaseAsset();
    TextStyleBase::onRemoved();
}

void TextStyle::buildDependencies() {
    TextStyleBase::buildDependencies();
    if (auto* t = dynamic_cast<Text*>(parent())) t->addDependent(*this);
}

}  // namespace kavo::model
