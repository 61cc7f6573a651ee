// A stand-in card of the conversation column until the mail cell exists:
// the sender, the date and the subject of its mail, on white. It reports no
// body and takes no recall results. GUI thread.
#pragma once

#include <QLabel>
#include <QWidget>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"

namespace kvm {

class ConversationDetailStandInCell : public QWidget, public ConversationDetailCell {
    Q_OBJECT

public:
    explicit ConversationDetailStandInCell(QWidget* parent = nullptr);

    void setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel, uint32_t row, double width,
                            int mode) override;
    std::shared_ptr<MailDetailViewModel> viewModel() const override { return viewModel_; }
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
    std::shared_ptr<MailDetailViewModel> viewModel_;
    uint32_t row_ = 0;
    std::optional<QString> keyword_;
    std::function<void(const QRectF&)> selectionChanged_;
    QLabel* sender_;
    QLabel* date_;
    QLabel* subject_;
};

}  // namespace kvm
