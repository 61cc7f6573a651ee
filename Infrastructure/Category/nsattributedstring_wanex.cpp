/*
 * Builds styled texts, decodes URL queries and converts loosely typed values, keeping no state
 * between calls. A styled text has a base range over the whole text, and fromString may lay
 * highlight ranges after it; foregroundAt and alignmentOf read the ranges back. queryParams splits
 * the encoded query and hands the pieces to percentDecoded. The integer and boolean conversions go
 * by the variant's type, with a fixed answer for other types, and the payload reads give nothing
 * for a wrong type.
 */
#include "Infrastructure/Category/nsattributedstring_wanex.h"

#include <QDebug>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <algorithm>
#include <limits>

#include "Infrastructure/Category/kvm_localized.h"

namespace kvm {

namespace {

// Character formats have no alignment of their own, so it travels as a user property. Qt gives it
// no meaning when drawing; whoever lays out the text reads it with alignmentOf.
constexpr int kAttributedAlignmentProperty = QTextFormat::UserProperty + 1;

QTextLayout::FormatRange wholeRange(const QString& text, const QTextCharFormat& format) {
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = int(text.size());
    range.format = format;
    return range;
}

// The digit's value, or -1 for a character that is not hexadecimal.
int attributedHexValue(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - '0';
    if (c >= u'a' && c <= u'f') return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - 'A' + 10;
    return -1;
}

}  // namespace

// Goes through the whole list without stopping, so the last range that covers the position and
// sets a colour decides. A range that sets only a font leaves the colour found so far.
QColor KVMAttributedString::foregroundAt(int position) const {
    QColor color;
    for (const QTextLayout::FormatRange& range : formats)
        if (position >= range.start && position < range.start + range.length && range.format.hasProperty(QTextFormat::ForegroundBrush))
            color = range.format.foreground().color();
    return color;
}

namespace attributed {

std::optional<KVMAttributedString> fromString(const QString& text, const QColor& defaultColor,
                                              const QString& keyword, const QColor& highlightColor,
                                              const std::optional<QFont>& font, bool matchFirst) {
    if (text.isEmpty()) return std::nullopt;
    KVMAttributedString out{text, {}};
    QTextCharFormat base;
    if (font) base.setFont(*font);
    base.setForeground(defaultColor);
    // The base range must stay first: the highlights are drawn over it, and the duplicate check
    // below skips it by position.
    out.formats.append(wholeRange(text, base));
    const qsizetype length = text.size();
    const qsizetype k = keyword.size();
    if (k == 0) return out;
    QTextCharFormat highlight;
    highlight.setForeground(highlightColor);
    // The next search starts the keyword's length after the previous
    // start, so a match is found again until the start passes it: every
    // occurrence that does not overlap a coloured one is coloured.
    for (qsizetype start = 0; length >= k && length - k >= start; start += k) {
        const qsizetype found = text.indexOf(keyword, start, Qt::CaseInsensitive);
        if (found < 0) break;
        QTextLayout::FormatRange range;
        range.start = int(found);
        range.length = int(k);
        range.format = highlight;
        // The check starts at the second range, because the base range also starts at 0 and would
        // make a match at 0 look coloured already.
        const bool already = std::any_of(out.formats.begin() + 1, out.formats.end(),
                                         [&](const QTextLayout::FormatRange& r) { return r.start == range.start; });
        // In "xxab" with "ab" the searches from 0 and from 2 both find position 2, and the second
        // find is dropped here.
        if (!already) out.formats.append(range);
        if (matchFirst) break;
    }
    return out;
}

std::optional<KVMAttributedString> fromString(const QString& text, const QColor& color,
                                              const std::optional<QFont>& font, Qt::Alignment alignment) {
    // Only a null text is refused. An empty one gives a value with a range of length 0, which
    // still carries the alignment.
    if (text.isNull()) return std::nullopt;
    QTextCharFormat format;
    if (color.isValid()) format.setForeground(color);
    if (font) format.setFont(*font);
    format.setProperty(kAttributedAlignmentProperty, int(alignment));
    return KVMAttributedString{text, {wholeRange(text, format)}};
}

Qt::Alignment alignmentOf(const KVMAttributedString& text) {
    for (const QTextLayout::FormatRange& range : text.formats)
        if (range.format.hasProperty(kAttributedAlignmentProperty))
            return Qt::Alignment(range.format.intProperty(kAttributedAlignmentProperty));
    // Reached for texts that carry no alignment, such as those of the highlighting fromString.
    return Qt::AlignLeft;
}

QList<std::pair<int, int>> keywordRanges(const QString& text, const QString& keyword) {
    QList<std::pair<int, int>> ranges;
    // An empty keyword would match without moving forward, and the loop below would not end.
    if (keyword.isEmpty()) return ranges;
    for (qsizetype from = 0;;) {
        const qsizetype found = text.indexOf(keyword, from, Qt::CaseInsensitive);
        if (found < 0) break;
        ranges.append({int(found), int(keyword.size())});
        // Going on after the match keeps the ranges apart: "aaa" with "aa" gives just the range at
        // 0.
        from = found + keyword.size();
    }
    return ranges;
}

}  // namespace attributed

namespace url {

// Gathers bytes first and decodes them together, since one character may be spread over several
// escapes. A plus sign stays a plus sign.
std::optional<QString> percentDecoded(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'%') {
            bytes.append(QString(c).toUtf8());
            continue;
        }
        // Both digits must lie within the text: in "a%4" the sign is at 1 and 1 + 2 reaches the
        // size 3, so it is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = attributedHexValue(text[i + 1]);
        const int low = attributedHexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless, so a sequence cut off at the end counts as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    return decoded;
}

std::optional<QMap<QString, QString>> queryParams(const QUrl& url) {
    // The encoded form is split before decoding, so an escaped "&" or "=" stays inside its piece:
    // "a=1%262" gives "1&2" for a.
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty()) return std::nullopt;
    QMap<QString, QString> params;
    for (const QStringView pair : QStringView(query).split(u'&')) {
        const QList<QStringView> pieces = pair.split(u'=');
        // "k" alone is skipped, while "k=" has two pieces and gives an empty value.
        if (pieces.size() < 2) continue;
        const std::optional<QString> key = percentDecoded(pieces[0]);
        const std::optional<QString> value = percentDecoded(pieces[1]);
        if (!key || !value) continue;
        params.insert(*key, *value);
    }
    return params;
}

}  // namespace url

namespace value {

namespace {
// A boolean counts as a number here, so safeIntegerValue gives 1 for true.
bool isNumberVariant(const QVariant& v) {
    switch (v.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Float:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

// A text's leading integer after blanks and a sign; 0 without digits;
// clamped at the 64-bit limits.
qint64 leadingInteger(const QString& text) {
    // The text "  -42abc" gives -42: blanks, one sign, then digits up to the first other
    // character.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - '0';
        // Tests before multiplying, so the value cannot overflow: after 922337203685477580 a 7
        // still fits and gives the maximum, while an 8 returns the limit.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}
}  // namespace

qint64 safeIntegerValue(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString) return leadingInteger(value.toString());
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) return qint64(value.toDouble());  // truncated
    if (isNumberVariant(value)) return value.toLongLong();
    return -1;
}

bool safeBoolValue(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        qsizetype i = 0;
        while (i < text.size() && text[i].isSpace()) ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
        while (i < text.size() && text[i] == u'0') ++i;
        // A text of nothing but blanks, a sign and zeros ends here, so "000" is false while "007"
        // goes on to its 7.
        if (i >= text.size()) return false;
        const QChar c = text[i];
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    // Compared as a double, so 0.5 is true although safeIntegerValue cuts it to 0.
    if (isNumberVariant(value)) return value.toDouble() != 0;
    return false;
}

QString safeStringValue(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString) return value.toString();
    if (!value.isValid()) return QString();
    if (value.canConvert<QString>()) return value.toString();
    QString printed;
    // The temporary writes its text out when it is destroyed at the end of this statement, so the
    // string is complete on return.
    QDebug(&printed).noquote() << value;
    return printed;
}

}  // namespace value

namespace error {
QString localizedDescription(const WANError& error) {
    if (error.isValid() && error.code() == kFolderNotEmpty)
        return localizedStringAndValidate(QStringLiteral("error.folder.delete.notempty"));
    return QStringLiteral("");
}
}  // namespace error

namespace payload {
// The type must match exactly and nothing is converted. A missing key gives an invalid variant,
// which matches no type and so gives nothing.
std::optional<WANConversation> payloadSession(const QVariantMap& userInfo) {
    const QVariant v = userInfo.value(QStringLiteral("session"));
    if (v.metaType() == QMetaType::fromType<WANConversation>()) return v.value<WANConversation>();
    return std::nullopt;
}
std::optional<WANMailItem> payloadMail(const QVariantMap& userInfo) {
    const QVariant v = userInfo.value(QStringLiteral("mail"));
    if (v.metaType() == QMetaType::fromType<WANMailItem>()) return v.value<WANMailItem>();
    return std::nullopt;
}
std::optional<QString> payloadMsg(const QVariantMap& userInfo) {
    const QVariant v = userInfo.value(QStringLiteral("msg"));
    if (v.metaType().id() == QMetaType::QString) return v.toString();
    return std::nullopt;
}
}  // namespace payload

}  // namespace kvm
