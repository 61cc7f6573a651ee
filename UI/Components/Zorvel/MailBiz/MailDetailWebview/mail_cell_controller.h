// The decisions of one mail cell of the reading pane, without a widget: the
// binding order, the loading state (the body hidden while it loads, the
// spinner only when it still loads half a second after binding, so quick
// bodies never flash it), the height the cell needs and its report, and the
// reset for another mail. The widget (`KVMMailComplexCellView`) draws what
// it is told and forwards the body's reports.
//
// Threads: the GUI thread. Delayed work goes through the injected clock and
// does nothing once the controller is gone or bound again.
#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_delegate.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_big_attachment.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"

namespace kvm {

class MailCellView {
public:
    virtual ~MailCellView() = default;
    // Header: avatar, sender, send time, read dot, security tip, recipients.
    virtual void bindHeader(const MailDetailViewModel& model) = 0;
    // Loading: the body hidden (and its loading text shown) or shown.
    virtual void setBodyLoading(bool loading) = 0;
    virtual void setSpinnerShown(bool shown) = 0;
    virtual void loadBody(const zorvel::ReaderMailAddress& mail) = 0;
    virtual void setBodyHeight(double height) = 0;
    // Heights of the parts around the body, in points.
    virtual double headerHeight() const = 0;
    virtual double attachmentsHeight() const = 0;  // 0: no attachment list
    // The room the card gives the body until the body tells its height
    // (the loading text while it loads, a notice, the page's view at its
    // start).
    virtual double pendingBodyHeight() const { return 0; }
    // Card insets per view mode: 0 boxed, any other flat.
    virtual void applyViewMode(int mode) = 0;

    // The recipient block: collapsed, one line of every recipient (to, then
    // cc) behind the show-more button, hidden when there are none;
    // expanded, the to list and, when there is one, the cc list.
    virtual void showRecipients(bool /*expanded*/, const QVariantList& /*to*/, const QVariantList& /*cc*/) {}
    // The hover action bar's buttons.
    virtual void setCellActions(const QList<int64_t>& /*visible*/, const QList<int64_t>& /*invisible*/) {}
    // The recall button: shown with this title, or hidden.
    virtual void setRecallButton(bool /*shown*/, const QString& /*title*/) {}
    // The read-progress marker of a sent mail.
    virtual void setSentStatusShown(bool /*shown*/) {}
    // A short notice over the cell ("contacts not available" when the
    // contacts kit is not there).
    virtual void showNotice(const QString& /*text*/) {}
    virtual void printCell() {}
    virtual void reloadBody() {}
    // The attachment area under the body: hidden, or shown with its count
    // and size texts and its list (the mail's attachments and big
    // attachments).
    virtual void hideAttachments() {}
    virtual void showAttachments(const QString& /*countText*/, const QString& /*sizeText*/, const WANMail& /*mail*/,
                                 const QList<WANAttachment>& /*rows*/, const QList<WANBigAttachment>& /*big*/) {}
};

// Runs `work` once, `ms` milliseconds from now, on the GUI thread.
using MailCellClock = std::function<void(int ms, std::function<void()> work)>;

class MailCellController {
public:
    static constexpr int kSpinnerDelayMs = 500;
    // A body still on its way this long after the mail was opened (the
    // service slow or out of reach) counts as opened all the same.
    static constexpr int kOpenedWaitMs = 1500;
    // After its page loads, the longest the cell waits for the body's height.
    static constexpr int kHeightReportWaitMs = 3000;
    // Above the body: the card's top inset and the gap under the header;
    // below it: the bottom inset.
    static constexpr double kAboveBody = 16 + 7;
    static constexpr double kBelowBody = 24 + 16;
    static constexpr double kNoAttachments = 8;
    static constexpr double kAttachmentsExtra = 60;

    // An empty clock: a single-shot timer.
    MailCellController(MailCellView& view, MailCellClock clock = {});
    ~MailCellController();
    MailCellController(const MailCellController&) = delete;
    MailCellController& operator=(const MailCellController&) = delete;

    // Told the cell's height whenever the body or the header changes size.
    std::function<void(uint32_t row, double height)> heightReported;
    // The body of the bound mail finished loading.
    std::function<void(uint32_t row)> bodyDidLoad;
    // The body of the bound mail could not be loaded (the service cannot be
    // reached, say), or has not come `kOpenedWaitMs` after it was asked for:
    // the mail was opened all the same. Once per binding.
    std::function<void(uint32_t row)> bodyDidFail;
    // Saves an attendee (name and address) to the first account's default
    // contact folder unless a contact of that address is there already;
    // false when there is no contacts kit or no account to save to.
    // Default: the contact module's.
    std::function<bool(const WANAttendee& attendee)> saveContact;
    // Asks the display-name module for the names of the recipients and the
    // sender at every binding (empty: the mail rules' `matchDisplayNames`);
    // the token texts read them from its memory cache.
    std::function<void(const QList<WANAttendee>& people)> matchDisplayNames;
    static bool saveContactToDefaultFolder(const WANAttendee& attendee);

    // Whom the cell asks for replies, moves, recalls and contact cards (not
    // owned; null: presses do nothing), and the cell it names in each call.
    void setDelegate(MailCellDelegate* delegate, ConversationDetailCell* cell) {
        delegate_ = delegate;
        cell_ = cell;
    }
    MailCellDelegate* delegate() const { return delegate_; }

    // Binds a mail. The same mail with its body shown already is not
    // loaded again.
    void setup(const std::shared_ptr<MailDetailViewModel>& model, uint32_t row, int mode);
    void prepareForReuse();

    // The body's reports: its rendered height; its page loaded.
    void bodyHeightReported(double height);
    void bodyLoaded(bool ok);
    // The room for a body that has not told its height changed (a notice
    // shown, the loading text): the row follows it. Nothing is marked
    // loaded.
    void pendingBodyChanged();

    double cellHeight() const;

    // A byte count as the attachment area shows it, in the style of its
    // attachments' sizes: "512 B", "2 KB", "2.0 MB", "1.0 GB".
    static QString displaySize(qint64 bytes);
    const std::shared_ptr<MailDetailViewModel>& viewModel() const { return model_; }
    uint32_t row() const { return row_; }
    int viewMode() const { return viewMode_; }
    bool isLoading() const { return isLoading_; }
    bool isInitialed() const { return isInitialed_; }
    double messageBodyHeight() const { return messageBodyHeight_; }
    const zorvel::ReaderMailAddress& address() const { return address_; }

    // ---- presses the widget forwards
    // The avatar: the sender's card at the avatar.
    void avatarPressed();
    // A sender token at `pos` (cell coordinates).
    void senderPressed(const QVariant& token, QPointF pos);
    // A recipient token: on the collapsed line it expands the recipients;
    // expanded, an attendee's card opens at `pos` (cell coordinates).
    void recipientPressed(const QVariant& token, QPointF pos);
    void unreadDotPressed();
    // A mail action code of the bar (reply 0, reply all 1, forward 4,
    // move 5, delete 6, save 7, print 8, reply all with attachments 9,
    // edit 10, reload 11); any other code does nothing.
    void performAction(int64_t action);

    // ---- the recipient block
    bool recipientsExpanded() const { return showAllRecipient_; }
    // Expands or collapses, then reports the new height.
    void toggleRecipients();
    // Token menu commands. `copyText` is the clipboard form of an
    // attendee: "Ann<ann@x.test>;" ("<ann@x.test>;" without a name).
    static QString copyText(const WANAttendee& attendee);
    // "\"Ann Lee\" <ann@x.test>" (the address alone without a name): the
    // recipient of a new mail to the attendee, named as the mail names it.
    static QString namedAddress(const WANAttendee& attendee);
    void composeTo(const WANAttendee& attendee);
    void addToContacts(const WANAttendee& attendee);
    // The number of recipients the collapsed line leaves out.
    static int hiddenRecipientCount(int recipients, int shown) { return recipients > shown ? recipients - shown : 0; }

    // The bar of a mail: a draft delete and edit; one in the outbox delete;
    // any other reply, reply all and forward, with reply all with
    // attachments, delete, save and print in the more menu.
    static void cellActions(bool draft, bool outbox, QList<int64_t>& visible, QList<int64_t>& invisible);

    // ---- attachments
    // The view model's answer of the mail's other attachments; an answer
    // for a mail the cell no longer shows changes nothing.
    void attachmentsAnswered(const WANMail& mail, const QList<WANAttachment>& rows);
    // "mail.detail.attachment_count_format" with the count.
    static QString attachmentCountText(int count);
    // The cell opens attached mails (".eml", any case) itself; the list
    // opens the rest, big attachments among them.
    static bool handlesAttachmentItself(const QString& fileName, bool bigAttachment);
    // Opens one the cell handles: a big attachment's download address, an
    // attached mail in a reader window of its own.
    void openAttachment(const QString& fileName, bool bigAttachment, const QString& attachmentId,
                        const QString& downloadUrl);

    // ---- recall
    // The recall button shows on the user's own sent mails only, titled
    // with the mail's recall state.
    void bindRevokeStatus();
    // The button: a mail not yet recalled (states 0 and 1) or whose recall
    // failed (5) is recalled; recalling, recalled or partly recalled mails
    // are left as they are.
    void revokePressed();
    // A result for the cell's mail; results for other mails are ignored.
    void revokeFinished(const QString& mailId, qint64 status, qint32 failedCount);
    void revokeFailed(const QString& mailId);
    bool recallShown() const { return recallShown_; }
    const QString& recallTitle() const { return recallTitle_; }

private:
    void setIsLoading(bool loading);
    void bindRecipients();
    void reportHeight();
    bool showsMail(const QString& mailId) const;
    bool isUsersOwnMail() const;
    void showRecall(bool shown, const QString& title);
    void bindAttachments();

    MailCellView& view_;
    MailCellClock clock_;
    std::shared_ptr<MailDetailViewModel> model_;
    zorvel::ReaderMailAddress address_;
    uint32_t row_ = 0;
    int viewMode_ = 0;
    bool isLoading_ = false;
    bool isInitialed_ = false;
    bool failReported_ = false;
    // The bound mail's body was asked of the view (and not yet shown).
    bool bodyRequested_ = false;
    bool showAllRecipient_ = false;
    bool recallShown_ = false;
    QString recallTitle_;
    double messageBodyHeight_ = 0;
    // Receives the view model's attachment answers; made anew per binding
    // so a late answer for the mail bound before goes nowhere.
    std::unique_ptr<QObject> attachmentAnchor_;
    MailCellDelegate* delegate_ = nullptr;
    ConversationDetailCell* cell_ = nullptr;
    // Bumped by each binding and reset: a delayed spinner of an older one
    // does nothing.
    std::shared_ptr<uint64_t> generation_ = std::make_shared<uint64_t>(0);
};

}  // namespace kvm
