#include "utilities/logging/log_redaction.hpp"

namespace kavo::utilities {

std::string redactUrl(std::string_view url) {
    std::string result(url.substr(0, url.find_first_of("?#")));
    // user:password@ between the scheme and the host
    const auto schemeEnd = result.find("://");
    const auto authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const auto authorityEnd = result.find('/', authorityStart);
    const auto at =
        result.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at != std::string::npos && at >= authorityStart &&
        (authorityEnd == std::string::npos || at < authorityEnd)) {
        result.erase(authorityStart, at + 1 - authorityStart);
    }
    return result;
}

std::string truncateForLog(std::string_view text, std::size_t maxLength) {
    if (text.size() <= maxLength) return std::string(text);
    std::size_t cut = maxLength;
    // Don't split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace kavo::utilities
