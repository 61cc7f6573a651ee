// The interface's text utilities: identifiers, regular expressions, date
// texts, URL escaping, validation, HTML helpers, digests, the telephone
// extension rule, query parsing, version comparison, colours from hex
// texts, file-type icons and the modified mark on handed-out attachments.
//
// Texts are `QString`s: lengths, indexes and characters are UTF-16 units.
// Bad input gives a null text, the empty text, false, -1 or the clear
// colour, never an error. Index arguments outside the text are clamped to
// it. Pure functions (but for the file and context reads named); any thread
// unless a function says otherwise.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace kvm::string {

// Identifiers, dates, regular expressions, escaping.
QString getUUID();
QString stringFromDateTime(const QDateTime& date);
std::optional<QDateTime> toDateByFormatter(const QString& s, const QString& pattern);
std::optional<QDateTime> toDate(const QString& s);
std::optional<QDateTime> toDateTime(const QString& s);
std::optional<QDateTime> toFullDateTime(const QString& s);
std::optional<QDateTime> toTime(const QString& s);
QString getStringByRegex(const QString& s, const QString& pattern);
// A null pattern or template gives a copy of the text; the template's "$n"
// names group n and a backslash takes the next character literally.
QString stringByReplacingRegex(const QString& s, const QString& pattern, QRegularExpression::PatternOptions options,
                               const QString& templ);
QString urlEncoded(const QString& s);
QString urlDecoded(const QString& s);  // null when the escapes are not UTF-8
QString stringFromJsonArray(const QVariant& object);  // null unless an array or object

// Validation.
bool isValidFileName(const QString& s);
bool isValidEmailAddress(const QString& s);
bool isValidateURL(const QString& s);
bool isValidateMobile(const QString& s);

// HTML and text shaping.
QString toHTMLString(const QString& s);
QString kv_encodeHTMLCharacterEntities(const QString& s);
QString kv_decodeHTMLCharacterEntities(const QString& s);
// The text as the mail sanitiser the reader uses leaves it: no script, no
// event handler, no script address, only allow-listed markup. Renaming the
// exact "<script>" tags alone would leave an upper-case tag, an event
// handler and a "javascript:" address running: unsafe for outside HTML.
QString kv_XSSProcessedString(const QString& s);
QString unwrapEditor(const QString& s);
QString stringForSignature(const QString& s);
QString reverse(const QString& s);
QString stringByTrimmingLeadingWhiteAndNewLineCharacterSet(const QString& s);
QString stringByTrimmingNewLineCharacterSet(const QString& s);
QString stringByTrimmingWhiteAndNewLineCharacterSet(const QString& s);
inline QString trim(const QString& s) { return stringByTrimmingWhiteAndNewLineCharacterSet(s); }
// The rectangle the text takes in the font within the size (Qt text flags);
// needs a QGuiApplication.
QRectF kv_boundingRectWithSize(const QString& s, const QSizeF& size, int flags, const QFont& font);

// Digests, numbers, identities.
QString md5Value(const QString& s);
uint64_t containsChinese(const QString& s);
QString stringByApplyPhoneExtRule(const QString& s);
QMap<QString, QString> paramDict(const QString& s);
QString kv_emailPrefix(const QString& s);  // null unless exactly one "@"
int wan_versionCompare(const QString& s, const QString& other);
// Reads the signed-in state (`kvm::sdkContext()`); main thread.
bool isForeignDomainAddress(const QString& s);

// Index and comparison operations.
QChar charAt(const QString& s, int32_t index);
int compareTo(const QString& s, const QString& other);
int compareToIgnoreCase(const QString& s, const QString& other);
bool contains(const QString& s, const QString& part);
bool startsWith(const QString& s, const QString& prefix);
bool endsWith(const QString& s, const QString& suffix);
bool equals(const QString& s, const QString& other);
bool equalsIgnoreCase(const QString& s, const QString& other);
int32_t indexOfChar(const QString& s, QChar c);
int32_t indexOfChar(const QString& s, QChar c, int32_t from);
int32_t lastIndexOfChar(const QString& s, QChar c);
int32_t lastIndexOfChar(const QString& s, QChar c, int32_t from);
int32_t indexOfString(const QString& s, const QString& part);
int32_t indexOfString(const QString& s, const QString& part, int32_t from);
int32_t lastIndexOfString(const QString& s, const QString& part);
int32_t lastIndexOfString(const QString& s, const QString& part, int32_t within);
QString substringFromIndex(const QString& s, int32_t from, int32_t to);
QString toLowerCase(const QString& s);
QString toUpperCase(const QString& s);
QString replaceAll(const QString& s, const QString& from, const QString& to);
QStringList split(const QString& s, const QString& separator);

// Colours and images.
QColor colorWithHexString(const QString& s);
QColor kv_webColorToNSColor(const QString& s);  // invalid for an empty text or one without hex digits
QImage fileTypeImage(const QString& path, const QSize& size);
QImage fileTypeImage(const QString& path, const QSize& size, bool isBigAttachment);
// The name of the type icon of a file extension (`WANFileType`).
QString iconForFileType(const QString& extension);
// An image of the application's resources by name; null when there is none.
QImage namedImage(const QString& name);
bool isFileAtPathModified(const QString& path);
// The extended attribute that marks an attachment handed to another program.
inline constexpr const char* kModifiedAttribute = "user.QuenrakExtModifyed";

}  // namespace kvm::string
