// The cards of the conversation column. `KVMMailComplexCellView` is the mail
// cell: a card with the mail's header (avatar, sender, send time, read dot,
// security tip, action bar), its recipients and its body in the reader's
// web view (one per cell, made once), which reports its height to the cell;
// its decisions are `MailCellController`'s. GUI thread.
#pragma once

#include <optional>

#include <QLabel>
#include <QRectF>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/kvm_fields.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"
#include "UI/Mail/Session/session_row_view_model.h"

class KVMFloatingDetailHeaderView;
class KVMSpinnerView;
class QGridLayout;
class QSpacerItem;

namespace zorvel {
class KVMMailReaderView;
}

namespace kvm {

namespace attachment {
class WANAttachmentsListView;
}
class ReceiverStatusHoverPresenter;

class KVMMailComplexCellView : public QWidget,
                               public ConversationDetailCell,
                               public MailCellView,
                               public MTTokenFieldDelegate,
                               public attachment::WANAttachmentsListViewDelegate,
                               public SendMailReadProgressUpdateCallback {
    Q_OBJECT

public:
    explicit KVMMailComplexCellView(QWidget* parent = nullptr, MailCellClock clock = {});
    ~KVMMailComplexCellView() override;

    // Whom the cell's buttons, tokens and avatar ask (not owned; null: a
    // press does nothing).
    void setCellDelegate(MailCellDelegate* delegate) { controller_->setDelegate(delegate, this); }
    MailCellDelegate* cellDelegate() const { return controller_->delegate(); }

    MailCellController& controller() { return *controller_; }
    zorvel::KVMMailReaderView* readerView() const { return reader_; }
    KVMFloatingDetailHeaderView* headerView() const { return header_; }
    QLabel* recipientTitleLabel() const { return recipientTitle_; }
    MTTokenField* recipientTokenField() const { return recipientField_; }
    QLabel* ccRecipientTitleLabel() const { return ccTitle_; }
    MTTokenField* ccRecipientTokenField() const { return ccField_; }
    QPushButton* showMoreRecipientButton() const { return showMore_; }
    QPushButton* revokeButton() const { return revoke_; }
    KVMProgressChartView* progressChartView() const { return sentStatus_; }
    // A rectangle written "{{x, y}, {width, height}}"; none when the text
    // holds not four numbers.
    static std::optional<QRectF> rectFromString(const QString& text);
    QLabel* loadingLabel() const { return loading_; }
    KVMSpinnerView* loadingSpinner() const { return spinner_; }
    attachment::WANAttachmentsListView* attachmentView() const { return attachments_; }
    QLabel* attachmentBriefLabel() const { return attachmentBrief_; }
    QLabel* attachmentTotalSizeLabel() const { return attachmentSize_; }
    // The menu of a recipient token, as a right click opens it (the caller
    // owns it); `attendeeOnMenu` is the attendee it acts on.
    QMenu* recipientMenu(const QVariant& token);
    const WANAttendee& attendeeOnMenu() const { return attendeeOnMenu_; }

    // ---- ConversationDetailCell
    void setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel, uint32_t row, double width,
                            int mode) override;
    std::shared_ptr<MailDetailViewModel> viewModel() const override { return controller_->viewModel(); }
    void setKeywordToHighlight(const std::optional<QString>& keyword) override { keyword_ = keyword; }
    void prepareForReuse() override;
    // The card's border width 0 (selected) or 1 (not, as after a reset).
    void didSelected();
    void didDeselected();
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
    double attachmentsHeight() const override;
    double pendingBodyHeight() const override;
    void applyViewMode(int mode) override;
    void showRecipients(bool expanded, const QVariantList& to, const QVariantList& cc) override;
    void setCellActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) override;
    void setRecallButton(bool shown, const QString& title) override;
    void setSentStatusShown(bool shown) override;
    // The read progress of the mail's sent copy, as the shared monitor has
    // it, becomes the marker's.
    void mailIDProgressUpdated(const QString& mailId, double progress) override;
    void showNotice(const QString& text) override;
    void printCell() override;
    void reloadBody() override;
    void hideAttachments() override;
    void showAttachments(const QString& countText, const QString& sizeText, const WANMail& mail,
                         const QList<WANAttachment>& rows, const QList<WANBigAttachment>& big) override;

    // ---- what the attachment list asks before it opens a file itself
    bool canHandleAttachment(const WANAttachmentViewModelPtr& model) override;
    void openAttachment(const WANAttachmentViewModelPtr& model) override;

    // ---- recall results of the cell's mail
    bool handlesRevokeResults() const override { return true; }
    void onRevokeTaskFinished(const QString& mailId, qint64 status, qint32 failedCount) override {
        controller_->revokeFinished(mailId, status, failedCount);
    }
    void onRevokeFailed(const QString& mailId) override { controller_->revokeFailed(mailId); }
    void onRevokeCanceld(const QString&) override {}

    // ---- the recipient fields' tokens
    std::optional<QString> displayStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QString> valueStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QColor> colorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QColor> titleColorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<unsigned> styleForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QMenu*> menuForToken(MTTokenFieldTokens&, const QVariant& object, int) override;
    bool didPressedToken(MTTokenFieldTokens& tokens, const QVariant& object, QPointF position) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page's selection moved: its area goes to the table, which keeps
    // it in view.
    void selectionDidChange();
    void setCardBorderWidth(int width);
    class HeaderForwarder;
    void reportBodyHeight(double height);
    // The card inside the cell's margins, at least as tall as its layout
    // needs.
    void placeCard();
    int noticeHeight() const;
    void fitRecipientLine();
    void hoverSentStatus(bool entered);

    QWidget* card_;
    QMargins cardMargins_;
    // The mode whose insets and style sheet the card has; none before the
    // first binding.
    std::optional<int> appliedViewMode_;
    KVMFloatingDetailHeaderView* header_;
    QGridLayout* recipientsGrid_ = nullptr;
    QLabel* recipientTitle_;
    MTTokenField* recipientField_;
    QPushButton* showMore_;
    KVMProgressChartView* sentStatus_;
    QSpacerItem* sentStatusGap_ = nullptr;
    QLabel* ccTitle_;
    MTTokenField* ccField_;
    QPushButton* revoke_;
    QLabel* loading_;
    KVMSpinnerView* spinner_;
    QWidget* attachmentSeparator_;
    QLabel* attachmentBrief_;
    QLabel* attachmentSize_;
    attachment::WANAttachmentsListView* attachments_;
    WANAttendee attendeeOnMenu_;
    std::shared_ptr<HeaderForwarder> forwarder_;
    ReceiverStatusHoverPresenter* sentStatusPresenter_ = nullptr;
    zorvel::KVMMailReaderView* reader_;
    std::optional<QString> keyword_;
    std::function<void(const QRectF&)> selectionChanged_;
    std::unique_ptr<MailCellController> controller_;
};

}  // namespace kvm
