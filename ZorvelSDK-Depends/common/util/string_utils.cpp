/*
 * Turns byte strings into other byte strings: formatted, split, joined, percent-coded, masked or
 * converted to and from wide text. Larger operations rest on small ones: getUrlParams and several
 * path methods cut with string_split, which drops empty pieces, so doubled separators vanish on
 * the way. Masking goes through s2ws and ws2s so that it counts code points, not bytes. The only
 * data shared between calls is constant, though upper-casing reads the global locale and the date
 * functions read the local time zone.
 */
#include "ZorvelSDK-Depends/common/util/string_utils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <locale>
#include <new>

#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "ZorvelSDK-Depends/md5/md5.h"

namespace zorvel {

namespace {

struct EscapeTable {
    bool flags[256];
};

// Tests ASCII ranges directly instead of calling isalnum, so the answer does not change with the
// locale and the function can run at compile time.
constexpr bool isClassicAlnum(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr EscapeTable makeEscapeTable() {
    EscapeTable table{};
    for (unsigned c = 0; c < 256; ++c) table.flags[c] = !isClassicAlnum(c);
    for (unsigned char mark : {'-', '.', '_', '~'}) table.flags[mark] = false;
    return table;
}

// Built at compile time, so the tables are filled before any static
// constructor of the process can call url_encode.
constexpr EscapeTable kEscape = makeEscapeTable();

}  // namespace

// An array cannot be initialised from another array, so sixteen rows of sixteen spell out the
// flags. A row left out would compile and leave its zero-filled flags as "do not escape".
const bool kShouldEscape[256] = {
#define ZORVEL_ESC_ROW(r)                                                                          \
    kEscape.flags[r + 0], kEscape.flags[r + 1], kEscape.flags[r + 2], kEscape.flags[r + 3],        \
        kEscape.flags[r + 4], kEscape.flags[r + 5], kEscape.flags[r + 6], kEscape.flags[r + 7],    \
        kEscape.flags[r + 8], kEscape.flags[r + 9], kEscape.flags[r + 10], kEscape.flags[r + 11],  \
        kEscape.flags[r + 12], kEscape.flags[r + 13], kEscape.flags[r + 14], kEscape.flags[r + 15]
    ZORVEL_ESC_ROW(0),   ZORVEL_ESC_ROW(16),  ZORVEL_ESC_ROW(32),  ZORVEL_ESC_ROW(48),
    ZORVEL_ESC_ROW(64),  ZORVEL_ESC_ROW(80),  ZORVEL_ESC_ROW(96),  ZORVEL_ESC_ROW(112),
    ZORVEL_ESC_ROW(128), ZORVEL_ESC_ROW(144), ZORVEL_ESC_ROW(160), ZORVEL_ESC_ROW(176),
    ZORVEL_ESC_ROW(192), ZORVEL_ESC_ROW(208), ZORVEL_ESC_ROW(224), ZORVEL_ESC_ROW(240),
#undef ZORVEL_ESC_ROW
};

const char kHexChar[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

char easytolower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ---- formatting -----------------------------------------------------------

std::string StringUtils::string_format(const char* format, ...) {
    if (format == nullptr) return std::string();
    const size_t length = std::strlen(format);
    if (length > (size_t{1} << 29)) return std::string();

    // Twice the format length is a first guess that often saves the second pass. The minimum of 1
    // leaves room for the NUL when the format is empty.
    size_t size = length * 2 > 0 ? length * 2 : 1;
    try {
        // The first pass tells the exact size; the second always fits. A third
        // pass is never needed, so the loop is bounded even if it were.
        for (int pass = 0; pass < 2; ++pass) {
            std::string buffer(size, '\0');
            // The list is started again in each pass, because vsnprintf leaves it consumed.
            va_list args;
            va_start(args, format);
            const int n = std::vsnprintf(buffer.data(), size, format, args);
            va_end(args);
            // An encoding error: no size would help.
            if (n < 0) return std::string();
            // The count excludes the NUL, so n equal to size means the text was cut. With "%s" the
            // size is 4: three characters fit, while four lead to a second pass with size 5.
            if (static_cast<size_t>(n) < size) {
                buffer.resize(static_cast<size_t>(n));
                return buffer;
            }
            size = static_cast<size_t>(n) + 1;
        }
    } catch (const std::bad_alloc&) {
    }
    // Reached when an allocation fails; the caller sees the same empty text as for the other
    // failures.
    return std::string();
}

// ---- splitting, joining, trimming, case -----------------------------------

std::vector<std::string> StringUtils::string_split(const std::string& text, const std::string& separators) {
    std::vector<std::string> pieces;
    bool is_separator[256] = {};
    // Iterating as unsigned char keeps the index within 0 to 255; a plain char may be negative for
    // bytes from 0x80 up.
    for (unsigned char c : separators) is_separator[c] = true;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!is_separator[static_cast<unsigned char>(text[i])]) continue;
        // Two separators in a row, or one at the start, leave i equal to start and add nothing:
        // "/a//b" split at "/" gives "a" and "b".
        if (i > start) pieces.emplace_back(text, start, i - start);
        start = i + 1;
    }
    if (start < text.size()) pieces.emplace_back(text, start);
    return pieces;
}

std::string StringUtils::componentsJoinedByString(const std::vector<std::string>& parts,
                                                  const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string& StringUtils::trim(std::string& s) {
    // The order is part of the contract: blanks on both sides, then trailing
    // line feeds, then trailing tabs, each kind once.
    const size_t first = s.find_first_not_of(' ');
    // The text is empty or holds blanks only.
    if (first == std::string::npos) {
        s.clear();
        return s;
    }
    s.erase(0, first);
    // Because each kind is handled once and in this order, "a\t\n " loses its blank, its line feed
    // and then its tab and becomes "a", while "a\n\t" loses only the tab and keeps the line feed.
    for (char kind : {' ', '\n', '\t'}) {
        const size_t last = s.find_last_not_of(kind);
        s.erase(last == std::string::npos ? 0 : last + 1);
    }
    return s;
}

std::string StringUtils::to_uppercase(const std::string& s) {
    // This copies the global locale in force now. It must stay in scope while the facet is used,
    // because the reference is only guaranteed as long as some locale holds that facet.
    const std::locale global;
    const auto& ctype = std::use_facet<std::ctype<char>>(global);
    std::string out(s);
    for (char& c : out) c = ctype.toupper(c);
    return out;
}

std::string StringUtils::to_lowercase(std::string& s) {
    // Only A-Z changes, so unlike to_uppercase the result is independent of the locale, and
    // multi-byte UTF-8 sequences pass through intact.
    for (char& c : s) c = easytolower(c);
    return s;
}

int StringUtils::compareNoCase(const std::string& a, const std::string& b) {
    const std::string ua = to_uppercase(a);
    const std::string ub = to_uppercase(b);
    const size_t common = ua.size() < ub.size() ? ua.size() : ub.size();
    if (common > 0) {
        const int cmp = std::memcmp(ua.data(), ub.data(), common);
        // Only the sign carries meaning. memcmp compares unsigned bytes, so bytes from 0x80 up
        // sort after ASCII.
        if (cmp != 0) return cmp;
    }
    if (ua.size() == ub.size()) return 0;
    // When one text is a prefix of the other, the shorter sorts first: "ab" against "ABC" matches
    // over two bytes and gives -1.
    return ua.size() < ub.size() ? -1 : 1;
}

std::string& StringUtils::replace_all_distinct(std::string& s, const std::string& from, const std::string& to) {
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.empty()) return s;
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos)) {
        // Replacing "aa" by "a" in "aaa" gives "aa": the search resumes at position 1, after the
        // inserted "a", and finds only one "a" there.
        s.replace(pos, from.size(), to);
        // Skip the replacement so that text it produced is never searched.
        pos += to.size();
    }
    return s;
}

bool StringUtils::hasPrefix(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StringUtils::hasSuffix(const std::string& text, const std::string& suffix) {
    // The size test must come first, since otherwise the unsigned subtraction would wrap for a
    // text shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// ---- UTF-8 <-> UTF-32 -----------------------------------------------------

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values above U+10FFFF have no valid UTF-8 form. Replacing them first means
    // the branches below can only write well-formed sequences.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // The lead byte takes the top four bits and each following byte six more: U+20AC becomes
        // E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one code point at s[i], advancing i. A malformed sequence yields
// U+FFFD and advances over its maximal valid prefix (at least one byte), so
// every bad stretch costs one replacement per broken sequence and decoding
// resynchronises on the next lead byte.
char32_t nextCodePoint(const std::string& s, size_t& i) {
    const auto byte = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t len = 0;
    // These bounds apply to the second byte only. Some lead bytes narrow them below, which rejects
    // overlong forms, surrogates and values beyond U+10FFFF before any value is built.
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    // C0 and C1 are left out because they could only begin overlong forms of values below 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        // A stray continuation byte, C0, C1 or anything from F5 up cannot begin a sequence, so it
        // is consumed alone.
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < len; ++k) {
        const size_t at = i + k;
        const unsigned char first_lo = k == 1 ? lo : 0x80;
        const unsigned char first_hi = k == 1 ? hi : 0xBF;
        if (at >= s.size() || byte(at) < first_lo || byte(at) > first_hi) {
            // The offending byte is not consumed, as it may begin the next character: E2 82 41
            // yields one U+FFFD and then "A". Since k starts at 1, i still moves forward, and it
            // never passes the end of the text.
            i = at;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(at) & 0x3F);
    }
    i += len;
    return cp;
}

}  // namespace

std::string StringUtils::ws2s(const std::wstring& wide) {
    std::string out;
    out.reserve(wide.size());
    // Where wchar_t is signed, a negative element turns into a huge unsigned value here, which
    // appendUtf8 replaces with U+FFFD.
    for (wchar_t w : wide) appendUtf8(out, static_cast<char32_t>(static_cast<uint32_t>(w)));
    return out;
}

std::wstring StringUtils::s2ws(const std::string& utf8) {
    std::wstring out;
    // Each code point uses up at least one byte, so the byte count is an upper bound and the loop
    // never reallocates.
    out.reserve(utf8.size());
    // The loop has no increment of its own; nextCodePoint moves i forward by at least one byte per
    // call, which guarantees the end.
    for (size_t i = 0; i < utf8.size();) out.push_back(static_cast<wchar_t>(nextCodePoint(utf8, i)));
    return out;
}

// ---- digests, identifiers, dates ------------------------------------------

std::string StringUtils::md5(const std::string& s) {
    char text[33];
    if (getStringMD5(s.c_str(), text) != 0) return std::string();
    // The explicit length takes exactly 32 characters, without searching for a terminator.
    return std::string(text, 32);
}

std::string StringUtils::generateUUID() { return random_uuid(); }

std::string StringUtils::getDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, whereas localtime shares a static one between
    // threads.
    if (localtime_r(&now, &local) == nullptr) return std::string();
    // tm_year counts from 1900 and tm_mon from 0, so January 2026 is stored as 126 and 0.
    return string_format("%d-%d-%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::ostream& StringUtils::OuputDateFrom1979(std::ostream& out, int64_t seconds, const std::string& format) {
    // Whole seconds are taken as they are: a round trip through microseconds
    // in a double would only add rounding for instants far from today.
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that cannot be converted writes nothing and leaves the stream state as it was.
    if (localtime_r(&when, &local) == nullptr) return out;
    // Names of days and months follow the locale of the stream, not the global one.
    out << std::put_time(&local, format.c_str());
    return out;
}

// ---- e-mail addresses and numbers -----------------------------------------

bool StringUtils::isWordChar(char c) { return isClassicAlnum(static_cast<unsigned char>(c)); }

bool StringUtils::isValidAlias(const std::string& local_part) { return !local_part.empty(); }

bool StringUtils::isValidDomain(const std::string& domain) {
    if (domain.empty()) return false;
    static constexpr char kForbidden[] = "()<>@,;:\\\"[]";
    // Starting at -1 lets one test cover both cases: a dot at index 0 is 1 away and refused, as is
    // the second dot of "a..b", while the dot of "a.b" is 2 away and passes.
    long previous_dot = -1;
    int dots = 0;
    for (size_t i = 0; i < domain.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(domain[i]);
        if (c == '.') {
            // A dot first, or right after another dot, leaves an empty label.
            if (static_cast<long>(i) - previous_dot < 2) return false;
            previous_dot = static_cast<long>(i);
            ++dots;
            continue;
        }
        // The range excludes blanks, control characters and every non-ASCII byte, so an
        // internationalised domain passes only in its ASCII form. The "- 1" keeps the terminating
        // NUL out of the searched set.
        if (c < 0x21 || c > 0x7E || std::memchr(kForbidden, c, sizeof(kForbidden) - 1) != nullptr) return false;
    }
    // At least one dot is required and the last label may not be empty: "localhost" and "a.b."
    // fail, "a.b" passes. The early return for empty input is what makes back() valid here.
    return dots > 0 && domain.back() != '.';
}

bool StringUtils::isValidEmail(const std::string& address) {
    if (address.size() > 254) return false;
    const size_t at = address.find('@');
    if (at == std::string::npos) return false;
    return isValidAlias(address.substr(0, at)) && isValidDomain(address.substr(at + 1));
}

bool StringUtils::isValidMobile(const std::string& text) {
    // Eleven ASCII digits: "1", then 3 to 9, then nine more. The numbering
    // plan also gives out numbers that begin with 16 and 19; a check held to
    // 13, 14, 15, 17 and 18 would turn real numbers away.
    if (text.size() != 11 || text[0] != '1' || text[1] < '3' || text[1] > '9') return false;
    for (size_t i = 2; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

std::string StringUtils::getEmailDomain(const std::string& address) {
    const size_t at = address.rfind('@');
    return at == std::string::npos ? std::string() : address.substr(at + 1);
}

std::string StringUtils::getEmailDomain(const std::string& address, bool /*with_at*/) {
    std::string domain = getEmailDomain(address);
    // An address without a domain, such as "a@", gives an empty text and not a lone "@".
    if (!domain.empty()) domain.insert(0, 1, '@');
    return domain;
}

std::string StringUtils::getEmailPrefix(const std::string& address) {
    // The prefix ends at the first "@" while getEmailDomain starts after the last, so for "a@b@c"
    // they give "a" and "c", and "b" belongs to neither.
    const size_t at = address.find('@');
    return at == std::string::npos ? std::string() : address.substr(0, at);
}

// ---- URLs -----------------------------------------------------------------

std::string StringUtils::url_encode(const std::string& s) {
    std::string out;
    // Three output bytes per input byte is the worst case, so the indexed writes below stay in
    // bounds. The final resize cuts the rest: "a b" gets 9 bytes and uses 5 for "a%20b".
    out.resize(s.size() * 3);
    size_t n = 0;
    // An unsigned byte is needed both as the table index and for the shift that yields the high
    // digit.
    for (unsigned char c : s) {
        if (kShouldEscape[c]) {
            out[n++] = '%';
            out[n++] = kHexChar[c >> 4];
            out[n++] = kHexChar[c & 0x0F];
        } else {
            out[n++] = static_cast<char>(c);
        }
    }
    out.resize(n);
    return out;
}

std::string StringUtils::url_decode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Only "%" is special; a "+" stays a plus sign and does not become a blank.
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        // The two characters after "%" are read as scanf's "%x" reads them
        // (blanks, a sign and "0x" allowed; stops at the first non-hex
        // character) and both are consumed.
        const size_t take = s.size() - i - 1 < 2 ? s.size() - i - 1 : 2;
        // Zero filling terminates the text for sscanf even when fewer than two characters remain.
        char digits[3] = {};
        std::memcpy(digits, s.data() + i + 1, take);
        unsigned value = 0;
        if (take > 0 && std::sscanf(digits, "%x", &value) == 1) {
            // The mask matters for signed input: "%-1" is read as a value with all bits set and
            // gives the byte 0xFF.
            out.push_back(static_cast<char>(value & 0xFF));
            // This stops on the last consumed character, and the loop's own increment steps past
            // it: "%41" adds "A" and reading goes on three bytes after the "%".
            i += take;
        } else {
            // Not an escape at all: keep the "%" and read on as plain text,
            // so nothing of the input is lost.
            out.push_back('%');
        }
    }
    return out;
}

int StringUtils::getUrlParams(const std::string& url, std::unordered_map<std::string, std::string>& params) {
    const size_t question = url.rfind('?');
    if (question == std::string::npos) return static_cast<int>(params.size());
    // Older entries are discarded only once a "?" has been found, so the result never mixes two
    // URLs.
    params.clear();
    for (const std::string& piece : string_split(url.substr(question + 1), "&")) {
        std::vector<std::string> pair = string_split(piece, "=");
        // Exactly one key and one value are required. "a" and "a=" give one piece and "a=b=c"
        // gives three, so all of them are skipped. A repeated key keeps its last value.
        if (pair.size() == 2) params[pair[0]] = pair[1];
    }
    return static_cast<int>(params.size());
}

std::string StringUtils::appendUrlParams(const std::string& url,
                                         const std::unordered_map<std::string, std::string>& params,
                                         bool encode) {
    std::vector<std::string> pairs;
    pairs.reserve(params.size());
    // The map has no defined order, so callers cannot rely on the order of the appended pairs.
    for (const auto& [key, value] : params) {
        if (encode) {
            pairs.push_back(url_encode(key) + "=" + url_encode(value));
        } else {
            pairs.push_back(key + "=" + value);
        }
    }
    const std::string query = componentsJoinedByString(pairs, "&");

    // The fragment is cut off before the "?" is looked for, so a "?" inside the fragment is not
    // taken for the start of a query.
    const size_t hash = url.find('#');
    const std::string base = hash == std::string::npos ? url : url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash + 1);
    const size_t question = base.find('?');
    const std::string path = question == std::string::npos ? base : base.substr(0, question);
    const std::string existing = question == std::string::npos ? std::string() : base.substr(question + 1);

    // Rebuilt in the order path, old query, new pairs, fragment: "p?a=1#f" with b=2 becomes
    // "p?a=1&b=2#f".
    std::string out = path;
    if (!existing.empty() || !query.empty()) out += '?';
    out += existing;
    if (!existing.empty()) out += '&';
    out += query;
    if (!fragment.empty()) {
        out += '#';
        out += fragment;
    }
    return out;
}

// ---- file URLs and paths --------------------------------------------------

std::string StringUtils::URLFromFilePath(const std::string& path) {
    std::vector<std::string> pieces = string_split(path, "/");
    for (std::string& piece : pieces) piece = url_encode(piece);
    return "file:///" + componentsJoinedByString(pieces, "/");
}

std::string StringUtils::FilePathFromURL(const std::string& url) {
    static constexpr char kScheme[] = "file://";
    if (hasPrefix(url, kScheme)) return url_decode(url.substr(sizeof(kScheme) - 1));
    return url_decode(url);
}

std::string StringUtils::relativePath2Path(const std::string& path, const std::string& base) {
    // A path without a leading slash counts as relative already. An empty path goes on and yields
    // one "../" for each component of the base.
    if (!path.empty() && path[0] != '/') return path;
    const std::vector<std::string> parts = string_split(path, "/");
    const std::vector<std::string> bases = string_split(base, "/");
    size_t common = 0;
    while (common < parts.size() && common < bases.size() && parts[common] == bases[common]) ++common;

    std::string out;
    // Every component of the base counts as a directory, its last one included. From base "/a/d"
    // to "/a/b/c" one component is common, so the result is "../b/c"; equal paths give an empty
    // text.
    for (size_t i = common; i < bases.size(); ++i) out += "../";
    for (size_t i = common; i < parts.size(); ++i) {
        if (i > common) out += '/';
        out += parts[i];
    }
    return out;
}

std::string StringUtils::fullPathFromRelativePath(const std::string& relative, const std::string& base) {
    const std::vector<std::string> parts = string_split(relative, "/");
    const std::vector<std::string> bases = string_split(base, "/");
    size_t up = 0;
    while (up < parts.size() && parts[up] == "..") ++up;

    // The split drops the leading slash of the base, so it is put back here; a relative base gives
    // a relative result.
    std::string out = hasPrefix(base, "/") ? "/" : "";
    // More ".." than the base has components would wrap the unsigned subtraction; it ends at the
    // root instead. With "../b/c" and base "/a/d", one component is kept and the result is
    // "/a/b/c".
    const size_t kept = up < bases.size() ? bases.size() - up : 0;
    for (size_t i = 0; i < kept; ++i) {
        out += bases[i];
        out += '/';
    }
    // Only leading ".." components are resolved; a later one, as in "x/../y", is copied as it
    // stands.
    for (size_t i = up; i < parts.size(); ++i) {
        if (i > up) out += '/';
        out += parts[i];
    }
    return out;
}

std::string StringUtils::lastPathComponent(const std::string& path, char separator) {
    // This also keeps the subtraction below from wrapping on an empty path.
    if (path.size() < 2) return path;
    const size_t last = path.size() - 1;
    bool trailing = false;
    // The first byte is never taken as a separator, so "/abc" stays whole.
    for (size_t i = last; i >= 1; --i) {
        if (path[i] != separator) continue;
        if (i == last) {
            trailing = true;
            continue;
        }
        // A single trailing separator is left out of the result: for "a/b/" the end is 3 and the
        // cut starts at 2, which gives "b".
        const size_t end = trailing ? last : path.size();
        return path.substr(i + 1, end - (i + 1));
    }
    // No inner separator was found, so the path comes back whole, including a trailing separator:
    // "abc/" stays "abc/".
    return path;
}

// ---- masking --------------------------------------------------------------

std::string StringUtils::ConvertToSensitiveDisplay(const std::string& s) {
    // Working on code points keeps the cuts below from splitting a multi-byte character.
    const std::wstring wide = s2ws(s);
    const size_t n = wide.size();
    // Shorter texts are returned as the original bytes, without the round trip that would replace
    // malformed ones.
    if (n < 2) return s;
    std::wstring masked(1, wide[0]);
    // The steps build up by length: "ab" gives "a", "abc" gives "a***" and "abcd" gives "a***cd".
    // The number of stars is fixed, so it does not reveal the length of the text.
    if (n >= 3) masked += L"***";
    if (n >= 4) masked += wide.substr(n - 2);
    return ws2s(masked);
}

}  // namespace zorvel
