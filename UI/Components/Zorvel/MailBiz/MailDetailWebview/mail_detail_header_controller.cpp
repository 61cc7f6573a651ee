/*
 * Keeps the mail that the floating header shows and pushes what follows from it to the view: read
 * style, sender token, action buttons, security tip and send time. A new mail goes through a full
 * binding, while a changed read flag of the same mail redraws just the read state. Injected rules
 * answer questions about the mail, and presses travel the other way, from the view to an optional
 * delegate.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_header_controller.h"

#include <QDateTime>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Mail/Session/session_mail_rules.h"

namespace kvm {

namespace {

// Fills just the rules left empty, so a caller can replace a single one. The other methods call
// the rules without testing them, which would throw on an empty std::function.
FloatingHeaderRules withDefaults(FloatingHeaderRules rules) {
    if (!rules.isDraft) rules.isDraft = mailIsDraft;
    if (!rules.isOutbox) rules.isOutbox = mailIsOutbox;
    if (!rules.shouldShowSecurityTip) rules.shouldShowSecurityTip = mailShouldShowSecurityTip;
    if (!rules.securityTip) rules.securityTip = mailSecurityTip;
    if (!rules.securityComment) rules.securityComment = mailSecurityComment;
    if (!rules.displayName) rules.displayName = attendeeDisplayName;
    if (!rules.sendTimeText) {
        rules.sendTimeText = [](qint64 seconds) {
            return date::descriptionForMailDisplay(QDateTime::fromSecsSinceEpoch(seconds));
        };
    }
    if (!rules.sendTimeToolTip) {
        rules.sendTimeToolTip = [](qint64 seconds) { return date::normalDesc(QDateTime::fromSecsSinceEpoch(seconds)); };
    }
    return rules;
}

QVariantList senderTokens(const WANMail& mail) {
    const QVariant sender = mail.sender();
    if (attendeeOf(sender).isNull()) return {};
    return {sender};
}

}  // namespace

FloatingDetailHeaderController::FloatingDetailHeaderController(FloatingDetailHeaderView& view,
                                                               FloatingHeaderRules rules)
    : view_(view), rules_(withDefaults(std::move(rules))) {}

// A null mail matches nothing, so setting one always rebinds. Row ids 0 and 7 count as different
// mails even with equal item ids, and two unstored mails with empty item ids never match.
bool FloatingDetailHeaderController::isShown(const WANMail& mail) const {
    if (mail_.isNull() || mail.isNull()) return false;
    // Rows not yet stored all have row id 0: their item id tells them apart.
    if (mail_.rid() != 0 || mail.rid() != 0) return mail_.rid() == mail.rid();
    return !mail.itemID().isEmpty() && mail_.itemID() == mail.itemID();
}

void FloatingDetailHeaderController::setMail(const WANMail& mail) {
    // The mail already shown is not bound again, so action buttons that are showing stay open when
    // its read flag changes.
    if (isShown(mail)) {
        if (mail_.isRead() != mail.isRead()) updateReadStatus(mail);
        return;
    }
    // Stored before the view gets its sender tokens, because displayStringForToken takes the from
    // address from here.
    mail_ = mail;
    view_.showAvatar(attendeeOf(mail.sender()));
    setShowSegmentControl(false);
    applyReadState(mail);
    bindSegmentButtons(mail);
    bindSecurityTip(mail);
    view_.redrawUnreadDot();
    if (mail.isNull()) view_.setSendTime(QString(), QString());
    else view_.setSendTime(rules_.sendTimeText(mail.sendDate()), rules_.sendTimeToolTip(mail.sendDate()));
}

void FloatingDetailHeaderController::updateReadStatus(const WANMail& mail) {
    // News about a mail no longer shown is dropped.
    if (!isShown(mail)) return;
    mail_ = mail;
    applyReadState(mail);
    view_.redrawUnreadDot();
}

void FloatingDetailHeaderController::applyReadState(const WANMail& mail) {
    view_.applyReadStyle(!mail.isNull() && mail.isRead());
    view_.setSenderTokens(senderTokens(mail));
}

void FloatingDetailHeaderController::bindSegmentButtons(const WANMail& mail) {
    // Null is tested before each rule, so the rules get real mails only. The draft test comes
    // first: a draft that also counts as outbox keeps its delete button.
    if (!mail.isNull() && rules_.isDraft(mail)) {
        visible_ = {KVMMailActionDelete};
        invisible_ = {};
    } else if (mail.isNull() || rules_.isOutbox(mail)) {
        visible_ = {};
        invisible_ = {};
    } else {
        visible_ = {KVMMailActionReply, KVMMailActionReplyAll, KVMMailActionForward};
        invisible_ = {KVMMailActionDelete, KVMMailActionSave, KVMMailActionPrint};
    }
    view_.setActions(visible_, invisible_);
    // After a new binding the buttons stay hidden until setShowSegmentControl(true); with both
    // lists empty they stay hidden even then.
    view_.setActionButtonsHidden(!showSegmentControl_ || (visible_.isEmpty() && invisible_.isEmpty()));
}

void FloatingDetailHeaderController::bindSecurityTip(const WANMail& mail) {
    if (!mail.isNull() && rules_.shouldShowSecurityTip(mail)) {
        view_.setSecurityTip(true, rules_.securityTip(mail), rules_.securityComment(mail));
    } else {
        // Clears the texts too, so the previous mail's tip does not linger.
        view_.setSecurityTip(false, {}, {});
    }
}

void FloatingDetailHeaderController::setShowSegmentControl(bool show) {
    showSegmentControl_ = show;
    view_.setActionButtonsHidden(!show || (visible_.isEmpty() && invisible_.isEmpty()));
    // The separator ignores the button lists: for an outbox mail, showing the control brings up
    // the separator without buttons.
    view_.setSeparatorHidden(!show);
}

QString FloatingDetailHeaderController::displayStringForToken(const QVariant& object) const {
    const WANAttendee sender = attendeeOf(object);
    if (sender.isNull()) return object.toString();
    const QString name = rules_.displayName(sender);
    const WANAttendee from = attendeeOf(mail_.isNull() ? QVariant() : mail_.from());
    // A mail without a from, or with the sender's own address there, is the
    // sender's own.
    if (from.isNull() || from.email() == sender.email()) return name;
    // The three-argument arg() replaces all markers in one pass, so a name containing "%2" stays
    // intact. Sender Ann with from Bob gives "Ann", the localized phrase, then "Bob".
    return QStringLiteral("%1 %2 %3").arg(name, localized(QStringLiteral("mail.detail.on_behalf_of")),
                                          rules_.displayName(from));
}

QString FloatingDetailHeaderController::valueStringForToken(const QVariant& object) const {
    const WANAttendee sender = attendeeOf(object);
    return sender.isNull() ? QString() : sender.email();
}

void FloatingDetailHeaderController::avatarPressed() {
    if (delegate) delegate->avatarButtonPressed(*this);
}

void FloatingDetailHeaderController::blankAreaPressed() {
    if (delegate) delegate->blankAreaPressed(*this);
}

void FloatingDetailHeaderController::unreadDotPressed() {
    if (delegate) delegate->unreadDotPressed(*this);
}

void FloatingDetailHeaderController::tokenPressed(const QVariant& object, QPointF pos) {
    // The delegate gets the position but not the token, and a token that holds no attendee is
    // ignored.
    if (delegate && !attendeeOf(object).isNull()) delegate->senderTokenFieldPressed(*this, pos);
}

// Handles the six actions that bindSegmentButtons can offer; any other code does nothing.
void FloatingDetailHeaderController::performAction(int64_t action) {
    if (!delegate) return;
    switch (action) {
        case KVMMailActionReply: delegate->replyPressed(*this); break;
        case KVMMailActionReplyAll: delegate->replyAllPressed(*this); break;
        case KVMMailActionForward: delegate->forwardPressed(*this); break;
        case KVMMailActionDelete: delegate->deletePressed(*this); break;
        case KVMMailActionSave: delegate->savePressed(*this); break;
        case KVMMailActionPrint: delegate->printPressed(*this); break;
        default: break;
    }
}

}  // namespace kvm
