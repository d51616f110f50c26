#include "server/accounts/credentials.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <QByteArray>
#include <stdexcept>

namespace kavo::server {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr int kMaxIterations = 10'000'000;

std::vector<uint8_t> derive(std::string_view password, const std::vector<uint8_t>& salt,
                            int iterations) {
    std::vector<uint8_t> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("password hashing failed");
    }
    return out;
}

std::string toBase64(const std::vector<uint8_t>& bytes, bool url) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
    auto options = url ? (QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                       : QByteArray::Base64Encoding;
    return data.toBase64(options).toStdString();
}

bool fromBase64(std::string_view text, std::vector<uint8_t>& out) {
    auto result =
        QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return false;
    out.assign(result.decoded.begin(), result.decoded.end());
    return true;
}

}  // namespace

std::vector<uint8_t> randomBytes(size_t count) {
    std::vector<uint8_t> out(count);
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("random generator failed");
    }
    return out;
}

std::string randomToken(size_t bytes) {
    return toBase64(randomBytes(bytes), true);
}

std::string randomPassword(size_t length) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string out;
    while (out.size() < length) {
        for (uint8_t b : randomBytes(length)) {
            // Reject the top of the range so every letter is equally likely.
            if (b >= 256 - 256 % alphabet.size()) continue;
            out.push_back(alphabet[b % alphabet.size()]);
            if (out.size() == length) break;
        }
    }
    return out;
}

std::vector<uint8_t> sha256(std::string_view text) {
    std::vector<uint8_t> out(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashPassword(std::string_view password, int iterations) {
    if (iterations < 1 || iterations > kMaxIterations)
        throw std::invalid_argument("bad iteration count");
    auto salt = randomBytes(kSaltBytes);
    auto hash = derive(password, salt, iterations);
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + toBase64(salt, false) +
           "$" + toBase64(hash, false);
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = stored.find('$', start);
        parts.push_back(stored.substr(
            start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    int iterations = 0;
    for (char c : parts[1]) {
        if (c < '0' || c > '9' || iterations > kMaxIterations) return false;
        iterations = iterations * 10 + (c - '0');
    }
    if (iterations < 1 || iterations > kMaxIterations) return false;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> expected;
    if (!fromBase64(parts[2], salt) || !fromBase64(parts[3], expected) ||
        expected.size() != kHashBytes)
        return false;
    auto actual = derive(password, salt, iterations);
    return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

}  // namespace kavo::server
