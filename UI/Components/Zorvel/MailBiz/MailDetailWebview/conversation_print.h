// Printing a conversation as the reading pane shows it: each mail, newest
// first, with its subject, sender, send time and body, on A4 paper. The
// text goes to the printer as text (a PDF printed to file can be searched
// and copied), laid out by Qt's rich-text engine, which loads nothing from
// outside: a picture the body links to stays out of the print.
//
// GUI thread.
#pragma once

#include <QString>
#include <vector>

class QPrinter;
class QWidget;

namespace kvm {

struct ConversationPrintEntry {
    QString subject;
    QString sender;
    QString sendTime;
    // Sanitised HTML as the reader shows it; empty for a body not loaded.
    QString bodyHtml;
    // Plain text shown when there is no body (the mail's brief).
    QString fallbackText;
};

// The document printed: subject, sender and time are text, never markup.
QString conversationPrintHtml(const std::vector<ConversationPrintEntry>& mails);

// Asks for the printer with the print dialog over `parent` (A4, the
// document named `documentName`, a file named after it when printing to
// file), then prints. With `printer` given, prints to it without asking.
// False when the user cancelled or nothing could be printed.
bool printConversation(const std::vector<ConversationPrintEntry>& mails, const QString& documentName,
                       QWidget* parent, QPrinter* printer = nullptr);

}  // namespace kvm
