/*
 * Builds the recovery window from plain widgets and forwards user input to a `RecoveryController`,
 * which answers through `setRows` and `showMail`. The constructor makes the widgets first, then
 * the controller, fills the rows, and connects the signals last. A selected row or a typed id goes
 * to the controller, which comes back with an address that the web view loads.
 */
#include "UI/Components/Zorvel/Recovery/kvm_recovery_view_controller.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <limits>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"

namespace zorvel {

KVMRecoveryViewController::KVMRecoveryViewController(std::shared_ptr<ReaderMailSource> readerSource,
                                                     RecoveryMails mails, QWidget* parent)
    : QWidget(parent) {
    table_ = new QListWidget(this);
    table_->setUniformItemSizes(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setMinimumWidth(220);
    textField_ = new QLineEdit(this);
    textField_->setPlaceholderText(kvm::localized(QStringLiteral("recovery.view.bodyRowId")));
    // The upper bound is the largest qint32, the type the controller parses the text into.
    // `returnPressed` needs input the validator accepts, so Enter on an empty field does nothing;
    // the button has no such check and relies on the controller dropping text that is no positive
    // number.
    textField_->setValidator(new QIntValidator(1, std::numeric_limits<qint32>::max(), textField_));
    button_ = new QPushButton(kvm::localized(QStringLiteral("recovery.view.recover")), this);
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
    // Extra width goes to the web view (index 1); the list side has no stretch.
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(splitter);
    resize(900, 600);

    // Comes after the widgets because the controller keeps `*this` as its view, and `viewDidLoad`
    // calls `setRows` at once, which uses `table_`.
    controller_ = std::make_unique<RecoveryController>(*this, std::move(readerSource), std::move(mails));
    controller_->viewDidLoad();
    connect(table_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = table_->selectedItems();
        // An empty selection is passed as -1, which `selectRow` ignores, so the page shown last
        // stays in the web view.
        controller_->selectRow(selected.isEmpty() ? -1 : table_->row(selected.front()));
    });
    connect(button_, &QPushButton::clicked, this, &KVMRecoveryViewController::onRecovery);
    connect(textField_, &QLineEdit::returnPressed, this, &KVMRecoveryViewController::onRecovery);
}

// The controller gives the reader's handler its source back before the
// web view goes.
KVMRecoveryViewController::~KVMRecoveryViewController() { controller_.reset(); }

void KVMRecoveryViewController::onRecovery() { controller_->onRecovery(textField_->text()); }

void KVMRecoveryViewController::setRows(const QStringList& rows) {
    // Rows are appended in the order given, since the table's row number is used as the index into
    // the controller's mail list. Sorting or filtering the table by itself would open the wrong
    // mail.
    table_->clear();
    for (const QString& text : rows) {
        auto* item = new QListWidgetItem(text, table_);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The table is set to uniform item sizes, so each row must keep this same height.
        item->setSizeHint(QSize(0, kRowHeight));
    }
}

void KVMRecoveryViewController::showMail(const ReaderMailAddress& mail) { webview_->showMail(mail); }

}  // namespace zorvel
