#include "kavo_core/viewmodel/naming_convention.hpp"

#include <QRegularExpression>
#include <QString>
#include <array>
#include <cctype>

namespace kavo::model::naming {

namespace {

struct ConventionRow {
    NamingConvention convention;
    const char* key;
    const char* label;
    const char* example;
    const char* pattern;
};

constexpr std::array<ConventionRow, 5> namingConventionRows{{
    {NamingConvention::pascalCase, "pascalCase", "PascalCase", "MyName", "^[A-Z][a-zA-Z0-9]*$"},
    {NamingConvention::camelCase, "camelCase", "camelCase", "myName", "^[a-z][a-zA-Z0-9]*$"},
    {NamingConvention::snakeCase, "snakeCase", "snake_case", "my_name",
     "^[a-z][a-z0-9]*(_[a-z0-9]+)*$"},
    {NamingConvention::kebabCase, "kebabCase", "kebab-case", "my-name",
     "^[a-z][a-z0-9]*(-[a-z0-9]+)*$"},
    {NamingConvention::none, "none", "", "", nullptr},
}};

const ConventionRow& namingConventionRow(NamingConvention convention) {
    return namingConventionRows[static_cast<std::size_t>(convention)];
}

// Compiled once, on first use.
const QRegularExpression& namingConventionPattern(NamingConvention convention) {
    static const std::array<QRegularExpression, 4> patterns = [] {
        std::array<QRegularExpression, 4> compiled;
        for (std::size_t i = 0; i < compiled.size(); ++i)
            compiled[i] = QRegularExpression(QString::fromLatin1(namingConventionRows[i].pattern));
        return compiled;
    }();
    return patterns[static_cast<std::size_t>(convention)];
}

std::string capitalised(std::string word) {
    if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

}  // namespace

std::optional<NamingConvention> fromKeyOrNull(std::string_view key) {
    for (const auto& row : namingConventionRows)
        if (key == row.key) return row.convention;
    return std::nullopt;
}

const char* key(NamingConvention convention) { return namingConventionRow(convention).key; }
const char* label(NamingConvention convention) { return namingConventionRow(convention).label; }
const char* example(NamingConvention convention) { return namingConventionRow(convention).example; }

std::string withoutPrivatePrefix(std::string_view text) {
    const auto start = text.find_first_not_of('_');
    return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

bool matches(NamingConvention convention, std::string_view text) {
    if (convention == NamingConvention::none) return true;
    const auto bare = withoutPrivatePrefix(text);
    return namingConventionPattern(convention)
        .match(QString::fromUtf8(bare.data(), static_cast<qsizetype>(bare.size())))
        .hasMatch();
}

std::vector<std::string> splitWords(std::string_view text) {
    static const QRegularExpression words(
        QStringLiteral("[A-Z]+(?![a-z0-9])|[A-Z]?[a-z0-9]+|[A-Z]"));
    std::vector<std::string> result;
    auto it = words.globalMatch(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    while (it.hasNext()) result.push_back(it.next().captured(0).toStdString());
    return result;
}

std::string format(NamingConvention convention, const std::vector<std::string>& parts) {
    std::vector<std::string> words;
    for (const auto& part : parts)
        for (auto& word : splitWords(part)) {
            for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            words.push_back(std::move(word));
        }
    std::string name;
    for (std::size_t i = 0; i < words.size(); ++i) {
        switch (convention) {
            case NamingConvention::pascalCase: name += capitalised(words[i]); break;
            case NamingConvention::snakeCase: name += (i ? "_" : "") + words[i]; break;
            case NamingConvention::kebabCase: name += (i ? "-" : "") + words[i]; break;
            case NamingConvention::camelCase:
            case NamingConvention::none: name += i ? capitalised(words[i]) : words[i]; break;
        }
    }
    return name;
}

}  // namespace kavo::model::naming
