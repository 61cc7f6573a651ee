// What a paste does, decided from the clipboard's types alone, and the HTML
// of a paste without format.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "Infrastructure/Shell/app_context_data.h"
#include "UI/Mail/Compose/paste_handler.h"
#include "tests/UI/ui_test_app.h"

namespace {

using compose::PasteHandler;
using Kind = PasteHandler::Kind;

// A small picture as real PNG bytes, for the cases where the image data must be decodable.
QByteArray png() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(PasteHandlerTest, TheClipboardsTypesDecideInOrder) {
    quenrak::test::uiApp();
    // The test does not create this file; the cases need only a local address.
    const QList<QUrl> files = {QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))};
    // Several cases offer more than one type, and together they fix the order: HTML first, then
    // PDF, then local files, then a picture. A type that is present but of no use, such as an
    // empty PDF, a web address or undecodable picture bytes, does not count.
    const struct {
        const char* name;
        std::function<void(QMimeData&)> fill;
        Kind kind;
    } cases[] = {
        {"nothing", [](QMimeData&) {}, Kind::NotHandled},
        {"text", [](QMimeData& d) { d.setText(QStringLiteral("x")); }, Kind::NotHandled},
        {"html with pdf and files",
         [&](QMimeData& d) {
             // The PDF and files are the same as in the next case, which gives PdfImage; the HTML
             // alone turns the answer into NotHandled.
             d.setHtml(QStringLiteral("<b>x</b>"));
             d.setData(QStringLiteral("application/pdf"), "%PDF-1.4");
             d.setUrls(files);
         },
         Kind::NotHandled},
        {"pdf with files",
         [&](QMimeData& d) {
             d.setData(QStringLiteral("application/pdf"), "%PDF-1.4");
             d.setUrls(files);
         },
         Kind::PdfImage},
        {"empty pdf", [](QMimeData& d) { d.setData(QStringLiteral("application/pdf"), ""); }, Kind::NotHandled},
        {"files and a picture",
         [&](QMimeData& d) {
             // A file copied along with its picture is pasted as a file, so the address must be
             // looked at before the image bytes.
             d.setUrls(files);
             d.setData(QStringLiteral("image/png"), png());
         },
         Kind::Files},
        {"web addresses only",
         [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.test/a.txt"))}); }, Kind::NotHandled},
        {"a picture", [](QMimeData& d) { d.setData(QStringLiteral("image/png"), png()); }, Kind::Image},
        {"bytes that are no picture", [](QMimeData& d) { d.setData(QStringLiteral("image/png"), "nope"); },
         Kind::NotHandled},
    };
    for (const auto& c : cases) {
        // Fresh data for each case, so that no type is left over from the one before.
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(PasteHandler::decide(&data), c.kind) << c.name;
    }
    EXPECT_EQ(PasteHandler::decide(nullptr), Kind::NotHandled);
}

TEST(PasteHandlerTest, PasteWithoutFormatEscapesTheTextAndBreaksItsLines) {
    // The font becomes the style of a span: red 1, green 0, blue 0 is written as #FF0000, and size
    // 14 as 14px without decimals.
    biz::DisplayFontSetting font;
    font.fontName = QStringLiteral("DejaVu Sans");
    font.fontSize = 14;
    font.color = biz::Rgba{1, 0, 0, 1};
    const QString html = PasteHandler::plainTextHtml(QStringLiteral("1 < 2 & \"q\"\nnext"), font);
    // The characters <, & and the double quotes are escaped, while the line break becomes markup,
    // so it must not be escaped along with the text.
    EXPECT_EQ(html, QStringLiteral("<span style=\"color:#FF0000;font-size: 14px;font-family: 'DejaVu Sans';\">"
                                   "1 &lt; 2 &amp; &quot;q&quot;</br>next</span>"));
    EXPECT_EQ(html.count(QStringLiteral("</br>")), 1);

    // No colour gives an empty one; a name cannot leave its quotes.
    font.color.reset();
    // The single quote is dropped, as it would end the quoted family name, and the double quote is
    // escaped, as it would end the style attribute.
    font.fontName = QStringLiteral("Odd' \"Name");
    font.fontSize = 12.5;
    // The size keeps its fraction, 12.5px, and the pair \r\n counts as one line break, not two.
    EXPECT_EQ(PasteHandler::plainTextHtml(QStringLiteral("a\r\nb"), font),
              QStringLiteral("<span style=\"color:;font-size: 12.5px;font-family: 'Odd &quot;Name';\">a</br>b</span>"));
    // Empty text gives no HTML at all, not an empty span.
    EXPECT_TRUE(PasteHandler::plainTextHtml(QString(), font).isEmpty());
}

// The mail a reader copy came from is named by its own clipboard part; a
// copy from anywhere else names none, and that part cannot name a path.
TEST(PasteHandlerTest, TheCopiedMailIsTheReadersClipboardPart) {
    // Space around the id is trimmed, so " item-42\n" gives item-42. Space inside it, or a path
    // such as ../x, makes the whole id invalid and the result empty.
    const struct Case {
        const char* part;  // null: no such part
        const char* id;
    } cases[] = {
        {"item-42", "item-42"}, {" item-42\n", "item-42"}, {nullptr, ""},
        {"", ""},               {"a b", ""},                {"../x", ""},
    };
    for (const Case& c : cases) {
        QMimeData data;
        // The HTML names item-42 in every case, so the cases that expect an empty result also show
        // that the id is not taken from there.
        data.setHtml(QStringLiteral("<img src=\"quenrak://mail/a/item-42/cid/p\">"));
        // A null part leaves the format out altogether, while "" sets it with no content; both
        // give no id.
        if (c.part) data.setData(QStringLiteral("application/x-quenrak-mail-id"), QByteArray(c.part));
        EXPECT_EQ(PasteHandler::copiedMailId(&data), QString::fromUtf8(c.id)) << (c.part ? c.part : "none");
    }
    EXPECT_TRUE(PasteHandler::copiedMailId(nullptr).isEmpty());
}

// A paste reads the mail the reader last recorded in the hand-over store;
// only without one does the clipboard's part say.
TEST(PasteHandlerTest, TheCopiedMailIsTheOneTheReaderRecorded) {
    QMimeData data;
    data.setData(QStringLiteral("application/x-quenrak-mail-id"), QByteArray("from-clipboard"));
    biz::AppContextData context;
    // A store with nothing recorded counts the same as no store: the clipboard's part is used.
    EXPECT_EQ(PasteHandler::copiedMailId(&context, &data), QStringLiteral("from-clipboard"));
    EXPECT_EQ(PasteHandler::copiedMailId(nullptr, &data), QStringLiteral("from-clipboard"));
    context.writeString(QStringLiteral("recorded"), QStringLiteral("mailId"));
    EXPECT_EQ(PasteHandler::copiedMailId(&context, &data), QStringLiteral("recorded"));
    EXPECT_EQ(PasteHandler::copiedMailId(&context, nullptr), QStringLiteral("recorded"));
    // Writing nullopt clears the record. With no clipboard data either, the result is empty.
    context.writeString(std::nullopt, QStringLiteral("mailId"));
    EXPECT_TRUE(PasteHandler::copiedMailId(&context, nullptr).isEmpty());
}

}  // namespace
