#include "core/store/revision_type.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace kavo::core {

RevisionType revisionTypeFromString(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "auto") return RevisionType::auto_;
    if (lower == "user") return RevisionType::user;
    return RevisionType::unknown;
}

}  // namespace kavo::core
