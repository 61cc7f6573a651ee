// What a paste into an editor page does when the clipboard holds what the
// page cannot take by itself. HTML (and plain text) is left to the page's
// own paste; PDF content becomes an inline PNG picture of its first page at
// twice its size; a list of local files becomes attachments, in the list's
// order; picture bytes become an inline picture. Each picture made counts,
// and the count is part of its file name ("pasted_photo_<uuid>_<count>").
// The desktop's clipboard carries no web archives: a copied web page
// arrives as HTML, which the page pastes itself.
//
// Paste without format turns the clipboard's text into HTML: the text
// escaped, each line feed a "</br>", in a span styled with the default
// compose font.
//
// GUI thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "Infrastructure/Shell/display_font_setting.h"
#include "UI/Components/Zorvel/H5/wan_web_kit_file.h"

class QMimeData;

namespace biz {
class AppContextData;
}

namespace zorvel {
class KVBaseJSEditor;
}

namespace compose {

class PasteHandler {
public:
    // The decision, tested in this order.
    enum class Kind {
        NotHandled = 0,  // the page pastes by itself (HTML, text, nothing)
        PdfImage = 3,    // PDF content, as an inline picture
        Files = 4,       // local files, as attachments
        Image = 5,       // picture bytes, as an inline picture
    };
    struct Result {
        Kind kind = Kind::NotHandled;
        std::shared_ptr<zorvel::WANAsset> image;
        QList<std::shared_ptr<zorvel::WANAsset>> files;
        QStringList paths;
    };
    // Makes the inline picture of PDF data (first page, twice its size).
    using PdfImageMaker = std::function<std::shared_ptr<zorvel::WANAsset>(const QByteArray& pdf, const QString& name,
                                                                          bool persist)>;

    explicit PasteHandler(zorvel::KVBaseJSEditor& editor);

    static Kind decide(const QMimeData* data);
    // Decides and does it: a picture is handed to the editor (which tells
    // its delegate and the page), files are returned for the owner.
    Result handle(const QMimeData* data);

    quint64 pastePhotoCount() const { return pastePhotoCount_; }
    PdfImageMaker pdfImageMaker;

    // The id of the mail a copy in the reader came from (the clipboard's
    // "application/x-quenrak-mail-id" part); empty for any other copy.
    static QString copiedMailId(const QMimeData* data);
    // The mail a paste's pictures are read from: the one the reader last
    // recorded in the hand-over store ("mailId"), else the clipboard's.
    static QString copiedMailId(const biz::AppContextData* context, const QMimeData* data);
    // The address of the account that mail belongs to; empty when the copy
    // does not say.
    static QString copiedMailAccount(const QMimeData* data);

    // The HTML of a paste without format; empty for no text.
    static QString plainTextHtml(const QString& text, const biz::DisplayFontSetting& font);

private:
    QString nextName();

    zorvel::KVBaseJSEditor& editor_;
    quint64 pastePhotoCount_ = 0;
};

// Makes `editor` store the pictures pasted or dropped into its page as
// inline images in the program's inline-image folders, and `paste` turn
// pasted PDF content into one. Without this an editor page drops such a
// picture: it has nowhere to keep it.
void useProgramInlineImages(zorvel::KVBaseJSEditor& editor, PasteHandler& paste);

}  // namespace compose
