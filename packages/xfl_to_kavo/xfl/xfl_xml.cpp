#include "xfl_to_kavo/xfl/xfl_xml.hpp"

#include <sstream>

#include "xfl_to_kavo/xfl/xfl_numbers.hpp"

namespace kavo::xfl_to_kavo::xfl_xml {

std::string_view localName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && localName(c) == name) return c;
    }
    return {};
}

pugi::xml_node grandChild(const pugi::xml_node& node, std::string_view first, std::string_view second) {
    return child(child(node, first), second);
}

std::optional<std::string_view> attr(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    return std::string_view(a.value());
}

std::string text(const pugi::xml_node& node, const char* name, std::string_view fallback) {
    return std::string(attr(node, name).value_or(fallback));
}

double number(const pugi::xml_node& node, const char* name, double fallback) {
    return optionalNumber(node, name).value_or(fallback);
}

std::optional<double> optionalNumber(const pugi::xml_node& node, const char* name) {
    const auto value = attr(node, name);
    return value ? xfl_numbers::tryParseDouble(*value) : std::nullopt;
}

int integer(const pugi::xml_node& node, const char* name, int fallback) {
    const auto value = attr(node, name);
    return value ? xfl_numbers::tryParseInt(*value).value_or(fallback) : fallback;
}

bool flag(const pugi::xml_node& node, const char* name) { return attr(node, name) == "true"; }

std::string innerText(const pugi::xml_node& node) {
    std::string out;
    pugi::xml_node current = node.first_child();
    while (current) {
        if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) out += current.value();
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        while (current && current != node && !current.next_sibling()) current = current.parent();
        if (!current || current == node) break;
        current = current.next_sibling();
    }
    return out;
}

std::string innerXml(const pugi::xml_node& node) {
    std::ostringstream out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        c.print(out, "", pugi::format_raw);
    }
    return out.str();
}

}  // namespace kavo::xfl_to_kavo::xfl_xml
