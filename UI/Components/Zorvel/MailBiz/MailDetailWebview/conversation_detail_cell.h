// The cards of the conversation column. `KVMMailComplexCellView` is the mail
// cell: a card with the mail's header (avatar, sender, send time, read dot,
// security tip, action bar), its recipients and its body in the reader's
// web view (one per cell, made once), which reports its height to the cell;
// its decisions are `MailCellController`'s. `ConversationDetailStandInCell`
// is a plain card of sender, date and subject for columns without web views.
// GUI thread.
#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"

class KVMFloatingDetailHeaderView;

namespace zorvel {
class KVMMailReaderView;
}

namespace kvm {

class KVMMailComplexCellView : public QWidget, public ConversationDetailCell, public MailCellView {
    Q_OBJECT

public:
    explicit KVMMailComplexCellView(QWidget* parent = nullptr, MailCellClock clock = {});
    ~KVMMailComplexCellView() override;

    MailCellController& controller() { return *controller_; }
    zorvel::KVMMailReaderView* readerView() const { return reader_; }
    KVMFloatingDetailHeaderView* headerView() const { return header_; }
    QLabel* recipientLabel() const { return recipients_; }
    QLabel* loadingLabel() const { return loading_; }

    // ---- ConversationDetailCell
    void setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel, uint32_t row, double width,
                            int mode) override;
    std::shared_ptr<MailDetailViewModel> viewModel() const override { return controller_->viewModel(); }
    void setKeywordToHighlight(const std::optional<QString>& keyword) override { keyword_ = keyword; }
    void prepareForReuse() override;
    uint32_t row() const override { return controller_->row(); }
    double frameHeight() const override { return controller_->cellHeight(); }
    std::optional<double> actionButtonsBottom() const override;
    double bodyTop() const override;
    void setSelectionAreaCallback(std::function<void(const QRectF&)> callback) override {
        selectionChanged_ = std::move(callback);
    }

    // ---- MailCellView
    void bindHeader(const MailDetailViewModel& model) override;
    void setBodyLoading(bool loading) override;
    void setSpinnerShown(bool shown) override;
    void loadBody(const zorvel::ReaderMailAddress& mail) override;
    void setBodyHeight(double height) override;
    double headerHeight() const override;
    double attachmentsHeight() const override { return 0; }
    void applyViewMode(int mode) override;

    // The recipients line: "To: " and each recipient's name (the address
    // when it has none), joined by ", ".
    static QString recipientsText(const QVariantList& recipients);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reportBodyHeight(double height);
    int noticeHeight() const;

    QWidget* card_;
    KVMFloatingDetailHeaderView* header_;
    QLabel* recipients_;
    QLabel* loading_;
    zorvel::KVMMailReaderView* reader_;
    std::optional<QString> keyword_;
    std::function<void(const QRectF&)> selectionChanged_;
    std::unique_ptr<MailCellController> controller_;
};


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
