#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xfl_to_kavo/xfl/xfl_document.hpp"

namespace pugi {
class xml_node;
}

namespace kavo::xfl_to_kavo {

// Reads an XFL package's "DOMDocument.xml" and the library symbol files it
// reaches into an XflDocument. One parser per import: setLibraryFiles, then
// parseString, then document().
class XflDocumentParser {
public:
    // A keyframe span may not end past this frame: later passes emit per frame.
    static constexpr long long kMaxFrameEnd = 1LL << 20;

    XflDocumentParser() = default;

    // Keys are normalised with _normalizeToNFC; of two keys that normalise
    // alike, the later one in `files` order wins.
    template <class Files>
    void setLibraryFiles(const Files& files) {
        libraryFiles_.clear();
        for (const auto& [path, text] : files) libraryFiles_.insert_or_assign(_normalizeToNFC(path), text);
    }

    // False on failure, with errorMessage() "Error parsing XML: " and the cause;
    // the half-built document stays readable.
    bool parseString(std::string_view xml);

    // The parsed document, or a default one before any parse.
    const XflDocument& document() const;
    const std::string& errorMessage() const { return errorMessage_; }
    // In the order first met in the document.
    const std::vector<std::string>& usedSymbols() const { return usedSymbols_; }
    const std::unordered_map<std::string, std::string>& libraryFiles() const { return libraryFiles_; }

    static std::string _normalizeToNFC(std::string_view text);

private:
    void _collectUsedSymbols(const pugi::xml_node& root);
    void _parseDocumentElement(const pugi::xml_node& root);
    void _parseFonts(const pugi::xml_node& fonts);
    void _parseMedia(const pugi::xml_node& media);
    void _parseSymbols(const pugi::xml_node& symbols);
    XflSymbol _parseSymbolFile(const std::string& name) const;
    void _parseTimelines(const pugi::xml_node& timelines);
    static XflDOMTimeline _parseTimeline(const pugi::xml_node& element);
    static XflDOMLayer _parseLayer(const pugi::xml_node& element);
    static XflDOMFrame _parseFrame(const pugi::xml_node& element);

    std::optional<XflDocument> document_;
    std::string errorMessage_;
    std::vector<std::string> usedSymbols_;
    std::unordered_map<std::string, std::string> libraryFiles_;
};

}  // namespace kavo::xfl_to_kavo
