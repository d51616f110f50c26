#include "svg_to_kavo/svg_parser/svg_css.hpp"

#include <algorithm>
#include <cctype>

namespace kavo::svg_to_kavo {
namespace {

std::string_view trimCss(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string stripCssComments(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    std::size_t i = 0;
    while (i < css.size()) {
        if (css.compare(i, 2, "/*") == 0) {
            const auto end = css.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 2;
            out.push_back(' ');
        } else {
            out.push_back(css[i++]);
        }
    }
    return out;
}

bool isCssNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// One compound selector, or false when it uses anything beyond type, class and id.
template <class Rule>
bool parseCssCompound(std::string_view text, Rule& rule) {
    text = trimCss(text);
    if (text.empty()) return false;
    std::size_t i = 0;
    if (text[0] == '*') {
        ++i;
    } else {
        while (i < text.size() && isCssNameChar(text[i])) ++i;
        rule.type = std::string(text.substr(0, i));
        if (!rule.type.empty()) rule.specificity += 1;
    }
    while (i < text.size()) {
        const char marker = text[i];
        if (marker != '.' && marker != '#') return false;
        std::size_t j = ++i;
        while (j < text.size() && isCssNameChar(text[j])) ++j;
        if (j == i) return false;
        std::string name(text.substr(i, j - i));
        if (marker == '.') {
            rule.classes.push_back(std::move(name));
            rule.specificity += 100;
        } else {
            if (!rule.id.empty() && rule.id != name) return false;
            rule.id = std::move(name);
            rule.specificity += 10000;
        }
        i = j;
    }
    return true;
}

bool hasCssClass(std::string_view classes, std::string_view wanted) {
    std::size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && std::isspace(static_cast<unsigned char>(classes[i]))) ++i;
        std::size_t j = i;
        while (j < classes.size() && !std::isspace(static_cast<unsigned char>(classes[j]))) ++j;
        if (j > i && classes.substr(i, j - i) == wanted) return true;
        i = j;
    }
    return false;
}

}  // namespace

SvgDeclarations parseSvgDeclarations(std::string_view text) {
    SvgDeclarations out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto end = text.find(';', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = text.substr(i, end - i);
        i = end + 1;
        const auto colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name(trimCss(item.substr(0, colon)));
        std::string_view value = trimCss(item.substr(colon + 1));
        const auto bang = value.find("!important");
        if (bang != std::string_view::npos) value = trimCss(value.substr(0, bang));
        if (name.empty() || value.empty()) continue;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.emplace_back(std::move(name), std::string(value));
    }
    return out;
}

void SvgStyleSheet::add(std::string_view cssText) {
    const std::string css = stripCssComments(cssText);
    std::size_t i = 0;
    while (i < css.size()) {
        const auto open = css.find('{', i);
        if (open == std::string::npos) break;
        const std::string_view prelude = trimCss(std::string_view(css).substr(i, open - i));
        // Matching brace, counting nested blocks of at-rules.
        std::size_t depth = 1, close = open + 1;
        for (; close < css.size() && depth > 0; ++close) {
            if (css[close] == '{') ++depth;
            if (css[close] == '}') --depth;
        }
        const std::string_view body = std::string_view(css).substr(open + 1, close - open - 2 + (depth > 0 ? 1 : 0));
        i = close;
        // Statements such as @import ...; before the block are skipped with it.
        const auto lastSemicolon = prelude.rfind(';');
        const std::string_view selectors =
            trimCss(lastSemicolon == std::string_view::npos ? prelude : prelude.substr(lastSemicolon + 1));
        if (selectors.empty() || selectors.front() == '@') continue;
        const std::size_t declarationIndex = declarations_.size();
        declarations_.push_back(parseSvgDeclarations(body));
        std::size_t s = 0;
        while (s <= selectors.size()) {
            auto comma = selectors.find(',', s);
            if (comma == std::string_view::npos) comma = selectors.size();
            Rule rule;
            if (parseCssCompound(selectors.substr(s, comma - s), rule)) {
                rule.order = rules_.size();
                rule.declarations = declarationIndex;
                rules_.push_back(std::move(rule));
                index(rules_.size() - 1);
            }
            s = comma + 1;
        }
    }
}

void SvgStyleSheet::index(std::size_t r) {
    const Rule& rule = rules_[r];
    if (!rule.id.empty()) byId_[rule.id].push_back(r);
    else if (!rule.classes.empty()) byClass_[rule.classes.front()].push_back(r);
    else if (!rule.type.empty()) byType_[rule.type].push_back(r);
    else universal_.push_back(r);
}

SvgDeclarations SvgStyleSheet::match(std::string_view type, std::string_view id, std::string_view classes) const {
    if (rules_.empty()) return {};
    std::vector<std::size_t> candidates = universal_;
    auto addFrom = [&](const std::unordered_map<std::string, std::vector<std::size_t>>& map, std::string_view key) {
        const auto it = map.find(std::string(key));
        if (it != map.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
    };
    if (!id.empty()) addFrom(byId_, id);
    addFrom(byType_, type);
    std::size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && std::isspace(static_cast<unsigned char>(classes[i]))) ++i;
        std::size_t j = i;
        while (j < classes.size() && !std::isspace(static_cast<unsigned char>(classes[j]))) ++j;
        if (j > i) addFrom(byClass_, classes.substr(i, j - i));
        i = j;
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<const Rule*> matched;
    for (std::size_t r : candidates) {
        const Rule& rule = rules_[r];
        if (!rule.type.empty() && rule.type != type) continue;
        if (!rule.id.empty() && rule.id != id) continue;
        bool all = true;
        for (const auto& c : rule.classes) all = all && hasCssClass(classes, c);
        if (all) matched.push_back(&rule);
    }
    std::stable_sort(matched.begin(), matched.end(), [](const Rule* a, const Rule* b) {
        return a->specificity != b->specificity ? a->specificity < b->specificity : a->order < b->order;
    });
    SvgDeclarations out;
    for (const Rule* rule : matched) {
        const auto& d = declarations_[rule->declarations];
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

}  // namespace kavo::svg_to_kavo
