#include "server/accounts/credentials.hpp"

#include <gtest/gtest.h>

namespace kavo::server {
namespace {

TEST(CredentialsTest, HashVerifiesOnlyItsOwnPassword) {
    std::string hash = hashPassword("correct horse", 1000);
    EXPECT_TRUE(verifyPassword("correct horse", hash));
    EXPECT_FALSE(verifyPassword("correct horsE", hash));
    EXPECT_FALSE(verifyPassword("", hash));
    EXPECT_EQ(hash.find("correct"), std::string::npos);
}

TEST(CredentialsTest, SaltMakesEveryHashDifferent) {
    EXPECT_NE(hashPassword("same", 1000), hashPassword("same", 1000));
}

TEST(CredentialsTest, KeepsTheWorkFactorInTheHash) {
    std::string hash = hashPassword("pw", 1234);
    EXPECT_EQ(hash.rfind("pbkdf2-sha256$1234$", 0), 0u);
    EXPECT_THROW(hashPassword("pw", 0), std::invalid_argument);
}

TEST(CredentialsTest, MalformedStoredHashesNeverVerify) {
    std::string good = hashPassword("pw", 1000);
    const std::string salt = good.substr(good.find('$', 14) + 1);
    const char* cases[] = {
        "",
        "pw",
        "pbkdf2-sha256$1000$",
        "md5$1000$AAAA$AAAA",
        "pbkdf2-sha256$abc$AAAA$AAAA",
        "pbkdf2-sha256$0$AAAA$AAAA",
        "pbkdf2-sha256$99999999999$AAAA$AAAA",
        "pbkdf2-sha256$1000$!!!!$AAAA",
        "pbkdf2-sha256$1000$AAAA$AAAA",  // hash of the wrong length
        "pbkdf2-sha256$1000$AAAA$AAAA$extra",
    };
    for (const char* stored : cases) EXPECT_FALSE(verifyPassword("pw", stored)) << stored;
}

TEST(CredentialsTest, TokensAreRandomAndCookieSafe) {
    std::string a = randomToken();
    std::string b = randomToken();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 43u);
    // The client drops a cookie value that splits at "=", "," or ";".
    EXPECT_EQ(a.find_first_of("=,; "), std::string::npos);
}

TEST(CredentialsTest, GeneratedPasswordsUseLettersAndDigits) {
    std::string password = randomPassword(32);
    EXPECT_EQ(password.size(), 32u);
    for (char c : password) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    EXPECT_NE(password, randomPassword(32));
}

TEST(CredentialsTest, ConstantTimeEqualsComparesWholeTexts) {
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
    EXPECT_TRUE(constantTimeEquals("", ""));
}

}  // namespace
}  // namespace kavo::server
