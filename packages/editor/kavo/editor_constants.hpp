#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kavo::editor {

// Root certificates trusted besides the system's, added in this order at start-up.
inline constexpr std::array<std::string_view, 5> caPaths = {
    "assets/ca/AmazonRootCA1.pem", "assets/ca/AmazonRootCA2.pem", "assets/ca/AmazonRootCA3.pem",
    "assets/ca/AmazonRootCA4.pem", "assets/ca/SFSRootCAG2.pem"};

// Longest file name a user can type, in characters.
inline constexpr std::size_t maxFileCharacterLength = 251;

// The first maxFileCharacterLength characters (code points) of a typed or pasted name.
std::string limitFileName(std::string_view name);

}  // namespace kavo::editor
