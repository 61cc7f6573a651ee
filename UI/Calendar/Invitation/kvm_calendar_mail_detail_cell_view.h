// The reading pane's card of a calendar invitation (a mail of `bizType` 1):
// the sender, the required and optional attendees as tokens, the event's
// time and place, the answer pop-up and "show in calendar", the invitation's
// body in the reader's web view, and the mail action bar while the pointer
// is over the card. Its decisions are `InvitationCellController`'s; the cell
// lays out, paints and forwards. GUI thread.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "UI/Calendar/Invitation/invitation_cell_controller.h"
#include "UI/Calendar/Invitation/kvm_calendar_mail_status_popup_button.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Zorvel/Attachment/attachment_list_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"

class KVMDotView;
class KVMMailActionButtons;
class QGridLayout;

namespace zorvel {
class KVMMailReaderView;
}
namespace kvm::attachment {
class WANAttachmentsListView;
}

namespace kvm::calendar {

// The menu of a person's token in the invitation views: the address, then
// copy it, write a mail to it and add the person to the contacts. A child of
// `parent`, gone once it has closed.
QMenu* attendeeTokenMenu(const WANCalendarAttendee& attendee, QWidget* parent);
// A "mailto" link to one recipient, named when a name is given:
// "\"Ann Lee\" <ann@x.test>", percent-encoded.
QUrl namedMailtoLink(const QString& email, const QString& name);

class KVMCalendarMailDetailCellView : public QWidget,
                                      public ConversationDetailCell,
                                      public InvitationCellView,
                                      public MTTokenFieldDelegate,
                                      public attachment::WANAttachmentsListViewDelegate {
    Q_OBJECT

public:
    explicit KVMCalendarMailDetailCellView(InvitationCellEnvironment environment, QWidget* parent = nullptr);
    ~KVMCalendarMailDetailCellView() override;

    InvitationCellController& controller() { return *controller_; }

    QToolButton* senderAvatarButton() const { return avatar_; }
    MTTokenField* senderNameLabel() const { return senderField_; }
    QLabel* sendDateLabel() const { return date_; }
    QLabel* requiredHeaderLabel() const { return requiredTitle_; }
    MTTokenField* requiredTokenField() const { return requiredField_; }
    MTTokenField* optionalTokenField() const { return optionalField_; }
    QLabel* optionalHeaderLabel() const { return optionalTitle_; }
    QPushButton* showAllButton() const { return showAll_; }
    QLabel* timeTextField() const { return time_; }
    QLabel* locationTextField() const { return location_; }
    QLabel* timeHeaderLabel() const { return timeTitle_; }
    KVMCalendarMailStatusPopupButton* statusPopupButton() const { return popup_; }
    QPushButton* viewCalendarButton() const { return viewCalendar_; }
    KVMMailActionButtons* actionButtons() const { return actions_; }
    QLabel* loadingLabel() const { return loading_; }
    QLabel* bodyFailureLabel() const { return bodyFailure_; }
    QWidget* attachmentBgView() const { return attachmentBg_; }
    attachment::WANAttachmentsListView* attachmentView() const { return attachments_; }
    zorvel::KVMMailReaderView* readerView() const { return reader_; }
    QWidget* separatorLine() const { return separator_; }
    // The line along the cell's bottom edge, under the next cell's top.
    QWidget* cellSeparatorView() const { return cellSeparator_; }
    // The layout's constants that the filling changes.
    int showCalendarButtonLeftMargin() const { return calendarMargin_; }
    int responseStatusButtonWidth() const { return popupWidth_; }
    int optionalRowHeight() const { return optionalHeight_; }
    // A press on a token of a field, at a point in the field.
    void pressToken(MTTokenField* field, const QVariant& object, QPointF at);
    // What the last print showed of the action bar (hidden while printing).
    std::function<void(QWidget* cell)> printer;
    // Where a toast goes (by default the notification bus's failure toast).
    std::function<void(const QString& text)> toast;

    // ---- ConversationDetailCell
    void setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel, uint32_t row, double width,
                            int mode) override;
    std::shared_ptr<MailDetailViewModel> viewModel() const override { return controller_->mailModel(); }
    void setKeywordToHighlight(const std::optional<QString>&) override {}
    void prepareForReuse() override;
    uint32_t row() const override { return controller_->row(); }
    double frameHeight() const override { return controller_->cellHeight(); }
    std::optional<double> actionButtonsBottom() const override { return std::nullopt; }
    double bodyTop() const override;
    void setSelectionAreaCallback(std::function<void(const QRectF&)>) override {}
    void setHeightReport(std::function<void(uint32_t row, double height)> report) override {
        controller_->heightReported = std::move(report);
    }
    void setMailCellDelegate(MailCellDelegate* delegate) override { controller_->setDelegate(delegate, this); }

    // ---- InvitationCellView
    void bindContent(const InvitationCellContent& content) override;
    void setResponseStatus(int status) override;
    void setAttendeesExpanded(bool expanded) override;
    void loadBody(const std::shared_ptr<MailDetailViewModel>& model) override;
    void setBodyLoaded(bool loaded) override;
    double senderFieldHeight() const override;
    double requiredFieldHeight() const override;
    double optionalFieldHeight() const override;
    double timeFieldHeight() const override;
    double locationFieldHeight() const override;
    std::optional<double> attachmentListHeight() const override;
    void showAttachments(const WANMail& mail, const QList<WANAttachment>& attachments) override;
    void hideAttachments() override;
    double showBodyFailed() override;

    // ---- the attachment list: attached mails open in a reading window
    bool canHandleAttachment(const WANAttachmentViewModelPtr& model) override;
    void openAttachment(const WANAttachmentViewModelPtr& model) override;
    void printCell() override;
    void showToast(const QString& key) override;

    // ---- the token fields
    std::optional<QString> displayStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QString> valueStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QColor> colorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QColor> titleColorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<unsigned> styleForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QMenu*> menuForToken(MTTokenFieldTokens&, const QVariant& object, int) override;
    bool didPressedToken(MTTokenFieldTokens& tokens, const QVariant& object, QPointF position) override;

    // The usable width of the attendee fields for a cell width.
    double maxWidthForTokenFieldBasedOnWidth(double width) const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    // Below the separator, without attachments: the loading text's top and
    // the body's top.
    static constexpr int kLoadingBelowSeparator = 45;
    static constexpr int kBodyBelowSeparator = 12;

private:
    void placeBodyBelowSeparator(bool afterAttachments);
    class ActionForwarder;
    void fitRequiredLine();
    QLabel* headerLabel(const QString& key);

    std::unique_ptr<InvitationCellController> controller_;
    std::shared_ptr<ActionForwarder> forwarder_;
    QToolButton* avatar_;
    MTTokenField* senderField_;
    QLabel* date_;
    KVMDotView* unreadDot_;
    KVMMailActionButtons* actions_;
    QLabel* requiredTitle_;
    MTTokenField* requiredField_;
    QPushButton* showAll_;
    QLabel* optionalTitle_;
    MTTokenField* optionalField_;
    QLabel* timeTitle_;
    QLabel* time_;
    QLabel* locationTitle_;
    QLabel* location_;
    KVMCalendarMailStatusPopupButton* popup_;
    QPushButton* viewCalendar_;
    QWidget* separator_;
    QLabel* loading_;
    QLabel* bodyFailure_;
    QWidget* attachmentBg_;
    attachment::WANAttachmentsListView* attachments_;
    zorvel::KVMMailReaderView* reader_;
    QWidget* answerRow_;
    QWidget* cellSeparator_;
    int calendarMargin_ = 0;
    int popupWidth_ = 0;
    int optionalHeight_ = 0;
    WANAttendee sender_;
    WANAttendee from_;
    WANCalendarAttendee attendeeOnMenu_;
};

}  // namespace kvm::calendar
