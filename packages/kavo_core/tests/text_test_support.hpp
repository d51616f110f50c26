#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/generated/text_style_paint.hpp"
#include "kavo_core/text/default_font.hpp"
#include "kavo_core/text/text.hpp"
#include "kavo_core/text/text_style.hpp"
#include "kavo_core/text/text_value_run.hpp"
#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/text/font.hpp"
#include "kavo_native/text/text_bindings.hpp"

#ifndef KAVO_NATIVE_LIBRARY_PATH
#define KAVO_NATIVE_LIBRARY_PATH "libkavo_native.so"
#endif

namespace kavo::model::text_test {

// The native text engine of this build, opened once: the default font lives
// for the whole process, so its library must too.
inline native::TextBindings* textEngine() {
    static std::unique_ptr<native::NativeLibrary> library;
    static std::unique_ptr<native::TextBindings> bindings;
    if (!bindings) {
        std::string error;
        library = native::NativeLibrary::open(KAVO_NATIVE_LIBRARY_PATH, &error);
        if (!library) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        bindings = std::make_unique<native::TextBindings>(*library);
    }
    return bindings.get();
}

// A document with one text below the artboard; styles and runs are added
// through the document, so their hooks run as in the editor.
class TextFixture : public spine_test::DocumentFixture {
public:
    TextFixture() {
        native::Font::useBindings(textEngine());
        text = addNode<Text>(*artboard, "text");
    }
    ~TextFixture() { native::Font::useBindings(nullptr); }

    std::shared_ptr<TextStylePaint> addStyle(double fontSize = 20, Text* owner = nullptr) {
        auto style = addNode<TextStylePaint>(owner != nullptr ? *owner : *text);
        style->setFontSize(fontSize);
        return style;
    }

    std::shared_ptr<TextValueRun> addRun(const std::string& content, const TextStylePaint* style,
                                         Text* owner = nullptr) {
        auto run = std::make_shared<TextValueRun>();
        run->setText(content);
        if (style != nullptr) run->setStyleId(style->id());
        run->setParentId((owner != nullptr ? owner : text.get())->id());
        return file.addObject(run);
    }

    // Runs the artboard's update passes until nothing is dirty.
    void settle() { artboard->updateComponents(); }

    std::shared_ptr<Text> text;
};

}  // namespace kavo::model::text_test
