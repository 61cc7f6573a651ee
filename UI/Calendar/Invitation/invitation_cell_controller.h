// The decisions of the reading pane's invitation cell: what it binds from
// the invitation's view model, which answer controls show, its height, when
// the body loads again, and what an answer, "show in calendar", a token or
// an action-bar button does. It holds no widget: it drives an
// `InvitationCellView` (the cell widget in the program, a recording fake in
// tests). GUI thread; the core's answers come back to it through
// `guarded`, so none reaches a controller that is gone.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Calendar/Invitation/kvm_calendar_mail_view_model.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_mail.h"

namespace kvm {
class ConversationDetailCell;
class MailCellDelegate;
}  // namespace kvm

namespace kvm::calendar {

// What the cell shows of one invitation.
struct InvitationCellContent {
    QString dateText;
    QString dateToolTip;
    // No sender: an empty sender field and a white avatar.
    std::optional<WANAttendee> sender;
    QVariantList required;  // WANCalendarAttendee rows
    QVariantList optional;
    bool showsOptional = false;
    // Without an event the invitation shows no time, place or answer.
    bool hasEvent = false;
    QString time;
    QString location;
    bool isRead = true;
    // The organiser's own invitation hides the pop-up; the show-in-calendar
    // button then moves 64 in from the left, to where the pop-up stood.
    bool showsResponse = false;
    int responseStatus = 0;
    int calendarButtonLeftMargin = 0;
    int responseButtonWidth = 0;
};

class InvitationCellView {
public:
    virtual ~InvitationCellView() = default;
    virtual void bindContent(const InvitationCellContent& content) = 0;
    virtual void setResponseStatus(int status) = 0;
    // Styles of the attendee fields (0 collapsed, 2 expanded) and whether
    // the required field keeps to one line with the show-all button.
    virtual void setAttendeesExpanded(bool expanded) = 0;
    virtual void loadBody(const std::shared_ptr<MailDetailViewModel>& model) = 0;
    virtual void setBodyLoaded(bool loaded) = 0;
    // Fitting heights of the parts the height is made of; the attachments'
    // is empty while their list is hidden.
    virtual double senderFieldHeight() const = 0;
    virtual double requiredFieldHeight() const = 0;
    virtual double optionalFieldHeight() const = 0;
    virtual double timeFieldHeight() const = 0;
    virtual double locationFieldHeight() const = 0;
    virtual std::optional<double> attachmentListHeight() const = 0;
    // The mail's other attachments, shown in their list; hidden while there
    // are none (or not yet).
    virtual void showAttachments(const WANMail& mail, const QList<WANAttachment>& attachments) = 0;
    virtual void hideAttachments() = 0;
    // The body could not be fetched: its room says so instead; answers the
    // height that takes.
    virtual double showBodyFailed() = 0;
    // Prints the cell with the action bar hidden, then shows it as before.
    virtual void printCell() = 0;
    virtual void showToast(const QString& key) = 0;
};

// The cell's way out: the core's operations of the invitation, the jump to
// the calendar page and the reading pane's actions.
struct InvitationCellEnvironment {
    InvitationServices services = bridgeInvitationServices();
    // Shows the event's week on the calendar page with it selected.
    std::function<void(const WANCalendarEvent& event)> showEvent;
    // The attached mail `attachmentId` (named `fileName`) of the invitation
    // `mailItemId`, in a reading window of its own; empty: the reading
    // pane's (the mail cells') hook.
    std::function<void(const QString& mailItemId, const QString& attachmentId, const QString& fileName)> openEml;
    // Reads the mail's other attachments; empty: the reader's view model
    // reads the stored ones.
    std::function<void(const std::shared_ptr<MailDetailViewModel>& model, QObject* receiver,
                       MailDetailViewModel::AttachmentsBlock done)>
        loadAttachments;
};

class InvitationCellController : public QObject {
    Q_OBJECT

public:
    static constexpr double kSenderGap = 21;
    static constexpr double kAttachmentGap = 12;
    static constexpr double kBodyGap = 48;
    static constexpr double kBottom = 41;
    static constexpr int kOwnInvitationButtonMargin = 64;

    InvitationCellController(InvitationCellView& view, InvitationCellEnvironment environment);
    ~InvitationCellController() override;

    void setDelegate(MailCellDelegate* delegate, ConversationDetailCell* cell) {
        delegate_ = delegate;
        cell_ = cell;
    }
    MailCellDelegate* delegate() const { return delegate_; }
    // Told the cell's height whenever it changes (body loaded, lists
    // expanded).
    std::function<void(uint32_t row, double height)> heightReported;

    // Binds the cell to the row's mail; the same mail bound again keeps the
    // body it shows.
    void setup(const std::shared_ptr<MailDetailViewModel>& mailModel, uint32_t row, double width);
    void prepareForReuse();

    std::shared_ptr<MailDetailViewModel> mailModel() const { return mailModel_; }
    KVMCalendarMailViewModel* viewModel() const { return viewModel_.get(); }
    uint32_t row() const { return row_; }
    bool isShowingAll() const { return showingAll_; }
    double bodyHeight() const { return bodyHeight_; }
    double cellHeight() const;
    int bodyLoads() const { return bodyLoads_; }

    void bodyLoaded(double height);
    // The body's page failed (its fetch from the service failed): the cell
    // says so where the body would be; the header and the answer stay.
    void bodyFailed();
    bool bodyHasFailed() const { return bodyFailed_; }
    // The stored attachments arrived for `mail`; another mail's are dropped.
    void attachmentsAnswered(const WANMail& mail, const QList<WANAttachment>& attachments);
    // Attached mails (".eml", in any case) the cell opens itself.
    static bool canOpenAttachment(const QString& fileName);
    void openAttachment(const QString& attachmentId, const QString& fileName);
    // Answers with 1, 2 or 3; once the core has it, the pop-up shows it.
    void answer(int status);
    void showInCalendar();
    void senderAvatarPressed();
    // A press on a token; `collapsed` when its field is in style 0.
    void tokenPressed(const QVariant& object, bool collapsed, QPointF inCell);
    void toggleShowAll();
    void performAction(int64_t action);
    void readDotPressed();

    // Runs `work` on the GUI thread unless this controller went first.
    std::function<void()> guarded(std::function<void()> work);

private:
    void report();
    void askDisplayNames(const InvitationCellContent& content);

    InvitationCellView& view_;
    InvitationCellEnvironment environment_;
    MailCellDelegate* delegate_ = nullptr;
    ConversationDetailCell* cell_ = nullptr;
    std::shared_ptr<MailDetailViewModel> mailModel_;
    std::unique_ptr<KVMCalendarMailViewModel> viewModel_;
    uint32_t row_ = 0;
    bool initialed_ = false;
    bool showingAll_ = false;
    double bodyHeight_ = 0;
    bool bodyFailed_ = false;
    int bodyLoads_ = 0;
    // The reader's view model of the shown body, kept while its attachments
    // are read; answers to an older binding's anchor are dropped.
    std::shared_ptr<MailDetailViewModel> readerModel_;
    std::unique_ptr<QObject> attachmentAnchor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kvm::calendar
