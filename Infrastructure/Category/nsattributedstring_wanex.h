// Text helpers of the interface: styled texts (a text with format ranges)
// with a keyword highlight, the keyword ranges of a field's highlight, the
// query parameters of a URL, tolerant conversions of loosely typed values,
// the text of a core error and typed reads of a notification's payload.
// No shared state; any thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QString>
#include <QTextLayout>
#include <QUrl>
#include <QVariant>
#include <optional>
#include <utility>

#include "bridge/foundation/wan_error.h"
#include "bridge/mail/wan_mail_item.h"
#include "bridge/mail/wan_mail_views.h"
#include "bridge/runtime/wan_runtime_constants.h"

namespace kvm {

// A text and its formats; drawn with QTextLayout::setFormats.
struct KVMAttributedString {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    // The foreground colour at a position (invalid when none is set there);
    // later ranges win, as when drawn.
    QColor foregroundAt(int position) const;
};

namespace attributed {

// Empty for an empty text. The font (when given) and the default colour
// over the whole text, then the highlight colour on the keyword's case-
// insensitive occurrences; with `matchFirst` only on the first.
std::optional<KVMAttributedString> fromString(const QString& text, const QColor& defaultColor,
                                              const QString& keyword, const QColor& highlightColor,
                                              const std::optional<QFont>& font, bool matchFirst);
// Empty for a null text. Colour and font (when given) and the alignment
// over the whole text.
std::optional<KVMAttributedString> fromString(const QString& text, const QColor& color,
                                              const std::optional<QFont>& font, Qt::Alignment alignment);
// The alignment a styled text was made with.
Qt::Alignment alignmentOf(const KVMAttributedString& text);

// Every case-insensitive occurrence of the keyword, each search starting
// where the previous match ended; none for an empty keyword.
QList<std::pair<int, int>> keywordRanges(const QString& text, const QString& keyword);
// The background the field highlight gives a keyword: pale yellow.
inline QColor keywordBackground() { return QColor::fromRgbF(249 / 255.0, 243 / 255.0, 159 / 255.0, 1.0); }

}  // namespace attributed

namespace url {
// Empty for a URL without a query or with an empty one. Pairs split at "&"
// then "="; parts with fewer than two pieces are skipped, pieces after the
// second ignored; a later key replaces an earlier one; a key or value that
// is not valid percent-encoding (or not UTF-8) gives no entry.
std::optional<QMap<QString, QString>> queryParams(const QUrl& url);
// The percent-decoded text; empty when the encoding or the UTF-8 is bad.
std::optional<QString> percentDecoded(QStringView text);
}  // namespace url

namespace value {
// A text or a number: its integer value (a text's leading integer, 0 when
// it has none); anything else -1.
qint64 safeIntegerValue(const QVariant& value);
// A text (leading "Y", "y", "T", "t" or a non-zero digit after blanks and a
// sign and zeros) or a number (non-zero); anything else false.
bool safeBoolValue(const QVariant& value);
// A text itself; anything else its printed form.
QString safeStringValue(const QVariant& value);
// Always black.
inline QColor saveColorValue(const QVariant&) { return QColor(Qt::black); }
}  // namespace value

namespace error {
inline constexpr qint64 kFolderNotEmpty = WANBizCommonErrorCodeFolderNotEmpty;
// The text of a folder that is not empty for code 251; empty otherwise.
QString localizedDescription(const WANError& error);
}  // namespace error

namespace payload {
// The values of a notification's payload when they are of the right type.
std::optional<WANConversation> payloadSession(const QVariantMap& userInfo);
std::optional<WANMailItem> payloadMail(const QVariantMap& userInfo);
std::optional<QString> payloadMsg(const QVariantMap& userInfo);
}  // namespace payload

}  // namespace kvm
