#pragma once

// The simple part of CSS an SVG's <style> holds: rules whose selectors are
// compound selectors of a type, classes and an id ("*", "path", ".a",
// "#b", "rect.a.b"); rules with combinators, pseudo-classes or attribute
// selectors are left out, as are at-rules (an @import never loads anything).
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavo::svg_to_kavo {

using SvgDeclarations = std::vector<std::pair<std::string, std::string>>;

// "a: b; c: d" into name/value pairs (names lower case, "!important" dropped).
SvgDeclarations parseSvgDeclarations(std::string_view text);

class SvgStyleSheet {
public:
    void add(std::string_view css);
    // Declarations of every rule matching the element, lowest specificity
    // first, source order among equals.
    SvgDeclarations match(std::string_view type, std::string_view id, std::string_view classes) const;
    bool empty() const { return rules_.empty(); }

private:
    struct Rule {
        std::string type;  // empty: any
        std::string id;
        std::vector<std::string> classes;
        int specificity = 0;
        std::size_t order = 0;
        std::size_t declarations = 0;  // index into declarations_
    };
    void index(std::size_t rule);
    std::vector<Rule> rules_;
    std::vector<SvgDeclarations> declarations_;
    std::unordered_map<std::string, std::vector<std::size_t>> byId_, byClass_, byType_;
    std::vector<std::size_t> universal_;
};

}  // namespace kavo::svg_to_kavo
