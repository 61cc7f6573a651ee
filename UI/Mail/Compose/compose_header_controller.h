// The decisions of the compose header: the three recipient rows (To, Cc,
// Bcc), the subject and the add-attachment buttons. The controller turns
// typed, pasted and completed text into recipient tokens, writes every
// change of the recipient lists and of the subject into the compose
// presenter (through `ComposeHeaderComposer`), and tells its delegate when
// the user asks for attachments. It includes no widget header; the widget
// (`ComposeHeaderWidget`) implements `ComposeHeaderViewSurface` and forwards
// the token fields' questions here. GUI thread.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Mail/Compose/attendee_completion.h"
#include "UI/Mail/Compose/attendee_completion_token.h"
#include "bridge/records/wan_account.h"

class WANMailComposer;

namespace compose {

// Recipient types of the three rows; any other value is no row.
inline constexpr int kRecipientTo = 0;
inline constexpr int kRecipientCc = 1;
inline constexpr int kRecipientBcc = 2;

// What the header asks of the compose presenter. `addAttendeeTokensAsRecipients`
// appends each token whose address is not yet a recipient of that type and
// marks it appended; `resetAttendeeTokens` replaces the type's list.
class ComposeHeaderComposer {
public:
    virtual ~ComposeHeaderComposer() = default;
    virtual WANAccount account() = 0;
    virtual void setSubject(const QString& subject) = 0;
    virtual void addAttendeeTokensAsRecipients(const QList<WANAttendeeToken>& tokens, int type) = 0;
    virtual void removeAttendeeTokensFromRecipients(const QList<WANAttendeeToken>& tokens, int type) = 0;
    virtual void resetAttendeeTokens(const QList<WANAttendeeToken>& tokens, int type) = 0;
    virtual void setAtRecipients(const QList<WANAttendeeToken>& tokens) = 0;
};

// The seam over the presenter itself; null for a null presenter.
std::shared_ptr<ComposeHeaderComposer> composeHeaderComposerOver(std::shared_ptr<WANMailComposer> composer);

// What the header reaches outside the presenter. Each member left empty
// takes the default named beside it.
struct ComposeHeaderEnvironment {
    // The token's display text from the display-name module's memory cache
    // (match domain 255, the first account); an address the cache does not
    // know shows `placeholder`. Default: the display-name module.
    std::function<QString(const QString& address, const QString& placeholder)> displayName;
    // Puts plain text on the clipboard. Default: the system clipboard.
    std::function<void(const QString& text)> copyText;
    // Saves a recipient in the default contact folder when it is not there
    // yet; false when contacts cannot be saved at all. Default: the contact
    // module (false while the contacts kit is not installed).
    std::function<bool(const QString& name, const QString& email, const WANAccount& account)> saveContact;
};

// What the header shows. The widget implements it.
class ComposeHeaderViewSurface {
public:
    virtual ~ComposeHeaderViewSurface() = default;
    // The Bcc label, field and separator, and the subject under the Bcc
    // field (shown) or under the Cc field (hidden).
    virtual void setBccRowShown(bool shown) = 0;
    virtual void setExpandButtonOn(bool on) = 0;
    virtual QString subjectText() const = 0;
    // A short notice to the user (such as why a recipient was not saved).
    virtual void showNotice(const QString& text) = 0;
};

class ComposeHeaderController;

// The compose window. Every operation does nothing by default.
class ComposeHeaderViewControllerDelegate {
public:
    virtual ~ComposeHeaderViewControllerDelegate() = default;
    // Declared for the window; the header itself never sends it.
    virtual void composeHeaderHeightChanged() {}
    virtual void onToggleAddAttachments() {}
    virtual void onToggleBigAddAttachments() {}
    // The user edited the subject (the untrimmed text), after the composer
    // has it.
    virtual void subjectTextDidChange(const QString& /*text*/) {}
};

// One entry of a recipient token's context menu.
struct HeaderTokenMenuItem {
    enum class Action { None, Separator, CopyAddress, SaveAttendee };
    QString title;
    Action action = Action::None;
    bool checked = false;
};

class ComposeHeaderController final : public WANAttendeeCompletionFromContactsDelegate {
public:
    explicit ComposeHeaderController(ComposeHeaderViewSurface& view, ComposeHeaderEnvironment environment = {},
                                     std::shared_ptr<AttendeeSearchSeams> searches = nullptr);
    ~ComposeHeaderController() override;

    // ---- called by the compose window
    // Stores the composer and gives its account to the completion source.
    void setMailComposer(std::shared_ptr<ComposeHeaderComposer> composer);
    const std::shared_ptr<ComposeHeaderComposer>& mailComposer() const { return composer_; }
    void setDelegate(ComposeHeaderViewControllerDelegate* delegate) { delegate_ = delegate; }
    ComposeHeaderViewControllerDelegate* delegate() const { return delegate_; }
    // Writes the subject field's text to the composer.
    void bindData();
    // Shows the Bcc row and turns the expand button on.
    void showCCAndBCC();
    // The people the editor page names with "@": entries ({"email",
    // "displayName"}) with an empty address or name, or an address taken
    // before in the same list, are skipped; the rest become To recipients
    // and the mail's mentioned people. Answers the tokens, in order.
    QList<WANAttendeeToken> addAtRecipients(const QVariantList& entries);
    const QList<WANAttendeeToken>& atMentionedRecipients() const { return atMentioned_; }
    // The completion source the three fields share.
    WANAttendeeCompletionFromContacts& autoCompletionSource() { return *completion_; }

    // ---- the user
    void onExpandCcBcc(bool on);
    void subjectDidChange(const QString& text);
    void onToggleAttachment();
    void onToggleBigAttachment();

    // ---- the token fields' questions (`type` is the field's recipient type)
    QString displayString(const QVariant& token) const;
    QString editingString(const QVariant& token) const;
    QString valueString(const QVariant& token) const;
    QString pasteString(const QVariant& token) const;
    // "Name <address>", "<address>" or a bare address as a token (valid or
    // not): the text between the first "<" and the first ">" after it is
    // the address and what stands before the "<" the name.
    static WANAttendeeToken tokenForEditingString(const QString& text);
    // The valid tokens among `proposed` that the presenter took into the
    // type's list, in order.
    QVariantList shouldAddTokens(const QVariantList& proposed, int type);
    void willChangeTokens(const QVariantList& tokens, int type);
    void didRemoveTokens(const QVariantList& tokens, int type);
    static QColor tokenColor();
    static QColor titleColorForToken(const QVariant& token);
    // The token's menu; a token makes itself `attendeeOnMenu`.
    QList<HeaderTokenMenuItem> menuForToken(const QVariant& token);
    const WANAttendeeToken& attendeeOnMenu() const { return attendeeOnMenu_; }
    void onCopyAttendeeAddress();
    void onSaveAttendee();

    // ---- the completion source's delegate
    QVariant selectAnContactFromResults(const QString& email, const QString& name) override;
    bool isRepresentedObjectsExistedEmail(const QVariantList& objects, const QString& email) override;

private:
    ComposeHeaderViewSurface& view_;
    ComposeHeaderEnvironment environment_;
    std::shared_ptr<ComposeHeaderComposer> composer_;
    ComposeHeaderViewControllerDelegate* delegate_ = nullptr;
    std::unique_ptr<WANAttendeeCompletionFromContacts> completion_;
    WANAttendeeToken attendeeOnMenu_;
    QList<WANAttendeeToken> atMentioned_;
};

}  // namespace compose
