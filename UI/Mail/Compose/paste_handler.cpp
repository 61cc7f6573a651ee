/*
 * Decides what a paste becomes and carries it out. handle() asks decide() for a kind, then either
 * has a maker function build a picture and passes it to the editor, or returns local files for the
 * caller to attach. The picture maker sits on the editor and the PDF maker on the handler; while
 * one is unset its branch gives no picture, and useProgramInlineImages sets both. decide() and
 * handle() each read the clipboard through the same helpers, so the data must not change in
 * between. The static functions at the end only read the clipboard or build HTML and touch no
 * handler state.
 */
#include "UI/Mail/Compose/paste_handler.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QUrl>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "Infrastructure/Shell/app_context_data.h"
#include "UI/Components/Zorvel/H5/kv_base_js_editor.h"
#include "UI/Components/Zorvel/H5/wan_inline_image.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "bridge/sdk/wan_sdk_entrance.h"

namespace compose {

Q_LOGGING_CATEGORY(lcPaste, "quenrak.compose.paste")

namespace {

const QString kPdfType = QStringLiteral("application/pdf");

// Keeps the list's order and drops remote URLs, so a list of one web link and two local files
// gives two paths. Null data gives an empty list.
QStringList localFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths.push_back(url.toLocalFile());
    }
    return paths;
}

// The first type of the clipboard whose bytes are a picture.
QByteArray pictureBytes(const QMimeData* data) {
    for (const QString& type : data->formats()) {
        if (!type.startsWith(QLatin1String("image/"))) continue;
        const QByteArray bytes = data->data(type);
        // Decoding is only a test; the bytes returned are the clipboard's own, not converted. A
        // type that is empty or does not decode is passed over for the next one.
        if (!bytes.isEmpty() && !QImage::fromData(bytes).isNull()) return bytes;
    }
    return {};
}

}  // namespace

PasteHandler::PasteHandler(zorvel::KVBaseJSEditor& editor) : editor_(editor) {}

// The order matters because one copy often offers several types at once. A copied picture file can
// carry both its URL and its bytes, and goes out as a file because files are tested before
// pictures. HTML comes first, so a copy with HTML and a picture is left to the page.
PasteHandler::Kind PasteHandler::decide(const QMimeData* data) {
    if (!data) return Kind::NotHandled;
    if (data->hasHtml()) return Kind::NotHandled;
    if (data->hasFormat(kPdfType) && !data->data(kPdfType).isEmpty()) return Kind::PdfImage;
    if (!localFiles(data).isEmpty()) return Kind::Files;
    if (!pictureBytes(data).isEmpty()) return Kind::Image;
    return Kind::NotHandled;
}

QString PasteHandler::nextName() {
    // The number is used first and raised afterwards, so the first name ends in "_0" and the next
    // in "_1". It is taken before the picture is made, so an attempt that gives no picture uses
    // one up too.
    return QStringLiteral("pasted_photo_%1_%2").arg(kvm::string::getUUID()).arg(pastePhotoCount_++);
}

PasteHandler::Result PasteHandler::handle(const QMimeData* data) {
    Result result;
    // Without a script context the page can take nothing, so the clipboard is not read and the
    // kind stays NotHandled.
    if (!editor_.jsContext()) return result;
    result.kind = decide(data);
    switch (result.kind) {
        case Kind::NotHandled: break;
        case Kind::PdfImage: {
            const QString name = nextName();
            // Never kept, whatever the editor keeps: a PDF's picture goes
            // to the temporary inline-image folder.
            if (pdfImageMaker) result.image = pdfImageMaker(data->data(kPdfType), name, false);
            // An asset without bytes counts as no picture and does not reach the editor. The kind
            // stays PdfImage even then, so the caller can tell this from a paste left to the page.
            if (result.image && result.image->byteSize() > 0) {
                editor_.addInlineImage(result.image);
            } else {
                qCWarning(lcPaste) << "<Paste> PDF content gave no picture";
            }
            break;
        }
        case Kind::Image: {
            const QString name = nextName();
            if (editor_.inlineImageMaker) {
                result.image = editor_.inlineImageMaker(pictureBytes(data), name, QStringLiteral("png"),
                                                        editor_.persistInlineImage);
            }
            if (result.image) editor_.addInlineImage(result.image);
            break;
        }
        case Kind::Files:
            for (const QString& path : localFiles(data)) {
                const QFileInfo info(path);
                // paths and files grow together, so entry i of one belongs to entry i of the
                // other. A path that no longer exists still gets an entry, with size 0.
                result.paths.push_back(path);
                result.files.push_back(
                    std::make_shared<zorvel::WANWebKitFile>(info.fileName(), info.exists() ? info.size() : 0, path));
            }
            break;
    }
    return result;
}

// Outer whitespace is trimmed, but whitespace inside makes the whole value count as absent: " a@b
// " gives "a@b", "a b" gives nothing.
QString PasteHandler::copiedMailAccount(const QMimeData* data) {
    if (!data) return {};
    const QString address = QString::fromUtf8(data->data(QLatin1String(zorvel::kReaderMailAccountMimeType))).trimmed();
    for (const QChar c : address)
        if (c.isSpace()) return {};
    return address;
}

QString PasteHandler::copiedMailId(const QMimeData* data) {
    if (!data) return {};
    const QString id = QString::fromUtf8(data->data(QLatin1String(zorvel::kReaderMailIdMimeType))).trimmed();
    // An item id is one token; anything else on that part is not one.
    for (const QChar c : id)
        if (c.isSpace() || c == u'/' || c == u'\\') return {};
    return id;
}

QString PasteHandler::copiedMailId(const biz::AppContextData* context, const QMimeData* data) {
    if (context) {
        const QString recorded = context->readString(QStringLiteral("mailId")).value_or(QString());
        if (!recorded.isEmpty()) return recorded;
    }
    return copiedMailId(data);
}

QString PasteHandler::plainTextHtml(const QString& text, const biz::DisplayFontSetting& font) {
    if (text.isEmpty()) return {};
    // Escaping must come before the breaks go in, or their own angle brackets would be escaped.
    // CRLF is folded to a line feed first, so that no carriage return is left: "a<b\r\nc" becomes
    // "a&lt;b</br>c".
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("</br>"));
    // With no colour set this stays empty and the span reads "color:;", which CSS ignores, so the
    // text takes the colour around it.
    QString color;
    if (font.color) {
        color = zorvel::KVBaseJSEditor::colorText(QColor::fromRgbF(static_cast<float>(font.color->red),
                                                                   static_cast<float>(font.color->green),
                                                                   static_cast<float>(font.color->blue)))
                    .value_or(QString());
    }
    // The font's name stays inside its quotes and the attribute.
    QString family = font.fontName;
    family.remove(QLatin1Char('\''));
    // One arg call fills all four places without scanning what it has inserted, so a "%4" inside a
    // font name stays as it is.
    return QStringLiteral("<span style=\"color:%1;font-size: %2px;font-family: '%3';\">%4</span>")
        .arg(color, QString::number(font.fontSize), family.toHtmlEscaped(), escaped);
}

void useProgramInlineImages(zorvel::KVBaseJSEditor& editor, PasteHandler& paste) {
    // Asked again for each picture, so the folders follow the bundle id of that moment. The lambda
    // captures nothing, and each maker holds its own copy, so the makers may outlive this call.
    const auto folders = [] { return zorvel::WANInlineImage::defaultFolders(WANSDKEntrance::resources().bundleId); };
    editor.inlineImageMaker = [folders](const QByteArray& bytes, const QString& name, const QString& extension,
                                        bool persist) -> std::shared_ptr<zorvel::WANAsset> {
        return zorvel::WANInlineImage::fromData(bytes, name, extension, persist, folders());
    };
    editor.inlineImageFromPath = [folders](const QString& path, bool persist) -> std::shared_ptr<zorvel::WANAsset> {
        return zorvel::WANInlineImage::fromPath(path, persist, folders());
    };
    paste.pdfImageMaker = [folders](const QByteArray& pdf, const QString& name,
                                    bool persist) -> std::shared_ptr<zorvel::WANAsset> {
        return zorvel::WANInlineImage::fromPDFData(pdf, name, QStringLiteral("png"), persist, folders());
    };
}

}  // namespace compose
