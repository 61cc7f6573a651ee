#include "UI/Components/Zorvel/Recovery/recovery_controller.h"

#include "Infrastructure/Category/kvm_localized.h"
#include <QDateTime>

#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"

namespace zorvel {

RecoveryController::RecoveryController(RecoveryView& view, std::shared_ptr<ReaderMailSource> readerSource,
                                       RecoveryMails mails)
    : view_(view), mails_(withDefaults(std::move(mails))) {
    source_ = std::make_shared<RecoveryMailSource>(std::move(readerSource), mails_.loadMail);
    readerSchemeHandler().setMailSource(source_);
}

RecoveryController::~RecoveryController() {
    // The handler goes on serving the reader's own mails.
    readerSchemeHandler().setMailSource(source_->others());
}

void RecoveryController::viewDidLoad() {
    mailList_.clear();
    account_.clear();
    if (const auto account = mails_.firstAccount()) {
        account_ = account->email();
        mailList_ = mails_.listSafeBox(*account);
    }
    QStringList rows;
    for (const WANMail& mail : mailList_) rows << rowText(mail);
    view_.setRows(rows);
}

QString RecoveryController::rowText(const WANMail& mail) {
    // The recovery list marks a mail without a subject in brackets
    // ("[无主题]"), apart from the reading views' "(No subject)". Looked up
    // like every other text the user reads, not the literal: the literal
    // would show Chinese to an English or Traditional Chinese reader.
    const QString subject =
        mail.subject().isEmpty() ? kvm::localized(QStringLiteral("recovery.nosubject")) : mail.subject();
    return QStringLiteral("%1\n%2").arg(
        subject, kvm::date::descriptionForMailDisplay(QDateTime::fromSecsSinceEpoch(mail.sendDate())));
}

void RecoveryController::selectRow(int row) {
    if (row >= 0 && row < mailList_.size()) show(mailList_[row]);
}

void RecoveryController::onRecovery(const QString& bodyRowId) {
    bool ok = false;
    const qint32 bodyRid = bodyRowId.trimmed().toInt(&ok);
    if (!ok || bodyRid <= 0) return;
    const auto account = mails_.firstAccount();
    if (!account) return;
    const WANMail mail = mails_.createMailWithBodyRid(*account, bodyRid);
    if (!mail.isNull()) show(mail);
}

void RecoveryController::show(const WANMail& mail) {
    // Each showing is a new address: the reader keeps what a page may load
    // by address, and the view asks the mail's body again each time.
    if (shown_.isValid()) source_->forget(shown_);
    shown_ = source_->add(account_.isEmpty() ? QStringLiteral("recovery") : account_, mail);
    view_.showMail(shown_);
}

}  // namespace zorvel
