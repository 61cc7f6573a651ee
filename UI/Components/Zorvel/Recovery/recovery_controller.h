// What the recovery view does, without a widget: it lists the first
// account's safe-box mails as row texts (the subject, or "[无主题]", over
// the send date in the mail display form), shows the chosen one, and
// rebuilds a mail over a stored body row id and shows it.
//
// The reader's web views load their pages through the reader's one
// scheme handler; while the controller lives, that handler's source is a
// `RecoveryMailSource` over `readerSource`, and when it goes the handler
// gets `readerSource` back. So one recovery view lives at a time, and it
// must be given the source the program installed on the handler.
//
// Threads: the GUI thread.
#pragma once

#include <QList>
#include <QStringList>
#include <memory>

#include "UI/Components/Zorvel/Recovery/recovery_mail_source.h"

namespace zorvel {

class RecoveryView {
public:
    virtual ~RecoveryView() = default;
    virtual void setRows(const QStringList& rows) = 0;
    // Shows the page of `mail` in the reader's web view.
    virtual void showMail(const ReaderMailAddress& mail) = 0;
};

class RecoveryController {
public:
    RecoveryController(RecoveryView& view, std::shared_ptr<ReaderMailSource> readerSource, RecoveryMails mails);
    ~RecoveryController();
    RecoveryController(const RecoveryController&) = delete;
    RecoveryController& operator=(const RecoveryController&) = delete;

    // Reads the safe box and gives the view its rows.
    void viewDidLoad();
    const QList<WANMail>& mailList() const { return mailList_; }
    // The row's text: the subject (or "[无主题]") over the send date.
    static QString rowText(const WANMail& mail);
    // The selected row changed to `row`; none (-1) loads nothing.
    void selectRow(int row);
    // The field's text as a body row id: a positive number makes and shows
    // a mail over that row; anything else names no row.
    void onRecovery(const QString& bodyRowId);

private:
    void show(const WANMail& mail);

    RecoveryView& view_;
    RecoveryMails mails_;
    std::shared_ptr<RecoveryMailSource> source_;
    QString account_;
    QList<WANMail> mailList_;
    ReaderMailAddress shown_;
};

}  // namespace zorvel
