#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"

#include <QTimer>
#include <QUrl>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Zorvel/Attachment/wan_mail_attachment_view_model.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_attachment_hooks.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "bridge/contact/wan_contact_module.h"

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"

namespace kvm {

MailCellController::MailCellController(MailCellView& view, MailCellClock clock)
    : view_(view), clock_(std::move(clock)) {
    if (!clock_) clock_ = [](int ms, std::function<void()> work) { QTimer::singleShot(ms, std::move(work)); };
}

MailCellController::~MailCellController() { ++*generation_; }

void MailCellController::setup(const std::shared_ptr<MailDetailViewModel>& model, uint32_t row, int mode) {
    const zorvel::ReaderMailAddress address =
        model ? MailDetailReaderMailSource::addressOf(*model) : zorvel::ReaderMailAddress{};
    // Another mail in the same cell starts over, so the old body's state
    // never keeps the new one from loading.
    if (!(address == address_)) {
        isInitialed_ = false;
        bodyRequested_ = false;
        failReported_ = false;
    }
    model_ = model;
    address_ = address;
    row_ = row;
    if (!isInitialed_) showAllRecipient_ = false;
    if (model_) {
        view_.bindHeader(*model_);
        bindRecipients();
        QList<int64_t> visible, invisible;
        cellActions(model_->isDraft(), model_->isOutbox(), visible, invisible);
        view_.setCellActions(visible, invisible);
        view_.setSentStatusShown(model_->shouldShowSentStatus());
        bindRevokeStatus();
        if (!isInitialed_) bindAttachments();
    }
    viewMode_ = mode;
    view_.applyViewMode(mode);
    // A row asked again while its body is on the way (a delta of the list,
    // the mail marked read) keeps that load: starting over would cancel it.
    if (isInitialed_ || bodyRequested_ || !model_) return;
    if (address_.isValid()) sharedReaderMailSource()->registerViewModel(address_, model_);
    ++*generation_;
    // The old body's height is not this one's: until the new body tells
    // its own, the cell is as tall as what the card shows meanwhile.
    messageBodyHeight_ = 0;
    setIsLoading(true);
    std::weak_ptr<uint64_t> weak = generation_;
    const uint64_t bound = *generation_;
    clock_(kSpinnerDelayMs, [this, weak, bound] {
        auto alive = weak.lock();
        if (!alive || *alive != bound || !isLoading_) return;
        view_.setSpinnerShown(true);
        pendingBodyChanged();
    });
    clock_(kOpenedWaitMs, [this, weak, bound] {
        auto alive = weak.lock();
        if (!alive || *alive != bound || isInitialed_ || failReported_ || !model_ || !bodyDidFail) return;
        failReported_ = true;
        bodyDidFail(row_);
    });
    bodyRequested_ = true;
    view_.loadBody(address_);
}

void MailCellController::prepareForReuse() {
    ++*generation_;
    isInitialed_ = false;
    bodyRequested_ = false;
    failReported_ = false;
    setIsLoading(false);
    model_.reset();
    address_ = {};
    messageBodyHeight_ = 0;
    showAllRecipient_ = false;
    view_.showRecipients(false, {}, {});
    view_.setSentStatusShown(false);
    showRecall(false, QString());
    attachmentAnchor_.reset();
    view_.hideAttachments();
    viewMode_ = 0;
    view_.applyViewMode(0);
}

void MailCellController::setIsLoading(bool loading) {
    isLoading_ = loading;
    view_.setBodyLoading(loading);
    if (!loading) view_.setSpinnerShown(false);
}

void MailCellController::bodyHeightReported(double height) {
    if (!model_) return;
    messageBodyHeight_ = height;
    view_.setBodyHeight(height);
    reportHeight();
    setIsLoading(false);
}

void MailCellController::reportHeight() {
    if (heightReported) heightReported(row_, cellHeight());
    if (delegate_ && cell_) delegate_->cellBodyDidLoad(*cell_, row_, cellHeight());
}

void MailCellController::bodyLoaded(bool ok) {
    if (!model_) return;
    if (!ok) {
        if (!isInitialed_ && !failReported_ && bodyDidFail) {
            failReported_ = true;
            bodyDidFail(row_);
        }
        return;
    }
    const bool first = !isInitialed_;
    isInitialed_ = true;
    if (first && bodyDidLoad) bodyDidLoad(row_);
    // A loaded page whose body never reports its height (the page's report
    // can be lost while a busy machine reloads the row) must not leave the
    // cell loading for ever: a while after the load it shows what it has.
    std::weak_ptr<uint64_t> weak = generation_;
    const uint64_t bound = *generation_;
    clock_(kHeightReportWaitMs, [this, weak, bound] {
        auto alive = weak.lock();
        if (!alive || *alive != bound || !isLoading_ || !model_) return;
        zorvel::Logger::info("mail cell: no height from the body of row " + std::to_string(row_) +
                             ", shown as it is");
        reportHeight();
        setIsLoading(false);
    });
}

void MailCellController::pendingBodyChanged() {
    if (!model_ || messageBodyHeight_ > 0) return;
    if (heightReported) heightReported(row_, cellHeight());
}

double MailCellController::cellHeight() const {
    const double attachments = view_.attachmentsHeight();
    const double body = messageBodyHeight_ > 0 ? messageBodyHeight_ : view_.pendingBodyHeight();
    return kAboveBody + view_.headerHeight() + body + kBelowBody +
           (attachments > 0 ? attachments + kAttachmentsExtra : kNoAttachments);
}

// ---- presses

void MailCellController::avatarPressed() {
    if (!model_ || !delegate_ || !cell_) return;
    const WANAttendee sender = model_->sender();
    if (!sender.isNull()) delegate_->cellAttendeeSelected(*cell_, sender);
}

void MailCellController::senderPressed(const QVariant& token, QPointF pos) {
    if (!delegate_ || !cell_ || !token.canConvert<WANAttendee>()) return;
    const WANAttendee attendee = token.value<WANAttendee>();
    if (!attendee.isNull()) delegate_->cellAttendeeSelectedAt(*cell_, attendee, pos);
}

void MailCellController::recipientPressed(const QVariant& token, QPointF pos) {
    if (!model_) return;
    if (!showAllRecipient_) {
        toggleRecipients();
        return;
    }
    senderPressed(token, pos);
}

void MailCellController::unreadDotPressed() {
    if (model_ && delegate_ && cell_) delegate_->cellChangeReadStatus(*cell_, model_->mail());
}

void MailCellController::performAction(int64_t action) {
    if (!model_) return;
    switch (action) {
        case KVMMailActionPrint: view_.printCell(); return;
        case KVMMailActionReload: view_.reloadBody(); return;
        default: break;
    }
    if (!delegate_ || !cell_) return;
    const WANMail& mail = model_->mail();
    if (passMailActionToDelegate(action, *delegate_, *cell_, mail)) return;
    // Only a draft's cell offers to edit its mail.
    if (action == KVMMailActionEdit) delegate_->cellEditMail(*cell_, mail);
}

void MailCellController::cellActions(bool draft, bool outbox, QList<int64_t>& visible, QList<int64_t>& invisible) {
    invisible.clear();
    if (draft) {
        visible = {KVMMailActionDelete, KVMMailActionEdit};
    } else if (outbox) {
        visible = {KVMMailActionDelete};
    } else {
        visible = {KVMMailActionReply, KVMMailActionReplyAll, KVMMailActionForward};
        invisible = {KVMMailActionReplyAllWithAttachments, KVMMailActionDelete, KVMMailActionSave,
                     KVMMailActionPrint};
    }
}

// ---- recipients

void MailCellController::bindRecipients() {
    if (!model_) return;
    const QVariantList to = model_->toRecipients();
    const QVariantList cc = model_->ccRecipients();
    if (showAllRecipient_) {
        view_.showRecipients(true, to, cc);
    } else {
        view_.showRecipients(false, to + cc, {});
    }
    QList<WANAttendee> people;
    for (const QVariant& token : to + cc) {
        if (token.canConvert<WANAttendee>()) people << token.value<WANAttendee>();
    }
    const WANAttendee sender = model_->sender();
    if (!sender.isNull()) people << sender;
    if (people.isEmpty()) return;
    if (matchDisplayNames) matchDisplayNames(people);
    else kvm::matchDisplayNames(people, nullptr, {});
}

void MailCellController::toggleRecipients() {
    if (!model_) return;
    showAllRecipient_ = !showAllRecipient_;
    bindRecipients();
    reportHeight();
}

QString MailCellController::copyText(const WANAttendee& attendee) {
    return QStringLiteral("%1<%2>;").arg(attendee.name(), attendee.email());
}

QString MailCellController::namedAddress(const WANAttendee& attendee) {
    const QString name = attendee.name().trimmed();
    if (name.isEmpty()) return attendee.email();
    // Quoted, so that a comma or a bracket in the name stays in the name.
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("\"%1\" <%2>").arg(quoted, attendee.email());
}

void MailCellController::composeTo(const WANAttendee& attendee) {
    if (attendee.isNull() || attendee.email().isEmpty()) return;
    // The recipient keeps the name the mail gave it.
    MailComposeRequest request;
    request.to = QStringList{namedAddress(attendee)};
    openMailCompose(request);
}

void MailCellController::addToContacts(const WANAttendee& attendee) {
    if (attendee.isNull() || attendee.email().isEmpty()) return;
    const auto& save = saveContact ? saveContact : saveContactToDefaultFolder;
    // Without the contacts kit (or an account) nothing is kept: say so
    // rather than pretend it was added. A saved contact shows nothing.
    if (!save(attendee)) view_.showNotice(localized(QStringLiteral("mail.detail.contacts_unavailable")));
}

bool MailCellController::saveContactToDefaultFolder(const WANAttendee& attendee) {
    const auto module = WANContactModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    if (!module || !account) return false;
    WANMutableContact contact;
    contact.setName(attendee.name());
    contact.setEmail(attendee.email());
    if (module->isContactExistedInDefaultFolder(contact, *account)) return true;
    // The add's outcome is not shown.
    module->addContact2DefaultFolder(contact, {}, *account, nullptr, {}, {});
    return true;
}

// ---- attachments

void MailCellController::bindAttachments() {
    view_.hideAttachments();
    attachmentAnchor_ = std::make_unique<QObject>();
    if (!model_) return;
    model_->loadNoninlineAttachments(attachmentAnchor_.get(), [this](const WANMail& mail,
                                                                     const QList<WANAttachment>& rows) {
        attachmentsAnswered(mail, rows);
    });
}

void MailCellController::attachmentsAnswered(const WANMail& mail, const QList<WANAttachment>& rows) {
    if (!model_ || mail.isNull() || mail.itemID() != model_->mail().itemID()) return;
    QList<WANBigAttachment> big;
    qint64 total = 0;
    for (const WANAttachment& row : rows) total += row.byteLength();
    for (const QVariant& value : mail.bigAttachList()) {
        if (!value.canConvert<WANBigAttachment>()) continue;
        const WANBigAttachment entry = value.value<WANBigAttachment>();
        if (entry.isNull()) continue;
        big << entry;
        total += entry.size();
    }
    // Nothing to list: the area stays hidden and the height as it was.
    if (rows.isEmpty() && big.isEmpty()) return;
    view_.showAttachments(attachmentCountText(int(rows.size() + big.size())),
                          QStringLiteral("(%1)").arg(displaySize(total)), mail, rows, big);
    reportHeight();
}

QString MailCellController::attachmentCountText(int count) {
    return localized(QStringLiteral("mail.detail.attachment_count_format")).arg(count);
}

bool MailCellController::handlesAttachmentItself(const QString& fileName, bool bigAttachment) {
    // A big attachment is downloaded through the drive by the attachment
    // list, into the place an ordinary one takes.
    return !bigAttachment && fileName.toLower().endsWith(QLatin1String(".eml"));
}

void MailCellController::openAttachment(const QString& fileName, bool bigAttachment, const QString& attachmentId,
                                        const QString& downloadUrl) {
    if (!model_) return;
    const MailCellAttachmentHooks& hooks = mailCellAttachmentHooks();
    if (bigAttachment) {
        if (!downloadUrl.isEmpty()) hooks.openDownloadUrl(QUrl(downloadUrl));
        return;
    }
    if (fileName.toLower().endsWith(QLatin1String(".eml"))) {
        hooks.openEml(model_->mail().itemID(), attachmentId, fileName);
    }
}

// ---- recall

bool MailCellController::showsMail(const QString& mailId) const {
    return model_ && !mailId.isEmpty() && model_->mail().itemID() == mailId;
}

void MailCellController::showRecall(bool shown, const QString& title) {
    recallShown_ = shown;
    recallTitle_ = shown ? title : QString();
    view_.setRecallButton(shown, recallTitle_);
}

bool MailCellController::isUsersOwnMail() const {
    if (!model_ || model_->mail().isNull()) return false;
    if (model_->shouldShowRevokeInfo()) return true;
    // The signed-in account's own address is the user's even before its
    // profile lists the user's addresses.
    const WANAttendee sender = model_->sender();
    const auto& account = model_->account();
    return !sender.isNull() && account && !sender.email().isEmpty() &&
           sender.email().compare(account->email(), Qt::CaseInsensitive) == 0;
}

// The recall text stays under the recipients of the user's own sent mails,
// with its state, rather than always hidden: hidden, nothing in the program
// could start a recall.
void MailCellController::bindRevokeStatus() {
    const bool own = isUsersOwnMail() && !model_->isDraft() && !model_->isOutbox();
    showRecall(own, own ? model_->revokeInfoDisplayString() : QString());
}

void MailCellController::revokePressed() {
    if (!model_ || !recallShown_ || !isUsersOwnMail()) return;
    const qint64 state = model_->revokeStatus();
    if (state != 0 && state != 1 && state != 5) return;
    if (delegate_ && cell_) delegate_->cellRevokeMail(*cell_, model_->mail());
    bindRevokeStatus();
}

void MailCellController::revokeFinished(const QString& mailId, qint64 status, qint32 failedCount) {
    if (!showsMail(mailId) || !recallShown_) return;
    // The result itself is the newest state; the controller's own record
    // may still be catching up when it arrives.
    showRecall(true, revokeStateText(status, status == 4 ? failedCount : 0));
}

void MailCellController::revokeFailed(const QString& mailId) {
    if (!showsMail(mailId) || !recallShown_) return;
    showRecall(true, revokeStateText(5, 0));
}

QString MailCellController::displaySize(qint64 bytes) {
    return attachment::byteSizeText(bytes, attachment::ByteSizeStyle::Letters);
}

}  // namespace kvm
