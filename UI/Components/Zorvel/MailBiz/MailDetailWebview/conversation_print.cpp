#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_print.h"

#include <QDir>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <memory>

namespace kvm {

namespace {

// A name that is one safe file name: no separators, no leading dot.
QString fileNameFor(const QString& documentName) {
    QString name;
    for (const QChar c : documentName) {
        name += (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'))
                    ? c
                    : QLatin1Char('_');
    }
    name = name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("mail");
    return name.left(80) + QStringLiteral(".pdf");
}

}  // namespace

QString conversationPrintHtml(const std::vector<ConversationPrintEntry>& mails) {
    QString html = QStringLiteral("<html><body>");
    bool first = true;
    for (const ConversationPrintEntry& mail : mails) {
        if (!first) html += QStringLiteral("<hr>");
        first = false;
        html += QStringLiteral("<h3>%1</h3>").arg(mail.subject.toHtmlEscaped());
        html += QStringLiteral("<p><b>%1</b>&nbsp;&nbsp;%2</p>")
                    .arg(mail.sender.toHtmlEscaped(), mail.sendTime.toHtmlEscaped());
        if (!mail.bodyHtml.isEmpty()) {
            html += QStringLiteral("<div>") + mail.bodyHtml + QStringLiteral("</div>");
        } else {
            html += QStringLiteral("<p>%1</p>").arg(mail.fallbackText.toHtmlEscaped());
        }
    }
    html += QStringLiteral("</body></html>");
    return html;
}

bool printConversation(const std::vector<ConversationPrintEntry>& mails, const QString& documentName,
                       QWidget* parent, QPrinter* printer) {
    if (mails.empty()) return false;
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        own->setPageSize(QPageSize(QPageSize::A4));
        own->setDocName(documentName);
        // When the dialog prints to file, this is the file it offers.
        own->setOutputFileName(QDir::home().filePath(fileNameFor(documentName)));
        QPrintDialog dialog(own.get(), parent);
        dialog.setWindowTitle(documentName);
        if (dialog.exec() != QDialog::Accepted) return false;
        printer = own.get();
    } else {
        printer->setPageSize(QPageSize(QPageSize::A4));
    }
    QTextDocument document;
    // A font the PDF writer can embed as text: a font collection (the CJK
    // one among them) it can only draw as pictures, which no one can search
    // or copy. Characters the font lacks still come from the others.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setHtml(conversationPrintHtml(mails));
    document.print(printer);
    return printer->printerState() != QPrinter::Error;
}

}  // namespace kvm
