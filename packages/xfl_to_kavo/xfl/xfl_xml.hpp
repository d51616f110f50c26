#pragma once

// Attribute and child reading on pugixml for the XFL parsers' sources only.
#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kavo::xfl_to_kavo::xfl_xml {

// pugixml reads no DTD: no entity is ever expanded and nothing outside the
// text is read; an unknown reference stays as written.
constexpr unsigned kParseFlags = pugi::parse_default;

std::string_view localName(const pugi::xml_node& node);
// First direct child element whose local name is `name`.
pugi::xml_node child(const pugi::xml_node& node, std::string_view name);
// child(child(node, first), second).
pugi::xml_node grandChild(const pugi::xml_node& node, std::string_view first, std::string_view second);

std::optional<std::string_view> attr(const pugi::xml_node& node, const char* name);
std::string text(const pugi::xml_node& node, const char* name, std::string_view fallback = {});
double number(const pugi::xml_node& node, const char* name, double fallback);
std::optional<double> optionalNumber(const pugi::xml_node& node, const char* name);
int integer(const pugi::xml_node& node, const char* name, int fallback);
// Exactly "true".
bool flag(const pugi::xml_node& node, const char* name);

// Text of every descendant text node, in document order (no recursion).
std::string innerText(const pugi::xml_node& node);
// The markup of the children.
std::string innerXml(const pugi::xml_node& node);

}  // namespace kavo::xfl_to_kavo::xfl_xml
