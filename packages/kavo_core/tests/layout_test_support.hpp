#pragma once

#include <functional>
#include <memory>

#include "document_test_support.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/layout/layout_component_style.hpp"

namespace kavo::model::layout_test {

using StyleSetup = std::function<void(LayoutComponentStyle&)>;

// A document with one artboard and helpers to add styled layouts below it.
class LayoutDocumentFixture : public spine_test::DocumentFixture {
public:
    // A style for `layout`, bound in one batch.
    LayoutComponentStyle* addStyle(LayoutComponent& layout, const StyleSetup& setup) {
        std::shared_ptr<LayoutComponentStyle> style;
        file.batchSync([&] {
            style = addNode<LayoutComponentStyle>(layout);
            layout.setStyleId(style->id());
            if (setup) setup(*style);
        });
        return style.get();
    }

    std::shared_ptr<LayoutComponent> addLayout(const Component& parent, double width,
                                               double height, const StyleSetup& setup = {}) {
        std::shared_ptr<LayoutComponent> layout;
        file.batchSync([&] {
            layout = addNode<LayoutComponent>(parent);
            layout->setWidth(width);
            layout->setHeight(height);
        });
        addStyle(*layout, setup);
        return layout;
    }
};

}  // namespace kavo::model::layout_test
