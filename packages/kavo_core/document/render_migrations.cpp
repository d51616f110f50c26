#include "kavo_core/document/render_migrations.hpp"

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/image.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/text/text.hpp"

namespace kavo::model {

namespace {

bool isNonArtboardLayout(const Component* component) {
    return dynamic_cast<const LayoutComponent*>(component) != nullptr &&
           dynamic_cast<const Artboard*>(component) == nullptr;
}

void resetStoredScale(TransformComponent& component) {
    if (component.scaleXCore() != 1.0) component.scaleXCore(1.0);
    if (component.scaleYCore() != 1.0) component.scaleYCore(1.0);
}

}  // namespace

void applyRenderMigrations(KavoFile& file) {
    const int64_t version = file.backboard().coreVersion();
    if (version < 5) resetLegacyLayoutImageScales(file);
    if (version < 7) resetLegacyLayoutTransforms(file);
    if (version < 8) resetLegacyFitFontSizeResizesBox(file);
}

void resetLegacyLayoutImageScales(KavoFile& file) {
    for (const auto& image : file.objectsOfType<Image>()) {
        if (isNonArtboardLayout(image->parent())) resetStoredScale(*image);
    }
}

void resetLegacyLayoutTransforms(KavoFile& file) {
    for (const auto& layout : file.objectsOfType<LayoutComponent>()) {
        if (!isNonArtboardLayout(layout.get())) continue;
        resetStoredScale(*layout);
        if (layout->rotationCore() != 0.0) layout->rotationCore(0.0);
        if (layout->xCore() != 0.0) layout->xCore(0.0);
        if (layout->yCore() != 0.0) layout->yCore(0.0);
    }
}

void resetLegacyFitFontSizeResizesBox(KavoFile& file) {
    for (const auto& text : file.objectsOfType<Text>()) {
        if (text->fitFontSizeResizesBox()) text->setFitFontSizeResizesBox(false);
    }
}

}  // namespace kavo::model
