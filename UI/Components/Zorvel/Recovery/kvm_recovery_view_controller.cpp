#include "UI/Components/Zorvel/Recovery/kvm_recovery_view_controller.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <limits>

#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"

namespace zorvel {

KVMRecoveryViewController::KVMRecoveryViewController(std::shared_ptr<ReaderMailSource> readerSource,
                                                     RecoveryMails mails, QWidget* parent)
    : QWidget(parent), mails_(withDefaults(std::move(mails))) {
    source_ = std::make_shared<RecoveryMailSource>(std::move(readerSource), mails_.loadMail);
    readerSchemeHandler().setMailSource(source_);

    table_ = new QListWidget(this);
    table_->setUniformItemSizes(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setMinimumWidth(220);
    textField_ = new QLineEdit(this);
    textField_->setPlaceholderText(QStringLiteral("Body row id"));
    // A body row id is a positive number; anything else names no row.
    textField_->setValidator(new QIntValidator(1, std::numeric_limits<qint32>::max(), textField_));
    button_ = new QPushButton(QStringLiteral("Recover"), this);
    webview_ = new KVMMailReaderView(this);

    auto* field = new QHBoxLayout;
    field->addWidget(textField_, 1);
    field->addWidget(button_);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(field);
    leftLayout->addWidget(table_, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(webview_);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(splitter);
    resize(900, 600);

    if (const auto account = mails_.firstAccount()) {
        account_ = account->email();
        mailList_ = mails_.listSafeBox(*account);
    }
    for (const WANMail& mail : mailList_) {
        auto* item = new QListWidgetItem(rowText(mail), table_);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setSizeHint(QSize(0, kRowHeight));
    }
    connect(table_, &QListWidget::itemSelectionChanged, this, &KVMRecoveryViewController::selectionChanged);
    connect(button_, &QPushButton::clicked, this, &KVMRecoveryViewController::onRecovery);
    connect(textField_, &QLineEdit::returnPressed, this, &KVMRecoveryViewController::onRecovery);
}

KVMRecoveryViewController::~KVMRecoveryViewController() {
    // The handler goes on serving the reader's own mails.
    readerSchemeHandler().setMailSource(source_->others());
}

QString KVMRecoveryViewController::rowText(const WANMail& mail) {
    const QString subject = mail.subject().isEmpty() ? QStringLiteral("[无主题]") : mail.subject();
    return QStringLiteral("%1\n%2").arg(
        subject, kvm::date::descriptionForMailDisplay(QDateTime::fromSecsSinceEpoch(mail.sendDate())));
}

void KVMRecoveryViewController::selectionChanged() {
    const QList<QListWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) return;
    const int row = table_->row(selected.front());
    if (row >= 0 && row < mailList_.size()) showMail(mailList_[row]);
}

void KVMRecoveryViewController::onRecovery() {
    bool ok = false;
    const qint32 bodyRid = textField_->text().trimmed().toInt(&ok);
    if (!ok || bodyRid <= 0) return;
    const auto account = mails_.firstAccount();
    if (!account) return;
    const WANMail mail = mails_.createMailWithBodyRid(*account, bodyRid);
    if (!mail.isNull()) showMail(mail);
}

void KVMRecoveryViewController::showMail(const WANMail& mail) {
    // Each showing is a new address: the reader keeps what a page may load
    // by address, and the view asks the mail's body again each time.
    if (shown_.isValid()) source_->forget(shown_);
    shown_ = source_->add(account_.isEmpty() ? QStringLiteral("recovery") : account_, mail);
    webview_->showMail(shown_);
}

}  // namespace zorvel
