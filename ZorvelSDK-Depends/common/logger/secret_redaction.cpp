#include <array>
#include <string>
#include <string_view>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace zorvel {

namespace {

constexpr std::string_view kMask = "***";

bool isNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool containsNoCase(std::string_view hay, std::string_view word);

bool equalsNoCase(std::string_view s, std::string_view word) {
    return s.size() == word.size() && containsNoCase(s, word);
}

bool containsNoCase(std::string_view hay, std::string_view word) {
    if (hay.size() < word.size()) return false;
    for (size_t at = 0; at + word.size() <= hay.size(); ++at) {
        size_t k = 0;
        while (k < word.size() && asciiLower(hay[at + k]) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// A name whose value must never be logged: any name containing one of these
// words, or ending in "key" ("key", "dbKey", "private_key").
bool isSecretName(std::string_view name) {
    static constexpr std::array<std::string_view, 9> kWords = {
        "token", "password", "passwd", "pwd", "secret", "authorization", "cookie", "credential", "ticket"};
    if (name.size() < 3) return false;
    for (auto word : kWords) {
        if (containsNoCase(name, word)) return true;
    }
    return containsNoCase(name.substr(name.size() - 3), "key");
}

size_t skipSpaces(std::string_view s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

bool startsWithNoCase(std::string_view s, size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (asciiLower(s[at + k]) != word[k]) return false;
    }
    return true;
}

// The end of a value that starts at `i`: a quoted value ends at its closing
// quote (escaped quotes skipped), a bare one at the first delimiter.
size_t valueEnd(std::string_view s, size_t i) {
    if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        const char quote = s[i];
        size_t j = i + 1;
        while (j < s.size() && s[j] != quote) {
            if (s[j] == '\\') ++j;
            ++j;
        }
        return j < s.size() ? j + 1 : s.size();
    }
    size_t j = i;
    while (j < s.size()) {
        const char c = s[j];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '&' || c == ',' || c == ';' || c == ']' ||
            c == '}' || c == ')' || c == '"' || c == '\'' || c == '\\')
            break;
        ++j;
    }
    return j;
}

// Appends the masked value starting at `i` and returns where the line goes on.
size_t maskValue(std::string_view s, size_t i, std::string& out) {
    // "Bearer abc" and "Basic abc": keep the scheme, mask the credential.
    for (std::string_view scheme : {std::string_view("bearer "), std::string_view("basic ")}) {
        if (startsWithNoCase(s, i, scheme)) {
            out.append(s.substr(i, scheme.size()));
            i = skipSpaces(s, i + scheme.size());
            break;
        }
    }
    const size_t end = valueEnd(s, i);
    if (end == i) return i;
    const bool quoted = s[i] == '"' || s[i] == '\'';
    if (quoted) out += s[i];
    out += kMask;
    if (quoted && end - 1 > i && s[end - 1] == s[i]) out += s[i];
    return end;
}

}  // namespace

std::string RedactSecrets(const std::string& line) {
    const std::string_view s(line);
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (!isNameChar(static_cast<unsigned char>(s[i]))) {
            out += s[i++];
            continue;
        }
        const size_t start = i;
        while (i < s.size() && isNameChar(static_cast<unsigned char>(s[i]))) ++i;
        const std::string_view name = s.substr(start, i - start);
        out.append(name);

        if (equalsNoCase(name, "bearer") && i < s.size() && s[i] == ' ') {
            out += ' ';
            i = maskValue(s, skipSpaces(s, i), out);
            continue;
        }
        if (!isSecretName(name)) continue;

        // name["']? \s* [=:] \s* value ; a JSON key inside an escaped string
        // ends in \" and its value may start with \" too.
        size_t j = i;
        if (j + 1 < s.size() && s[j] == '\\' && s[j + 1] == '"') j += 2;
        else if (j < s.size() && (s[j] == '"' || s[j] == '\'')) ++j;
        j = skipSpaces(s, j);
        if (j >= s.size() || (s[j] != '=' && s[j] != ':')) continue;
        ++j;
        j = skipSpaces(s, j);
        out.append(s.substr(i, j - i));
        if (j + 1 < s.size() && s[j] == '\\' && s[j + 1] == '"') {
            // Value quoted with escaped quotes: mask up to the next \".
            const size_t close = s.find("\\\"", j + 2);
            out.append("\\\"");
            out += kMask;
            if (close == std::string_view::npos) return out;
            out.append("\\\"");
            i = close + 2;
            continue;
        }
        if (equalsNoCase(name, "cookie") || equalsNoCase(name, "set-cookie") || equalsNoCase(name, "authorization")) {
            // A header: its whole value (every cookie, any scheme) is secret.
            for (std::string_view scheme : {std::string_view("bearer "), std::string_view("basic ")}) {
                if (startsWithNoCase(s, j, scheme)) {
                    out.append(s.substr(j, scheme.size()));
                    j = skipSpaces(s, j + scheme.size());
                }
            }
            size_t end = s.find_first_of("\r\n", j);
            if (end == std::string_view::npos) end = s.size();
            if (end > j) out += kMask;
            i = end;
            continue;
        }
        i = maskValue(s, j, out);
    }
    return out;
}

}  // namespace zorvel
