#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::server {

// Password hashes are PBKDF2-HMAC-SHA256 with a random 16-byte salt, stored as
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" so the work factor
// can grow without invalidating stored hashes.
inline constexpr int kDefaultPasswordIterations = 600000;

std::string hashPassword(std::string_view password, int iterations = kDefaultPasswordIterations);
// False for a wrong password and for a stored text that is not a hash of ours.
bool verifyPassword(std::string_view password, std::string_view stored);

// Cryptographically random bytes (OpenSSL's generator); throws std::runtime_error on failure.
std::vector<uint8_t> randomBytes(size_t count);
// A random token for sessions and admin access: `bytes` random bytes, base64url without padding.
std::string randomToken(size_t bytes = 32);
// A random password of letters and digits, for the seeded user.
std::string randomPassword(size_t length = 20);
// SHA-256 of the text; sessions are stored by this digest, never by the token itself.
std::vector<uint8_t> sha256(std::string_view text);
// Comparison whose time does not depend on where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace kavo::server
