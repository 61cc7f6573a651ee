/*
 * Parses, checks, escapes and reshapes text, and turns text into dates, colours and images.
 * Positions and lengths count UTF-16 units, and failure shows in the result itself: a null or
 * unchanged text, an empty optional, -1 or a colour that is invalid or clear. File icons go from
 * the extension to an icon name, through a cache of decoded images guarded by a lock, and then to
 * scaling and an optional badge. The parsers share small helpers for hex digits, index limits and
 * line breaks.
 */
#include "Infrastructure/Category/nsstring_wanex.h"

#include <sys/xattr.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QJsonDocument>
#include <QPainter>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>
#include <array>
#include <cerrno>
#include <limits>
#include <mutex>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "Infrastructure/Category/nsimage_zorvel.h"
#include "Infrastructure/Category/wan_file_type.h"
#include "src/mail/draft/html_sanitizer.h"

namespace kvm::string {

namespace {

// The size itself is allowed, as the position after the last unit: for a text of 5, -3 becomes 0
// and 9 becomes 5.
qsizetype clampIndex(const QString& s, qsizetype i) { return std::clamp<qsizetype>(i, 0, s.size()); }

// Folds every negative result into -1. The narrowing expects positions that fit in 32 bits.
int32_t toIndex(qsizetype i) { return i < 0 ? -1 : static_cast<int32_t>(i); }

// Looks at one unit at a time, so a CR LF pair counts as two breaks and trimming takes both.
bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Whitespace and line breaks: Unicode's spaces, tabs and line separators.
bool isWhiteOrLineBreak(QChar c) { return c.isSpace() || isLineBreak(c); }

// The Latin-1 character entities of HTML 4.01, from U+00A0 in order.
constexpr std::array<const char*, 96> kLatin1Entities = {
    "nbsp",   "iexcl",  "cent",   "pound", "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",   "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",  "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",  "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",  "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring", "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",   "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc", "uuml",   "yacute", "thorn",  "yuml",
};

// Answers -1 for anything but an ASCII hex digit; the callers use that to find where the digits
// end.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// A numeric character reference at `at` ("&#" digits ";" or "&#x"/"&#X"
// hex digits ";"): its length and the text it stands for, or 0 when none
// stands there. A code that names no character (0, a surrogate, beyond
// U+10FFFF) stands for U+FFFD, never for a NUL or half a pair.
qsizetype numericReference(const QString& s, qsizetype at, QString& replacement) {
    // The caller has already seen "&#" at this place. For "&#x41;" the x selects base 16, the
    // digits give 65, the scan stops at the semicolon, and the result is "A" with length 6.
    qsizetype i = at + 2;
    int base = 10;
    if (i < s.size() && (s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    }
    const qsizetype digitsStart = i;
    uint32_t code = 0;
    bool overflow = false;
    while (i < s.size()) {
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give
        // nonsense, so decimal digits are limited to ASCII.
        const int digit = base == 16 ? hexValue(s[i]) : (s[i].isDigit() && s[i].unicode() < 128 ? s[i].unicode() - '0' : -1);
        if (digit < 0) break;
        // Once the code passes U+10FFFF it is no longer updated, so it cannot wrap round to a
        // valid character. The remaining digits are still consumed, so that the whole reference is
        // replaced.
        if (!overflow) {
            code = code * base + static_cast<uint32_t>(digit);
            if (code > 0x10FFFF) overflow = true;
        }
        ++i;
    }
    // Without digits or the closing semicolon this is plain text, and the caller copies the
    // ampersand as it stands.
    if (i == digitsStart || i >= s.size() || s[i] != u';') return 0;
    if (overflow || code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
        replacement = QString(QChar(0xFFFD));
    } else {
        // Codes above U+FFFF become a surrogate pair, which a single QChar could not hold.
        const char32_t c = code;
        replacement = QString::fromUcs4(&c, 1);
    }
    return i + 1 - at;
}

// NSString's reading of a text as a flag: leading blanks, an optional sign
// and zeros skipped, then "Y", "y", "T", "t" or a digit 1 to 9.
bool boolValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    while (i < text.size() && text[i] == u'0') ++i;
    // Nothing left after the blanks, sign and zeros means false, so "0" and "-00" are false. "
    // +007" goes on to the 7 and is true, while "0x1" stops at the x and is false.
    if (i >= text.size()) return false;
    const char16_t c = text[i].unicode();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

// Identifiers, dates, regular expressions, escaping.

QString getUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString stringFromDateTime(const QDateTime& date) {
    return kvm::date::machineFormat(date, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QDateTime> toDateByFormatter(const QString& s, const QString& pattern) {
    // Empty text is answered here and does not reach the parser. The fixed-pattern functions below
    // all come through this one, so they share the rule.
    if (s.isEmpty()) return std::nullopt;
    return kvm::date::machineParse(s, pattern);
}
std::optional<QDateTime> toDate(const QString& s) { return toDateByFormatter(s, QStringLiteral("yyyy-MM-dd")); }
std::optional<QDateTime> toDateTime(const QString& s) {
    return toDateByFormatter(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
std::optional<QDateTime> toFullDateTime(const QString& s) {
    return toDateByFormatter(s, QStringLiteral("yyyy-MM-dd HH:mm:ss zzz"));
}
std::optional<QDateTime> toTime(const QString& s) { return toDateByFormatter(s, QStringLiteral("HH:mm:ss")); }

QString getStringByRegex(const QString& s, const QString& pattern) {
    const QRegularExpression re(pattern);
    // An expression that does not compile and one that finds nothing give the same result, so
    // callers cannot tell them apart.
    if (!re.isValid()) return QString(QStringLiteral(""));
    const QRegularExpressionMatch match = re.match(s);
    return match.hasMatch() ? match.captured(0) : QString(QStringLiteral(""));
}

QString stringByReplacingRegex(const QString& s, const QString& pattern, QRegularExpression::PatternOptions options,
                               const QString& templ) {
    // A null pattern or template leaves the text unchanged, whereas an empty template that is not
    // null deletes each match.
    if (pattern.isNull() || templ.isNull()) return QString(s);
    const QRegularExpression re(pattern, options);
    if (!re.isValid()) return QString(s);
    QString out;
    // Marks the end of the previous match. Each round copies the text between that point and the
    // new match, then the expanded template: "a1b2" with "(\d)" and "<$1>" gives "a<1>b<2>".
    qsizetype last = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(s).mid(last, match.capturedStart() - last);
        for (qsizetype i = 0; i < templ.size(); ++i) {
            // A backslash makes the next character literal, so "\$1" puts out "$1" and no group. A
            // lone backslash or dollar sign at the very end is copied as it is.
            if (templ[i] == u'\\' && i + 1 < templ.size()) {
                out += templ[++i];
            } else if (templ[i] == u'$' && i + 1 < templ.size() && templ[i + 1].isDigit()) {
                // The longest group number the expression has.
                int group = templ[++i].digitValue();
                // Another digit is taken only while the number still names an existing group. With
                // one group, "$12" is group 1 followed by a literal 2; with twelve groups it is
                // group 12.
                while (i + 1 < templ.size() && templ[i + 1].isDigit() &&
                       group * 10 + templ[i + 1].digitValue() <= re.captureCount()) {
                    group = group * 10 + templ[++i].digitValue();
                }
                // A group that does not exist or took no part in the match adds nothing.
                out += match.captured(group);
            } else {
                out += templ[i];
            }
        }
        last = match.capturedEnd();
    }
    // The tail after the last match; when nothing matched, this is the whole text.
    out += QStringView(s).mid(last);
    return out;
}

// Reserved characters are encoded too, so this suits one component and not a whole address: "a
// b/c" becomes "a%20b%2Fc".
QString urlEncoded(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

QString urlDecoded(const QString& s) {
    const QByteArray bytes = QByteArray::fromPercentEncoding(s.toUtf8());
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes. The error can be asked for only after the decoding, and bytes that are not UTF-8,
    // such as "%FF", give a null text. A plus sign stays a plus sign.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return QString();
    return text;
}

QString stringFromJsonArray(const QVariant& object) {
    const QJsonDocument document = QJsonDocument::fromVariant(object);
    // A map is accepted as well as a list. A single number or text has no document form and gives
    // a null text.
    if (document.isNull() || (!document.isArray() && !document.isObject())) return QString();
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Validation.

bool isValidFileName(const QString& s) {
    // Only the characters are checked, so an empty name passes and a caller that needs one must
    // test for that itself.
    for (QChar c : s) {
        if (QStringView(u"\\/:*?\"<>|").contains(c)) return false;
    }
    return true;
}

bool isValidEmailAddress(const QString& s) {
    const qsizetype at = s.indexOf(u'@');
    if (at <= 0 || s.count(u'@') != 1) return false;
    const qsizetype dot = s.indexOf(u'.', at + 1);
    if (dot < 0 || dot == at + 1) return false;
    return !s.endsWith(u'.');
}

bool isValidateURL(const QString& s) {
    static const QRegularExpression re(QStringLiteral("[a-zA-z]+://[^\\s]*"));
    return re.match(s).hasMatch();
}

bool isValidateMobile(const QString& s) {
    // The whole text has to match: one of the five prefixes and nine more digits, 11 in all. A
    // country code or a blank around the number makes it fail.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("((13)|(14)|(15)|(17)|(18))\\d{9}")));
    return re.match(s).hasMatch();
}

// HTML and text shaping.

QString toHTMLString(const QString& s) {
    QString out = s;
    // The inserted "<br>" holds no space or tab, so the later replacements leave it alone.
    // Escaping with kv_encodeHTMLCharacterEntities has to come before this function, as it would
    // otherwise escape the inserted tags.
    out.replace(u'\n', QStringLiteral("<br>"));
    out.replace(u' ', QStringLiteral("&nbsp"));
    out.replace(u'\t', QStringLiteral("&nbsp&nbsp&nbsp&nbsp"));
    return out;
}

QString kv_encodeHTMLCharacterEntities(const QString& s) {
    QString out = s;
    // The ampersand has to go first. Done last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;". Quotes are not changed.
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    return out;
}

QString kv_decodeHTMLCharacterEntities(const QString& s) {
    if (!s.contains(u'&')) return s;
    // One pass, left to right: each reference is decoded once and what it
    // decodes to is never read again, so "&amp;lt;" stays "&lt;".
    static const std::array<std::pair<const char*, char16_t>, 5> basic = {
        {{"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"apos", u'\''}, {"quot", u'"'}}};
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] != u'&') {
            out.append(s[i++]);
            continue;
        }
        QString replacement;
        qsizetype length = 0;
        if (i + 1 < s.size() && s[i + 1] == u'#') {
            length = numericReference(s, i, replacement);
        } else {
            const qsizetype semicolon = s.indexOf(u';', i + 1);
            // At least one and at most seven characters may stand between the ampersand and the
            // semicolon. The longest known names have six, so an ampersand in running text is not
            // paired with a distant semicolon.
            if (semicolon > i + 1 && semicolon - i <= 8) {
                const QStringView name = QStringView(s).mid(i + 1, semicolon - i - 1);
                for (const auto& [basicName, c] : basic) {
                    if (name == QLatin1String(basicName)) replacement = QString(QChar(c));
                }
                // Runs only when no basic name matched, and stops at the first hit. Names are
                // compared by case, because "Agrave" and "agrave" are different letters.
                for (size_t e = 0; replacement.isEmpty() && e < kLatin1Entities.size(); ++e) {
                    if (name == QLatin1String(kLatin1Entities[e])) {
                        // The place in the table is the distance from U+00A0: "copy" is at index
                        // 9, which gives U+00A9. Inserting or moving an entry would shift the
                        // characters after it.
                        replacement = QString(QChar(static_cast<char16_t>(0xA0 + e)));
                    }
                }
                if (!replacement.isEmpty()) length = semicolon + 1 - i;
            }
        }
        if (length > 0) {
            out.append(replacement);
            i += length;
        } else {
            // Only the ampersand is copied and the scan goes on right behind it, so a reference
            // that follows is still found: "&&lt;" becomes "&<".
            out.append(s[i++]);
        }
    }
    return out;
}

QString kv_XSSProcessedString(const QString& s) {
    // The sanitizer takes and returns std::string, so the text crosses over as UTF-8 in both
    // directions.
    return QString::fromStdString(wan::SanitizeMailHtml(s.toStdString()));
}

QString unwrapEditor(const QString& s) {
    static const QString spanPrefix = QStringLiteral("<span id=\"mailbox-conversation\"");
    static const QString divPrefix = QStringLiteral("<div id=\"mailbox-conversation\"");
    // The trimmed text is what comes back even when there is no wrapper to remove.
    QString text = trim(s);
    bool unwrapped = false;
    if (text.startsWith(spanPrefix) && text.contains(QLatin1String("</span>")) &&
        text.size() >= spanPrefix.size() + 7) {
        // The 7 is the length of "</span>", as the 6 below is that of "</div>". The size test
        // before it matters because mid reads a negative length as everything up to the end.
        text = text.mid(spanPrefix.size(), text.size() - spanPrefix.size() - 7);
        unwrapped = true;
    }
    if (text.startsWith(divPrefix) && text.contains(QLatin1String("</div>")) && text.size() >= divPrefix.size() + 6) {
        text = text.mid(divPrefix.size(), text.size() - divPrefix.size() - 6);
        unwrapped = true;
    }
    if (!unwrapped) return text;
    // The prefix ends inside the opening tag, so its other attributes are still there. From a div
    // with class="a" around Hi, what is left is ' class="a">Hi', and cutting after the first ">"
    // gives "Hi".
    const qsizetype close = text.indexOf(u'>');
    return close >= 0 ? text.mid(close + 1) : text;
}

QString stringForSignature(const QString& s) {
    const QString text = trim(s);
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (QChar c : text) {
        // Each run of these three characters becomes one space: "a \n\tb" gives "a b". A carriage
        // return is not among them, so it is kept and ends a run.
        const bool blank = c == u'\n' || c == u'\t' || c == u' ';
        if (blank) {
            if (!inRun) out += u' ';
        } else {
            out += c;
        }
        inRun = blank;
    }
    return out;
}

QString reverse(const QString& s) {
    // The buffer may start uninitialised because the loop writes each place once.
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) out[i] = s[s.size() - 1 - i];
    return out;
}

QString stringByTrimmingLeadingWhiteAndNewLineCharacterSet(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && isWhiteOrLineBreak(s[i])) ++i;
    return s.mid(i);
}

QString stringByTrimmingNewLineCharacterSet(const QString& s) {
    // Both loops stop where begin and end meet, so a text of nothing but breaks gives an empty
    // one. Breaks inside the text stay.
    qsizetype begin = 0, end = s.size();
    while (begin < end && isLineBreak(s[begin])) ++begin;
    while (end > begin && isLineBreak(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

QString stringByTrimmingWhiteAndNewLineCharacterSet(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && isWhiteOrLineBreak(s[begin])) ++begin;
    while (end > begin && isWhiteOrLineBreak(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

QRectF kv_boundingRectWithSize(const QString& s, const QSizeF& size, int flags, const QFont& font) {
    // The flags are Qt's alignment and text flags; lines wrap at the given width only with
    // Qt::TextWordWrap. Text that does not fit gives a rectangle larger than the size asked for.
    return QFontMetricsF(font).boundingRect(QRectF(QPointF(0, 0), size), flags, s);
}

// Digests, numbers, identities.

QString md5Value(const QString& s) {
    QByteArray bytes = s.toUtf8();
    // The digest covers the bytes up to the first NUL, as for a C string, so "ab", NUL, "cd" has
    // the same digest as "ab". The result is 32 lower-case hex digits.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Answers a position, not a flag: the first unit from U+0800 up that is not a surrogate, or the
// largest int64 value when there is none. "ab中" gives 2, and a hit on the first character gives 0,
// so compare with that largest value. Other scripts and signs above U+0800 count as well.
uint64_t containsChinese(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u >= 0x0800 && !(u >= 0xD800 && u <= 0xDFFF)) return static_cast<uint64_t>(i);
    }
    return static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
}

QString stringByApplyPhoneExtRule(const QString& s) {
    // Tested before trimming, so five units come back exactly as they are, blanks included.
    if (s.size() == 5) return s;
    QString text = trim(s);
    // Removing "+86" first lets the rest fall into the 11-digit case: "+8613800000000" becomes
    // "13800000000" and then "913800000000". The forms with "86" and "0086" lose their prefix
    // below and end the same way. Only length and leading characters are tested, and anything else
    // comes back trimmed.
    if (text.startsWith(QLatin1String("+86"))) text = text.mid(3);
    if (text.size() == 11 && text.startsWith(u'1')) return u'9' + text;
    if (text.size() == 13 && text.startsWith(QLatin1String("861"))) return u'9' + text.mid(2);
    if (text.size() == 15 && text.startsWith(QLatin1String("00861"))) return u'9' + text.mid(4);
    return text;
}

QMap<QString, QString> paramDict(const QString& s) {
    QMap<QString, QString> out;
    for (const QString& part : s.split(u'&')) {
        const QStringList pieces = part.split(u'=');
        // A part needs exactly one "=". From "a=1&b&c=2=3&a=4" only a remains, with 4, as a later
        // duplicate replaces the earlier value. "a=" gives an empty value, and percent escapes are
        // not decoded.
        if (pieces.size() == 2) out.insert(pieces[0], pieces[1]);
    }
    return out;
}

QString kv_emailPrefix(const QString& s) {
    const QStringList parts = s.split(u'@');
    // Anything but exactly one "@" gives a null text.
    return parts.size() == 2 ? parts[0] : QString();
}

int wan_versionCompare(const QString& s, const QString& other) {
    // The shorter version is filled up with "0" parts, so "1.2" equals "1.2.0". The first part
    // that differs decides, and it is read as a number: "1.10" comes after "1.9", though as text
    // it would come before.
    QStringList a = s.split(u'.');
    QStringList b = other.split(u'.');
    while (a.size() < b.size()) a.append(QStringLiteral("0"));
    while (b.size() < a.size()) b.append(QStringLiteral("0"));
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        return a[i].toLongLong() < b[i].toLongLong() ? -1 : 1;
    }
    return 0;
}

bool isForeignDomainAddress(const QString& s) {
    const std::optional<bool> friendly = kvm::sdkContext().checkEmailInFriendDomain(s);
    // Without an answer from the context the address does not count as foreign.
    return friendly.has_value() && !*friendly;
}

// Index and comparison operations.

QChar charAt(const QString& s, int32_t index) {
    // An index outside the text gives a null QChar.
    return index >= 0 && index < s.size() ? s[index] : QChar();
}
int compareTo(const QString& s, const QString& other) {
    const int c = QString::compare(s, other, Qt::CaseSensitive);
    // Reduces the result to -1, 0 or 1, since QString::compare promises only the sign.
    return (c > 0) - (c < 0);
}
int compareToIgnoreCase(const QString& s, const QString& other) {
    const int c = QString::compare(s, other, Qt::CaseInsensitive);
    return (c > 0) - (c < 0);
}
bool contains(const QString& s, const QString& part) { return s.contains(part); }
bool startsWith(const QString& s, const QString& prefix) { return s.startsWith(prefix); }
bool endsWith(const QString& s, const QString& suffix) { return s.endsWith(suffix); }
bool equals(const QString& s, const QString& other) { return s == other; }
bool equalsIgnoreCase(const QString& s, const QString& other) {
    return QString::compare(s, other, Qt::CaseInsensitive) == 0;
}
int32_t indexOfChar(const QString& s, QChar c) { return indexOfChar(s, c, 0); }
int32_t indexOfChar(const QString& s, QChar c, int32_t from) {
    if (from >= s.size()) return -1;
    // QString::indexOf counts a negative start from the end of the text, so it is raised to 0
    // here.
    return toIndex(s.indexOf(c, std::max<qsizetype>(from, 0)));
}
int32_t lastIndexOfChar(const QString& s, QChar c) { return toIndex(s.lastIndexOf(c)); }
int32_t lastIndexOfChar(const QString& s, QChar c, int32_t from) {
    // A start past the end means the last unit. A negative one, or an empty text, finds nothing;
    // passed on, it would count from the end.
    const qsizetype bound = std::min<qsizetype>(from, s.size() - 1);
    if (bound < 0) return -1;
    return toIndex(s.lastIndexOf(c, bound));
}
int32_t indexOfString(const QString& s, const QString& part) { return toIndex(s.indexOf(part)); }
int32_t indexOfString(const QString& s, const QString& part, int32_t from) {
    // The start may be clamped to the very end, where an empty part is still found: looking for
    // one in "abc" from 9 gives 3.
    return toIndex(s.indexOf(part, clampIndex(s, from)));
}
int32_t lastIndexOfString(const QString& s, const QString& part) { return toIndex(s.lastIndexOf(part)); }
int32_t lastIndexOfString(const QString& s, const QString& part, int32_t within) {
    // The bound limits where a match ends, not where it starts. In "abab" with 3, only "aba" is
    // searched, so "ab" is found at 0 and not at 2.
    return toIndex(s.left(clampIndex(s, within)).lastIndexOf(part));
}
QString substringFromIndex(const QString& s, int32_t from, int32_t to) {
    // The end is exclusive: "hello" from 1 to 3 gives "el". Limits in the wrong order give an
    // empty text and are not swapped.
    const qsizetype f = clampIndex(s, from), t = clampIndex(s, to);
    return f < t ? s.mid(f, t - f) : QString(QStringLiteral(""));
}
QString toLowerCase(const QString& s) { return s.toLower(); }
QString toUpperCase(const QString& s) { return s.toUpper(); }
QString replaceAll(const QString& s, const QString& from, const QString& to) {
    // QString::replace would insert the new text around every character if the searched text were
    // empty.
    return from.isEmpty() ? s : QString(s).replace(from, to);
}
QStringList split(const QString& s, const QString& separator) {
    // Qt would cut at every character for an empty separator; here the text stays whole as the
    // only part.
    return separator.isEmpty() ? QStringList{s} : s.split(separator);
}

// Colours and images.

QColor colorWithHexString(const QString& s) {
    QString text = trim(s).toUpper();
    const QColor clear(0, 0, 0, 0);
    // Length is tested before and after the prefix is removed, so short forms such as "#FFF" and
    // eight-digit values give the clear colour. "0xFF8000" loses its prefix and reads as 255, 128,
    // 0.
    if (text.size() < 6) return clear;
    if (text.startsWith(QLatin1String("0X"))) text = text.mid(2);
    if (text.startsWith(u'#')) text = text.mid(1);
    if (text.size() != 6) return clear;
    std::array<int, 3> rgb{};
    for (int i = 0; i < 3; ++i) {
        // "1G" reads as 1 and "G1" as 0; neither makes the whole colour fail.
        const int high = hexValue(text[2 * i]), low = hexValue(text[2 * i + 1]);
        // A pair that is not hex reads as far as its digits go.
        rgb[i] = high < 0 ? 0 : (low < 0 ? high : high * 16 + low);
    }
    return QColor::fromRgbF(static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
                            static_cast<float>(rgb[2]) / 255.0f, 1.0f);
}

QColor kv_webColorToNSColor(const QString& s) {
    if (s.isEmpty()) return QColor();
    const QByteArray bytes = s.toUtf8();
    qsizetype i = bytes.startsWith('#') ? 1 : 0;
    const qsizetype start = i;
    uint32_t v = 0;
    // Reading stops at the first character that is not hex, and no length is required. "#FFF" is
    // the number 0x000FFF, so red 0, green 15, blue 255. Of more than six digits, the last six
    // decide.
    for (; i < bytes.size(); ++i) {
        const int digit = hexValue(QChar(bytes[i]));
        if (digit < 0) break;
        v = v * 16 + static_cast<uint32_t>(digit);
    }
    // No digit at all gives an invalid colour, unlike colorWithHexString, which answers a valid
    // transparent one.
    if (i == start) return QColor();
    return QColor::fromRgbF(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1.0);
}

QString iconForFileType(const QString& extension) { return WANFileType::iconForFileType(extension); }

QImage namedImage(const QString& name) {
    // The resources never change, and a list's cells ask for the same
    // button images each time they are set up again: each is decoded once
    // and its pixels shared from then on.
    static std::mutex lock;
    static QHash<QString, QImage> decoded;
    {
        // The lock covers the look-up and the insertion but not the decoding. Two threads may
        // therefore decode the same name at once, and the later insertion just replaces an equal
        // image.
        std::lock_guard<std::mutex> guard(lock);
        if (auto found = decoded.constFind(name); found != decoded.constEnd()) return *found;
    }
    QImage image;
    // A PNG wins over an SVG of the same name.
    for (const char* suffix : {".png", ".svg"}) {
        image = QImage(QStringLiteral(":/images/") + name + QLatin1String(suffix));
        if (!image.isNull()) break;
    }
    std::lock_guard<std::mutex> guard(lock);
    // A null image is stored too, so a missing name is not searched for again. Callers may paint
    // on what they get: QImage detaches first, and the cached pixels stay as they were.
    decoded.insert(name, image);
    return image;
}

namespace {
QImage typeIcon(const QString& path) {
    QImage icon = namedImage(iconForFileType(QFileInfo(path).suffix()));
    // A type whose icon cannot be loaded falls back to the general file icon, which may itself be
    // null.
    return icon.isNull() ? namedImage(QStringLiteral("file_icon_null")) : icon;
}
}  // namespace

QImage fileTypeImage(const QString& path, const QSize& size) {
    const QImage resized = kvm::image::resizeImageWithSize(typeIcon(path), size);
    // One fixed format gives callers an image that QPainter can draw on, whatever format the icon
    // file had.
    if (!resized.isNull()) return resized.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Without an icon the caller still gets a (transparent) image to draw.
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // New pixels are uninitialised, hence the fill. An empty size still ends in a null image.
    out.fill(Qt::transparent);
    return out;
}

QImage fileTypeImage(const QString& path, const QSize& size, bool isBigAttachment) {
    QImage out = fileTypeImage(path, size);
    if (!isBigAttachment) return out;
    const QImage badge = namedImage(QStringLiteral("file_icon_BIG"));
    if (!badge.isNull()) {
        // The badge is scaled to 29 x 14 pixels whatever the icon's size. The painter ends with
        // this block, before the image is returned.
        QPainter painter(&out);
        // The badge sits at the top left.
        painter.drawImage(QRect(0, 0, 29, 14), badge);
    }
    return out;
}

bool isFileAtPathModified(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    QFileInfo info(path);
    if (!info.exists()) return false;
    // An attribute longer than 64 bytes makes getxattr fail, as a missing one does, and both count
    // as not modified.
    std::array<char, 64> value{};
    const ssize_t n = ::getxattr(file.constData(), kModifiedAttribute, value.data(), value.size());
    if (n <= 0) return false;
    // The value has no terminating NUL to rely on, so its length is passed along. "1", "YES" and
    // "true" mean modified; "0" and "NO" do not.
    return boolValue(QString::fromUtf8(value.data(), n));
}

}  // namespace kvm::string
