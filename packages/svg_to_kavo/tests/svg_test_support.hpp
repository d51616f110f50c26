#pragma once

// A document with one artboard and the import's tables, SVG text converted
// into it in one batch, and a capture of the "SVGConverter" log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "svg_to_kavo/svg_parser/svg_parser.hpp"
#include "svg_to_kavo/svg_utils/svg_add_child.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"

namespace kavo::svg_to_kavo::test {

class LogCapture {
public:
    LogCapture() : level_(utilities::LogDispatch::rootLevel()) {
        utilities::LogDispatch::setRootLevel(utilities::Level::ALL);
        id_ = utilities::LogDispatch::addListener([this](const utilities::LogRecord& r) {
            if (r.loggerName == "SVGConverter") records.push_back(r);
        });
    }
    ~LogCapture() {
        utilities::LogDispatch::removeListener(id_);
        utilities::LogDispatch::setRootLevel(level_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int count(const std::string& prefix, utilities::Level level) const {
        int n = 0;
        for (const auto& r : records) n += (r.level == level && r.message.rfind(prefix, 0) == 0) ? 1 : 0;
        return n;
    }

    std::vector<utilities::LogRecord> records;

private:
    utilities::Level level_;
    utilities::LogDispatch::ListenerId id_ = 0;
};

struct SvgDocument {
    SvgDocument() { artboard = file.addObject(std::make_shared<model::Artboard>()); }

    // Parses and converts every top-level drawable under `parent` (the artboard by default).
    std::vector<std::shared_ptr<model::Node>> convert(const std::string& svg, model::Node* parent = nullptr) {
        root = parseSvg(svg);
        return convertParsed(parent);
    }

    // Last drawable first, as a group orders its children: the first child
    // is the top-most. Returned in document order.
    std::vector<std::shared_ptr<model::Node>> convertParsed(model::Node* parent = nullptr) {
        std::vector<std::shared_ptr<model::Node>> out;
        file.batchSync([&] {
            for (auto it = root->children.rbegin(); it != root->children.rend(); ++it) {
                auto node = addChild(*root, file, parent != nullptr ? *parent : *artboard, **it, clipReferences,
                                     maskReferences, clipApplications, nodeBounds, textConverter);
                if (node) out.insert(out.begin(), std::move(node));
            }
        });
        return out;
    }

    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;
    std::unique_ptr<SvgRoot> root;
    ClipReferences clipReferences;
    MaskReferences maskReferences;
    ClipApplications clipApplications;
    NodeBounds nodeBounds;
    SvgTextConverter textConverter;
};

// A text conversion that stands a plain node in for the text.
inline std::shared_ptr<model::Node> stubText(const SvgTextContainer&, model::KavoFile& file, model::Node& parent) {
    auto node = file.addObject(std::make_shared<model::Node>());
    parent.appendChild(*node);
    return node;
}

inline std::string svgDoc(const std::string& body, const std::string& head = "") {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " + head + ">" +
           body + "</svg>";
}

}  // namespace kavo::svg_to_kavo::test
