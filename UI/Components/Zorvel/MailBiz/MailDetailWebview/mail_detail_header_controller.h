// The decisions of the floating mail header: the compact summary of one
// mail (avatar, sender, send time, unread dot, security tip, action bar)
// that a conversation table keeps pinned at the top while the user scrolls
// through a long mail. The controller reads only the mail it is given and
// calls no core module; it tells an abstract view what to show and tells
// its delegate what the user pressed. The widget (`KVMFloatingDetailHeaderView`)
// implements the view and forwards the presses. GUI thread.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_mail.h"

namespace kvm {

// What the header shows, as the widget draws it.
class FloatingDetailHeaderView {
public:
    virtual ~FloatingDetailHeaderView() = default;
    // The sender's avatar; a blank (white) picture for a null attendee.
    virtual void showAvatar(const WANAttendee& sender) = 0;
    // Read: a white dot ringed in grey 230 and the sender in the regular
    // font; unread: a dot in the unread tint without ring and the sender in
    // the medium font.
    virtual void applyReadStyle(bool read) = 0;
    // The sender token field's objects (the sender alone, or none).
    virtual void setSenderTokens(const QVariantList& tokens) = 0;
    virtual void redrawUnreadDot() = 0;
    // The send time, and its full date and time as its tool tip.
    virtual void setSendTime(const QString& text, const QString& toolTip) = 0;
    // Rebuilds the action bar (boxed style) with these actions.
    virtual void setActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) = 0;
    virtual void setActionButtonsHidden(bool hidden) = 0;
    virtual void setSeparatorHidden(bool hidden) = 0;
    // The security tip's icon and label; `text` and `toolTip` only when shown.
    virtual void setSecurityTip(bool shown, const QString& text, const QString& toolTip) = 0;
};

class FloatingDetailHeaderController;

// What the user pressed in the header. Every operation has a default that
// does nothing, so a delegate answers only those it cares for.
class KVMFloatingDetailHeaderViewDelegate {
public:
    virtual ~KVMFloatingDetailHeaderViewDelegate() = default;
    virtual void avatarButtonPressed(FloatingDetailHeaderController&) {}
    // `pos` is in the header's coordinates.
    virtual void senderTokenFieldPressed(FloatingDetailHeaderController&, QPointF /*pos*/) {}
    virtual void blankAreaPressed(FloatingDetailHeaderController&) {}
    virtual void replyPressed(FloatingDetailHeaderController&) {}
    virtual void replyAllPressed(FloatingDetailHeaderController&) {}
    virtual void forwardPressed(FloatingDetailHeaderController&) {}
    virtual void deletePressed(FloatingDetailHeaderController&) {}
    virtual void unreadDotPressed(FloatingDetailHeaderController&) {}
    virtual void savePressed(FloatingDetailHeaderController&) {}
    virtual void printPressed(FloatingDetailHeaderController&) {}
};

// The display rules the header reads of a mail. Members left empty take
// the mail screens' shared rules (folder tests, security texts, display
// names); tests give their own.
struct FloatingHeaderRules {
    std::function<bool(const WANMail&)> isDraft;
    std::function<bool(const WANMail&)> isOutbox;
    std::function<bool(const WANMail&)> shouldShowSecurityTip;
    std::function<QString(const WANMail&)> securityTip;
    std::function<QString(const WANMail&)> securityComment;
    std::function<QString(const WANAttendee&)> displayName;
    // The send time's text for seconds since 1970, and its tool tip.
    std::function<QString(qint64 seconds)> sendTimeText;
    std::function<QString(qint64 seconds)> sendTimeToolTip;
};

class FloatingDetailHeaderController {
public:
    // `view` is not owned and must outlive the controller (the widget owns
    // both).
    explicit FloatingDetailHeaderController(FloatingDetailHeaderView& view, FloatingHeaderRules rules = {});

    // Not owned; the conversation table that sets it owns the header.
    KVMFloatingDetailHeaderViewDelegate* delegate = nullptr;

    const WANMail& mail() const { return mail_; }
    // Shows a mail. The mail already shown (same row id; for rows not yet
    // stored, same item id) only has its read state brought up to date.
    void setMail(const WANMail& mail);
    // Takes the read state of the shown mail from `mail` (a newer copy of
    // the same row); any other mail is ignored.
    void updateReadStatus(const WANMail& mail);
    // A draft: delete alone; a mail in the outbox (or none): no actions;
    // any other: reply, reply all and forward, with delete, save and print
    // in the more menu.
    void bindSegmentButtons(const WANMail& mail);
    void bindSecurityTip(const WANMail& mail);

    // The table row of the shown mail, kept for the conversation table.
    quint64 row() const { return row_; }
    void setRow(quint64 row) { row_ = row; }

    bool showSegmentControl() const { return showSegmentControl_; }
    // Shows or hides the action bar and the line under it. A mail without
    // actions (one in the outbox) keeps its bar hidden even when shown, so
    // that the buttons of the mail shown before never act on it.
    void setShowSegmentControl(bool show);
    // The actions of the bar for the shown mail.
    const QList<int64_t>& visibleActions() const { return visible_; }
    const QList<int64_t>& invisibleActions() const { return invisible_; }

    // The sender token's text: the sender's display name, or, for a mail
    // sent by one address on behalf of another, "<sender> <on behalf of>
    // <from>" with single blanks.
    QString displayStringForToken(const QVariant& object) const;
    // The sender's address; empty without one.
    QString valueStringForToken(const QVariant& object) const;

    // Presses forwarded by the widget.
    void avatarPressed();
    void blankAreaPressed();
    void unreadDotPressed();
    // A press on a token at `pos` (header coordinates): the delegate hears
    // of it only when the token is an attendee.
    void tokenPressed(const QVariant& object, QPointF pos);
    // The action bar's choice: reply, reply all, forward, delete, save and
    // print reach the delegate; any other action is ignored.
    void performAction(int64_t action);

private:
    void applyReadState(const WANMail& mail);
    bool isShown(const WANMail& mail) const;

    FloatingDetailHeaderView& view_;
    FloatingHeaderRules rules_;
    WANMail mail_;
    quint64 row_ = 0;
    bool showSegmentControl_ = false;
    QList<int64_t> visible_, invisible_;
};

}  // namespace kvm
