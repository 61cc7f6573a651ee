// The recovery view: the first account's safe-box mails, one 40-pixel row
// each ("subject\nsend date", "[无主题]" for no subject), the chosen one
// shown in the reader's web view; and a body row id field whose button
// rebuilds a mail over that stored body and shows it.
//
// The reader's web views load their pages through the reader's one
// scheme handler; while the view lives, that handler's source is a
// `RecoveryMailSource` over `readerSource`, and when it goes the handler
// gets `readerSource` back. So one recovery view lives at a time, and it
// must be given the source the program installed on the handler.
//
// Threads: the GUI thread.
#pragma once

#include <QList>
#include <QWidget>
#include <memory>

#include "UI/Components/Zorvel/Recovery/recovery_mail_source.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zorvel {

class KVMMailReaderView;

class KVMRecoveryViewController final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 40;

    KVMRecoveryViewController(std::shared_ptr<ReaderMailSource> readerSource, RecoveryMails mails = {},
                              QWidget* parent = nullptr);
    ~KVMRecoveryViewController() override;

    const QList<WANMail>& mailList() const { return mailList_; }
    QListWidget& tableView() { return *table_; }
    QLineEdit& textField() { return *textField_; }
    QPushButton& recoveryButton() { return *button_; }
    KVMMailReaderView& webview() { return *webview_; }

    // The row's text: the subject (or "[无主题]") over the send date.
    static QString rowText(const WANMail& mail);

    // The button: the mail over the field's body row id, shown.
    void onRecovery();

private:
    void selectionChanged();
    void showMail(const WANMail& mail);

    RecoveryMails mails_;
    std::shared_ptr<RecoveryMailSource> source_;
    QString account_;
    QList<WANMail> mailList_;
    ReaderMailAddress shown_;
    QListWidget* table_ = nullptr;
    QLineEdit* textField_ = nullptr;
    QPushButton* button_ = nullptr;
    KVMMailReaderView* webview_ = nullptr;
};

}  // namespace zorvel
