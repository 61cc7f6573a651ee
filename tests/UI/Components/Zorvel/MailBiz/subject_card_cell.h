// A plain card of sender, date and subject, for the column's tests that
// look at rows and their order without the reader's web views.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"

namespace readertest {

class SubjectCardCell : public QWidget, public kvm::ConversationDetailCell {
public:
    explicit SubjectCardCell(QWidget* parent = nullptr);

    void setupWithViewModel(const std::shared_ptr<kvm::MailDetailViewModel>& viewModel, uint32_t row, double width,
                            int mode) override;
    std::shared_ptr<kvm::MailDetailViewModel> viewModel() const override { return viewModel_; }
    void setKeywordToHighlight(const std::optional<QString>& keyword) override { keyword_ = keyword; }
    void prepareForReuse() override;
    uint32_t row() const override { return row_; }
    double frameHeight() const override { return height(); }
    std::optional<double> actionButtonsBottom() const override { return std::nullopt; }
    double bodyTop() const override { return height(); }
    void setSelectionAreaCallback(std::function<void(const QRectF&)> callback) override {
        selectionChanged_ = std::move(callback);
    }

    const std::optional<QString>& keyword() const { return keyword_; }
    QLabel* senderLabel() const { return sender_; }
    QLabel* subjectLabel() const { return subject_; }

private:
    std::shared_ptr<kvm::MailDetailViewModel> viewModel_;
    uint32_t row_ = 0;
    std::optional<QString> keyword_;
    std::function<void(const QRectF&)> selectionChanged_;
    QLabel* sender_;
    QLabel* date_;
    QLabel* subject_;
};

inline SubjectCardCell::SubjectCardCell(QWidget* parent)
    : QWidget(parent), sender_(new QLabel(this)), date_(new QLabel(this)), subject_(new QLabel(this)) {
    kvm::view::setBackgroundColor(this, Qt::white);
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

inline void SubjectCardCell::setupWithViewModel(const std::shared_ptr<kvm::MailDetailViewModel>& viewModel,
                                                       uint32_t row, double, int) {
    viewModel_ = viewModel;
    row_ = row;
    sender_->setText(viewModel ? viewModel->senderName() : QString());
    date_->setText(viewModel && !viewModel->mail().isNull() ? viewModel->sendDate() : QString());
    subject_->setText(viewModel && !viewModel->mail().isNull() ? viewModel->mail().subject() : QString());
}

inline void SubjectCardCell::prepareForReuse() {
    viewModel_.reset();
    keyword_.reset();
    sender_->clear();
    date_->clear();
    subject_->clear();
}

// Subject cards for every row.
inline kvm::ConversationDetailColumn::CellFactory subjectCards() {
    return [](auto, uint32_t, QWidget* parent) -> kvm::ConversationDetailCell* { return new SubjectCardCell(parent); };
}

}  // namespace readertest
