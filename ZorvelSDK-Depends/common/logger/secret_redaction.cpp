#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace zorvel {

namespace {

constexpr std::string_view kMask = "***";

bool isNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char asciiLower(char c) { return isUpper(c) ? static_cast<char>(c + ('a' - 'A')) : c; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte a "%xx" escape at `at` stands for, or -1 when there is none.
int escapeAt(std::string_view s, size_t at) {
    if (at + 2 >= s.size() || s[at] != '%') return -1;
    const int hi = hexValue(s[at + 1]);
    const int lo = hexValue(s[at + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool startsWithNoCase(std::string_view s, size_t at, std::string_view word) {
    if (at > s.size() || s.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (asciiLower(s[at + k]) != word[k]) return false;
    }
    return true;
}

bool equalsNoCase(std::string_view s, std::string_view word) {
    return s.size() == word.size() && startsWithNoCase(s, 0, word);
}

// The name in lower case without "_" and "-": "access_token", "accessToken"
// and "Access-Token" all read "accesstoken".
std::string folded(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c != '_' && c != '-') out += asciiLower(c);
    }
    return out;
}

// The last one or two words of a name, split at "_", "-" and camel case
// ("userPIN" -> "user", "pin"; "pinCode" -> "pin", "code"), in lower case.
std::array<std::string, 2> lastWords(std::string_view name) {
    std::array<std::string, 2> words;  // [0] the last word, [1] the one before
    std::string current;
    auto finish = [&] {
        if (current.empty()) return;
        words[1] = std::move(words[0]);
        words[0] = std::move(current);
        current.clear();
    };
    for (size_t k = 0; k < name.size(); ++k) {
        const char c = name[k];
        if (c == '_' || c == '-') {
            finish();
            continue;
        }
        // A word starts at an upper-case letter after a lower-case one, and
        // at the last capital of a run followed by a lower-case letter
        // ("PINCode" -> "pin", "code").
        const bool boundary = k > 0 && isUpper(c) &&
                              (isLower(name[k - 1]) || isDigit(name[k - 1]) ||
                               (isUpper(name[k - 1]) && k + 1 < name.size() && isLower(name[k + 1])));
        if (boundary) finish();
        current += asciiLower(c);
    }
    finish();
    return words;
}

// A name whose value must never be logged.
bool isSecretName(std::string_view name) {
    if (name.size() < 3) return false;
    const std::string flat = folded(name);
    // Anywhere in the name.
    static constexpr std::array<std::string_view, 11> kWords = {
        "token",      "password", "passwd",   "pwd",      "secret",   "authorization",
        "credential", "cookie",   "ticket",   "verifier", "sessionid"};
    for (auto word : kWords) {
        if (flat.find(word) != std::string::npos) return true;
    }
    // At the end of the name: keys ("dbKey", "private_key"), one-time codes
    // ("authCode", "auth_code", "dynamicCode"), but not every code
    // ("resultCode", "errorCode" are numbers worth reading).
    static constexpr std::array<std::string_view, 6> kEndings = {"key",     "authcode",   "dynamiccode",
                                                                 "smscode", "verifycode", "verificationcode"};
    for (auto ending : kEndings) {
        if (flat.size() >= ending.size() && flat.compare(flat.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    // The whole name: the OAuth authorisation code, session cookies.
    if (flat == "code" || flat == "sid") return true;
    // A pass or PIN as the name's last word ("pass", "userPIN", "pinCode"),
    // not a word that merely holds those letters ("compass", "pinyin").
    const auto words = lastWords(name);
    for (std::string_view w : {std::string_view("pass"), std::string_view("pin")}) {
        if (words[0] == w || (words[0] == "code" && words[1] == w)) return true;
    }
    return words[0] == "passcode" || words[0] == "passphrase" || words[0] == "pincode";
}

size_t skipSpaces(std::string_view s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

bool isDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '&' || c == ',' || c == ';' || c == ']' ||
           c == '}' || c == ')' || c == '"' || c == '\'' || c == '\\';
}

// One character of a text that may itself sit inside a JSON string: there,
// "\\" stands for a backslash and "\"" for a quote. Returns the character
// meant and sets `width` to the bytes it takes.
char charAt(std::string_view s, size_t k, bool escaped, size_t& width) {
    width = 1;
    if (escaped && s[k] == '\\' && k + 1 < s.size() && (s[k + 1] == '\\' || s[k + 1] == '"')) {
        width = 2;
        return s[k + 1];
    }
    return s[k];
}

// The end (just past the closing quote) of the string whose opening quote
// is at `k`; the end of the text, and `closed` false, when it is not closed.
size_t stringEnd(std::string_view s, size_t k, bool escaped, bool& closed) {
    closed = false;
    size_t width = 1;
    const char quote = charAt(s, k, escaped, width);
    k += width;
    while (k < s.size()) {
        const char c = charAt(s, k, escaped, width);
        k += width;
        if (c == quote) {
            closed = true;
            return k;
        }
        if (c == '\\' && k < s.size()) {
            charAt(s, k, escaped, width);
            k += width;
        }
    }
    return s.size();
}

// The end (just past the closing bracket) of the JSON object or array that
// opens at `k`; the end of the text, and `closed` false, when it is not
// closed.
size_t containerEnd(std::string_view s, size_t k, bool escaped, bool& closed) {
    closed = false;
    int depth = 0;
    while (k < s.size()) {
        size_t width = 1;
        const char c = charAt(s, k, escaped, width);
        if (c == '"') {
            bool ignored = false;
            k = stringEnd(s, k, escaped, ignored);
            continue;
        }
        k += width;
        if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            closed = true;
            return k;
        }
    }
    return s.size();
}

// The end of a bare value starting at `i`: the first delimiter, or in a
// URL-encoded text also the first escape of one ("%26" for "&").
size_t bareValueEnd(std::string_view s, size_t i, bool encoded) {
    size_t j = i;
    while (j < s.size() && !isDelimiter(s[j])) {
        if (encoded) {
            const int decoded = escapeAt(s, j);
            if (decoded >= 0 && (isDelimiter(static_cast<char>(decoded)) || decoded == '=')) break;
        }
        ++j;
    }
    return j;
}

// The end of a (possibly quoted) number at `i`, or `i` when there is none:
// a result code is worth reading, an authorisation code is not a number.
size_t numberEnd(std::string_view s, size_t i, bool escaped) {
    size_t j = i;
    size_t width = 1;
    char quote = 0;
    if (j < s.size() && (charAt(s, j, escaped, width) == '"' || s[j] == '\'')) {
        quote = charAt(s, j, escaped, width);
        j += width;
    }
    if (j < s.size() && s[j] == '-') ++j;
    const size_t digits = j;
    while (j < s.size() && isDigit(s[j])) ++j;
    if (j == digits) return i;
    if (quote) {
        if (j >= s.size() || charAt(s, j, escaped, width) != quote) return i;
        j += width;
    }
    if (j < s.size() && (isNameChar(static_cast<unsigned char>(s[j])) || s[j] == '.')) return i;
    return j;
}

// Appends the masked value starting at `i` and returns where the line goes on.
size_t maskValue(std::string_view s, size_t i, bool escaped, bool encoded, std::string& out) {
    // "Bearer abc" and "Basic abc": keep the scheme, mask the credential.
    for (std::string_view scheme : {std::string_view("bearer "), std::string_view("basic ")}) {
        if (startsWithNoCase(s, i, scheme)) {
            out.append(s.substr(i, scheme.size()));
            i = skipSpaces(s, i + scheme.size());
            break;
        }
    }
    if (i >= s.size()) return i;
    size_t width = 1;
    const char first = charAt(s, i, escaped, width);
    if (first == '{' || first == '[') {
        // A secret held as an object or array is masked whole.
        bool closed = false;
        const size_t end = containerEnd(s, i, escaped, closed);
        out += first;
        out += kMask;
        if (closed) out += first == '{' ? '}' : ']';
        return end;
    }
    if (first == '"' || (first == '\'' && !escaped)) {
        bool closed = false;
        const size_t end = stringEnd(s, i, escaped, closed);
        out.append(s.substr(i, width));
        out += kMask;
        if (closed) out.append(s.substr(end - width, width));
        return end;
    }
    if (encoded && escapeAt(s, i) == '"') {
        // A quoted value in a URL-encoded text: up to the next "%22".
        size_t end = i + 3;
        while (end < s.size() && escapeAt(s, end) != '"') ++end;
        out.append(s.substr(i, 3));
        out += kMask;
        if (end < s.size()) {
            out.append(s.substr(end, 3));
            end += 3;
        }
        return end;
    }
    const size_t end = bareValueEnd(s, i, encoded);
    if (end == i) return i;
    out += kMask;
    return end;
}

// A PEM block ("-----BEGIN ...-----" to "-----END ...-----") keeps its two
// marker lines; everything between them is masked.
size_t maskPem(std::string_view s, size_t i, std::string& out) {
    constexpr std::string_view kBegin = "-----BEGIN ";
    constexpr std::string_view kEnd = "-----END ";
    constexpr std::string_view kDashes = "-----";
    const size_t label_end = s.find(kDashes, i + kBegin.size());
    const size_t line_end = s.find_first_of("\r\n", i);
    if (label_end == std::string_view::npos || label_end > line_end) {
        out += s.substr(i, kBegin.size());
        return i + kBegin.size();
    }
    out.append(s.substr(i, label_end + kDashes.size() - i));
    out += kMask;
    const size_t end_marker = s.find(kEnd, label_end + kDashes.size());
    if (end_marker == std::string_view::npos) return s.size();
    const size_t end_dashes = s.find(kDashes, end_marker + kEnd.size());
    const size_t stop = end_dashes == std::string_view::npos ? s.size() : end_dashes + kDashes.size();
    out.append(s.substr(end_marker, stop - end_marker));
    return stop;
}

std::string base64(std::string_view in, bool url_safe, bool padded) {
    static constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const char* table = url_safe ? kUrl : kStd;
    std::string out;
    size_t k = 0;
    for (; k + 2 < in.size(); k += 3) {
        const uint32_t n = (uint8_t(in[k]) << 16) | (uint8_t(in[k + 1]) << 8) | uint8_t(in[k + 2]);
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += table[(n >> 6) & 63];
        out += table[n & 63];
    }
    const size_t rest = in.size() - k;
    if (rest > 0) {
        uint32_t n = uint8_t(in[k]) << 16;
        if (rest == 2) n |= uint8_t(in[k + 1]) << 8;
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        if (rest == 2) out += table[(n >> 6) & 63];
        if (padded) out.append(3 - rest, '=');
    }
    return out;
}

void appendHex(std::string& out, unsigned char c, bool lower) {
    static constexpr char kUpper[] = "0123456789ABCDEF";
    static constexpr char kLower[] = "0123456789abcdef";
    const char* digits = lower ? kLower : kUpper;
    out += digits[c >> 4];
    out += digits[c & 15];
}

std::string percentEncoded(std::string_view in, bool lower) {
    std::string out;
    for (unsigned char c : in) {
        if (isNameChar(c) || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            appendHex(out, c, lower);
        }
    }
    return out;
}

std::string hex(std::string_view in, bool lower) {
    std::string out;
    for (unsigned char c : in) appendHex(out, c, lower);
    return out;
}

// Every shape in which a registered value is looked for, longest first, so
// that a longer form is masked before a shorter one it holds.
std::vector<std::string> formsOf(const std::string& value) {
    std::vector<std::string> forms = {value,
                                      percentEncoded(value, false),
                                      percentEncoded(value, true),
                                      base64(value, false, true),
                                      base64(value, false, false),
                                      base64(value, true, false),
                                      hex(value, true),
                                      hex(value, false)};
    std::sort(forms.begin(), forms.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    // A short Base64 or hex form of a short value could match ordinary text.
    forms.erase(std::remove_if(forms.begin(), forms.end(),
                               [](const std::string& f) { return f.size() < kMinSecretLength; }),
                forms.end());
    return forms;
}

struct SecretBook {
    std::shared_mutex mutex;
    std::map<std::string, int> counts;
    std::vector<std::string> forms;  // of every value in `counts`, longest first
    std::atomic<bool> any{false};

    void rebuild() {
        forms.clear();
        for (const auto& [value, count] : counts) {
            for (auto& form : formsOf(value)) forms.push_back(std::move(form));
        }
        std::sort(forms.begin(), forms.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
        any.store(!forms.empty(), std::memory_order_release);
    }
};

SecretBook& secretBook() {
    // Never destroyed: lines are masked up to the process's last exit handler.
    static SecretBook* book = new SecretBook;
    return *book;
}

std::string maskRegistered(const std::string& line) {
    SecretBook& book = secretBook();
    if (!book.any.load(std::memory_order_acquire)) return line;
    std::shared_lock lock(book.mutex);
    std::string out = line;
    for (const std::string& form : book.forms) {
        size_t at = out.find(form);
        while (at != std::string::npos) {
            out.replace(at, form.size(), kMask);
            at = out.find(form, at + kMask.size());
        }
    }
    return out;
}

}  // namespace

void RegisterSecret(const std::string& value) {
    if (value.size() < kMinSecretLength) return;
    SecretBook& book = secretBook();
    std::unique_lock lock(book.mutex);
    if (book.counts[value]++ == 0) book.rebuild();
}

void UnregisterSecret(const std::string& value) {
    if (value.size() < kMinSecretLength) return;
    SecretBook& book = secretBook();
    std::unique_lock lock(book.mutex);
    auto it = book.counts.find(value);
    if (it == book.counts.end()) return;
    if (--it->second > 0) return;
    book.counts.erase(it);
    book.rebuild();
}

size_t RegisteredSecretCount() {
    SecretBook& book = secretBook();
    std::shared_lock lock(book.mutex);
    return book.counts.size();
}

std::string RedactSecrets(const std::string& raw) {
    // Registered values first: the shapes below then find their names
    // followed by "***" and leave it as it is.
    const std::string line = maskRegistered(raw);
    const std::string_view s(line);
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '-' && s.compare(i, 11, "-----BEGIN ") == 0) {
            i = maskPem(s, i, out);
            continue;
        }
        if (escapeAt(s, i) >= 0) {
            // An escape is never part of a name: "%26code" is the name "code".
            out.append(s.substr(i, 3));
            i += 3;
            continue;
        }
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
            i = maskValue(s, skipSpaces(s, i), false, false, out);
            continue;
        }
        if (!isSecretName(name)) continue;

        // name, its closing quote if any ("name", \"name\" in an escaped
        // string, %22name%22 in a URL-encoded one), "=" or ":" (or their
        // escapes %3D and %3A), then the value.
        size_t j = i;
        bool escaped = false;
        if (j + 1 < s.size() && s[j] == '\\' && s[j + 1] == '"') {
            j += 2;
            escaped = true;
        } else if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
            ++j;
        } else if (escapeAt(s, j) == '"' || escapeAt(s, j) == '\'') {
            j += 3;
        }
        j = skipSpaces(s, j);
        bool encoded = false;
        if (j < s.size() && (s[j] == '=' || s[j] == ':')) {
            ++j;
        } else if (escapeAt(s, j) == '=' || escapeAt(s, j) == ':') {
            j += 3;
            encoded = true;
        } else {
            continue;
        }
        j = skipSpaces(s, j);
        out.append(s.substr(i, j - i));
        i = j;
        if (equalsNoCase(name, "code") && numberEnd(s, j, escaped) != j) continue;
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
        i = maskValue(s, j, escaped, encoded, out);
    }
    return out;
}

}  // namespace zorvel
