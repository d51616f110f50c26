#pragma once

namespace kavo::model {

class KavoFile;

// Resets of values that older core versions rendered differently, keyed on
// the backboard's core version: below 5 images in layouts lose their scale,
// below 7 layouts lose their own transform, below 8 texts stop resizing their
// box to fit. Each change goes through the ordinary change reporting; the
// caller decides how it is captured. The stored core version is left alone.
void applyRenderMigrations(KavoFile& file);

void resetLegacyLayoutImageScales(KavoFile& file);
void resetLegacyLayoutTransforms(KavoFile& file);
void resetLegacyFitFontSizeResizesBox(KavoFile& file);

}  // namespace kavo::model
