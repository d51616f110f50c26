#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <string>

namespace kavo::xfl_to_kavo::testing {

// A parsed XML fragment whose root element a test hands to a parser.
class XmlFragment {
public:
    explicit XmlFragment(const std::string& text) : doc_(std::make_unique<pugi::xml_document>()) {
        const auto result = doc_->load_string(text.c_str());
        EXPECT_TRUE(result) << result.description() << " in " << text;
    }
    pugi::xml_node root() const { return doc_->document_element(); }

private:
    std::unique_ptr<pugi::xml_document> doc_;
};

// `count` levels of `open`, then `inner`, then `count` of `close`.
inline std::string nested(int count, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    text.reserve((open.size() + close.size()) * static_cast<std::size_t>(count) + inner.size());
    for (int i = 0; i < count; ++i) text += open;
    text += inner;
    for (int i = 0; i < count; ++i) text += close;
    return text;
}

}  // namespace kavo::xfl_to_kavo::testing
