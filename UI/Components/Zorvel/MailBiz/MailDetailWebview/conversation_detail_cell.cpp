#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "UI/Components/Common/nsview_wanex.h"

namespace kvm {

ConversationDetailStandInCell::ConversationDetailStandInCell(QWidget* parent)
    : QWidget(parent), sender_(new QLabel(this)), date_(new QLabel(this)), subject_(new QLabel(this)) {
    view::setBackgroundColor(this, Qt::white);
    QFont bold = sender_->font();
    bold.setBold(true);
    sender_->setFont(bold);
    auto* top = new QHBoxLayout;
    top->addWidget(sender_, 1);
    top->addWidget(date_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 14, 24, 8);
    column->addLayout(top);
    column->addWidget(subject_);
    column->addStretch(1);
}

void ConversationDetailStandInCell::setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel,
                                                       uint32_t row, double, int) {
    viewModel_ = viewModel;
    row_ = row;
    sender_->setText(viewModel ? viewModel->senderName() : QString());
    date_->setText(viewModel && !viewModel->mail().isNull() ? viewModel->sendDate() : QString());
    subject_->setText(viewModel && !viewModel->mail().isNull() ? viewModel->mail().subject() : QString());
}

void ConversationDetailStandInCell::prepareForReuse() {
    viewModel_.reset();
    keyword_.reset();
    sender_->clear();
    date_->clear();
    subject_->clear();
}

}  // namespace kvm
