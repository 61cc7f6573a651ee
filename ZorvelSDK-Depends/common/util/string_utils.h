// String operations shared by the core and the application: printf-style
// formatting, splitting and joining, trimming and case, URL percent-coding
// and query handling, file URLs and relative paths, e-mail address checks,
// masking for display, and UTF-8 <-> wide conversions.
//
// Every member is static and keeps no state between calls; all of them may
// run on any thread at once. Strings are byte strings (UTF-8 by convention);
// wide strings hold one 32-bit element per code point. Nothing here throws
// on its own: bad input gives false, an empty text or an empty list.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/export.h"

namespace zorvel {

// One flag per byte value: set for every byte url_encode writes as "%xx"
// (everything except A-Z, a-z, 0-9 and "-", ".", "_", "~").
extern ZORVEL_EXPORT const bool kShouldEscape[256];
// The hexadecimal digits 0-9 then a-f.
extern ZORVEL_EXPORT const char kHexChar[16];

// A-Z mapped to a-z, every other byte unchanged.
ZORVEL_EXPORT char easytolower(char c);

class ZORVEL_EXPORT StringUtils {
public:
    StringUtils() = delete;

    // printf-style formatting into a string. A format longer than 2^29 bytes,
    // or one the formatter rejects (an encoding error), gives "".
    static std::string string_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Pieces between any of the separator bytes; empty pieces are dropped.
    static std::vector<std::string> string_split(const std::string& text, const std::string& separators);
    static std::string componentsJoinedByString(const std::vector<std::string>& parts,
                                                const std::string& separator);

    // In place: leading and trailing blanks, then trailing line feeds, then
    // trailing tabs. Returns `s`.
    static std::string& trim(std::string& s);
    // Upper-cased copy by the global locale's classification.
    static std::string to_uppercase(const std::string& s);
    // Lower-cases A-Z in `s` itself and returns a copy of the result.
    static std::string to_lowercase(std::string& s);
    // Negative, zero or positive as a is below, equal to or above b, ignoring case.
    static int compareNoCase(const std::string& a, const std::string& b);
    // Every occurrence of `from` replaced by `to`, left to right; replaced
    // text is not searched again. An empty `from` leaves `s` unchanged.
    static std::string& replace_all_distinct(std::string& s, const std::string& from, const std::string& to);
    static bool hasPrefix(const std::string& text, const std::string& prefix);
    static bool hasSuffix(const std::string& text, const std::string& suffix);

    // UTF-32 -> UTF-8. A surrogate or a value above U+10FFFF becomes U+FFFD.
    // Both directions replace rather than raise a range error: they take
    // text from mails and the service, and no caller catches, so one bad byte
    // would end the program.
    static std::string ws2s(const std::wstring& wide);
    // UTF-8 -> UTF-32. Each malformed sequence becomes one U+FFFD.
    static std::wstring s2ws(const std::string& utf8);

    // MD5 of the bytes up to the first NUL, as 32 upper-case hex digits.
    static std::string md5(const std::string& s);
    // A new random version-4 UUID text.
    static std::string generateUUID();
    // Today's local date as year-month-day without leading zeros (2026-1-5).
    static std::string getDate();

    static bool isWordChar(char c);
    static bool isValidAlias(const std::string& local_part);
    static bool isValidEmail(const std::string& address);
    static bool isValidDomain(const std::string& domain);
    static bool isValidMobile(const std::string& text);
    // The text after the last "@" ("" without one).
    static std::string getEmailDomain(const std::string& address);
    // The same with "@" in front when not empty; the flag changes nothing.
    static std::string getEmailDomain(const std::string& address, bool with_at);
    // The text before the first "@" ("" without one).
    static std::string getEmailPrefix(const std::string& address);

    static std::string url_encode(const std::string& s);
    static std::string url_decode(const std::string& s);
    // Fills `params` from the query after the last "?" (untouched without
    // one) and returns its entry count. Nothing is percent-decoded.
    static int getUrlParams(const std::string& url, std::unordered_map<std::string, std::string>& params);
    static std::string appendUrlParams(const std::string& url,
                                       const std::unordered_map<std::string, std::string>& params,
                                       bool encode);

    static std::string URLFromFilePath(const std::string& path);
    static std::string FilePathFromURL(const std::string& url);
    static std::string relativePath2Path(const std::string& path, const std::string& base);
    static std::string fullPathFromRelativePath(const std::string& relative, const std::string& base);
    static std::string lastPathComponent(const std::string& path, char separator);

    // Writes the local time of `seconds` since 1970 with a strftime-style
    // format ("%c") and returns `out`.
    static std::ostream& OuputDateFrom1979(std::ostream& out, int64_t seconds, const std::string& format);

    // First code point, "***" from three code points on, and the last two
    // code points from four on.
    static std::string ConvertToSensitiveDisplay(const std::string& s);
};

}  // namespace zorvel
