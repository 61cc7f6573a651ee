/*
 * Relays calls from the page's script to native listeners as Qt signals, and turns its debug calls
 * into log lines. Each slot asks mayCall() first, and a refused call ends there without a signal
 * or a log line. A new slot needs the same check, as nothing after it repeats the question.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_page_objects.h"

#include <QLoggingCategory>

namespace zorvel {

Q_LOGGING_CATEGORY(lcReaderPage, "quenrak.reader.page")

void ReaderAppObject::contentHeightDidChange(const QVariant& height, const QVariant&) {
    // The height goes on as the script sent it, so the receiver of the signal has to convert it
    // and cope with a value that is no number. The second argument, the body key, is dropped here.
    if (mayCall()) emit heightReported(height);
}

void ReaderAppObject::clickOnImage(const QString& source) {
    if (mayCall()) emit imageClicked(source);
}

void ReaderAppObject::zoomOut(const QString& html, double width, const QString& style) {
    if (mayCall()) emit zoomOutRequested(html, width, style);
}

void ReaderAppObject::clickOnCustomLink(const QString& url) {
    if (mayCall()) emit customLinkClicked(url);
}

QString ReaderDebugObject::describe(const QVariant& value) {
    // A mail's words and markup stay out of the log: only what kind of value
    // came and how long it is.
    switch (value.typeId()) {
        case QMetaType::QString:
            return QStringLiteral("<WebDebugger> log: text of length %1").arg(value.toString().size());
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return QStringLiteral("<WebDebugger> log: number or flag");
        case QMetaType::QVariantList:
            return QStringLiteral("<WebDebugger> log: list of length %1").arg(value.toList().size());
        case QMetaType::QVariantMap:
            return QStringLiteral("<WebDebugger> log: object of %1 keys").arg(value.toMap().size());
        // Null values land here, and so do types not listed above, so "empty" in the log does not
        // prove that nothing was passed.
        default:
            return QStringLiteral("<WebDebugger> log: empty");
    }
}

void ReaderDebugObject::print(const QVariant& value) {
    if (!mayCall()) return;
    qCInfo(lcReaderPage).noquote() << describe(value);
}

void ReaderDebugObject::printElement(const QString& idName, const QString& innerHTML) {
    if (!mayCall()) return;
    // The id is ours (the template's); the inner HTML is the mail's.
    QString id = idName.left(64);
    // Replacing other characters keeps the entry on one line and takes "%" out of the id.
    // Otherwise an id holding "%2" would be filled by the second arg() below: "a%2" is logged as
    // "a?2".
    for (QChar& c : id) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_')) c = QLatin1Char('?');
    }
    qCInfo(lcReaderPage).noquote()
        << QStringLiteral("<WebDebugger> element id %1, innerHtml length %2").arg(id).arg(innerHTML.size());
}

}  // namespace zorvel
