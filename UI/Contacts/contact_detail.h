// The contacts page's right pane: one contact's header (avatar, name,
// address), its action bar and its rows: personal fields, the company
// card (the cached one at once, then the service's) and at most ten mails
// exchanged with it. Whether the address is stored among the user's
// contacts (types 100 and 104) and whether it is blocked (type 102)
// decides the actions. Answers for an address no longer shown are
// dropped. GUI thread.
//
// A stored contact whose last change the service refused (its row's
// `unsentChange`) shows a notice under the bar: the change is kept here,
// with the service's reason, and can be sent again or dropped. The page
// follows the stored row, so that a refusal that comes after the page
// showed the contact, or a send again that goes through, shows at once.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "UI/Components/Common/kvm_action_buttons.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_bad_key_value.h"
#include "bridge/records/wan_company_contact.h"
#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"

class WANICancel;

namespace kvm {

// The contact actions, as the action bar numbers them.
enum KVMContactActionType : int64_t {
    kContactActionSendMail = 0,
    kContactActionStar = 1,
    kContactActionUnstar = 2,
    kContactActionAdd = 3,
    kContactActionEdit = 4,
    kContactActionBlock = 5,
    kContactActionUnblock = 6,
    kContactActionDelete = 7,
};
// The failure toast of a contact that could not be saved, with the reason
// when there is one; `kept`: the contact was written here and only the
// service refused it, so the toast says it stays on this computer.
void postContactFailure(const QString& message, bool kept = false);
// Titles ("More" outside the table) and image names of the actions. The
// titles are looked up once, at first use, and kept for the process.
QString contactActionTitle(int64_t action);
QString contactActionImage(int64_t action, bool pressed);

// The detail page's action bar: the shared bar with the contact actions'
// pictures (their named images, else the icon font's glyph of the action,
// 16 x 16; darker while pressed) and titles.
class KVMContactActionButtons final : public KVMActionButtons {
    Q_OBJECT

public:
    using KVMActionButtons::KVMActionButtons;
    using KVMActionButtons::highlightedImageForAction;
    using KVMActionButtons::imageForAction;
    using KVMActionButtons::titleForAction;

protected:
    QIcon imageForAction(int64_t action) override;
    QIcon highlightedImageForAction(int64_t action) override;
    QString titleForAction(int64_t action) override;
};

struct ContactActionState {
    QList<int64_t> visible;
    QList<int64_t> disabled;
};
ContactActionState contactDetailActions(bool hasContact, bool hasEmail, bool stored, bool blocked);

struct ContactDetailRow {
    enum Section { Header = 0, Personal = 1, Company = 2, Mail = 3 };
    QString title;
    QString value;
    int section = Header;
    qint64 time = 0;
    WANMail mail;
};
QList<ContactDetailRow> contactCompanyRows(const WANCompanyContact& card);
QList<ContactDetailRow> contactDetailRows(const QList<ContactDetailRow>& personal,
                                          const QList<ContactDetailRow>& company,
                                          const QList<ContactDetailRow>& mails);

// What the notice of a waiting change says; an empty text: nothing waits.
struct ContactUnsentNotice {
    QString text;
    QString resend;
    QString drop;
    // A send again or drop is under way: neither can be pressed.
    bool busy = false;
    friend bool operator==(const ContactUnsentNotice&, const ContactUnsentNotice&) = default;
};
ContactUnsentNotice contactUnsentNotice(const WANContact& stored, bool busy);

class ContactDetailView {
public:
    virtual ~ContactDetailView() = default;
    virtual void showHeader(const QString& name, const QString& email) = 0;
    virtual void showActions(const ContactActionState& actions) = 0;
    virtual void showRows(const QList<ContactDetailRow>& rows) = 0;
    // A view without a notice shows none.
    virtual void showUnsent(const ContactUnsentNotice& notice) { (void)notice; }
};

// What the page reads and asks (the bridge in the program).
struct ContactDetailSource {
    // The stored copy among the user's folders, or null.
    std::function<WANContact(const WANContact& contact)> storedCopy;
    std::function<WANContact(const QString& email)> blockedEntry;
    std::function<QList<WANBadKeyValue>(const WANContact& contact)> extendList;
    std::function<WANCompanyContact(const QString& email)> cachedCard;
    std::function<void(const QString& email, std::function<void(const QString&, const WANCompanyContact&)> done,
                       std::function<void(const QString&)> failed)>
        fetchCard;
    std::function<std::shared_ptr<WANICancel>(const QString& email,
                                              std::function<void(const QString&, const QList<WANMail>&)> done,
                                              std::function<void(const QString&)> failed)>
        mailsBetween;
    // `written` once the contact is stored here; `failed` with the reason
    // when it could not be stored, or when the service refused it later.
    std::function<void(const WANContact& contact, std::function<void()> written,
                       std::function<void(const QString& message)> failed)>
        add;
    std::function<void(const WANContact& contact, std::function<void()> done)> block;
    std::function<void(const WANContact& entry, std::function<void()> done)> unblock;
    std::function<void(const WANContact& contact)> remove;
    std::function<void(const QString& email, const QString& name)> compose;
    std::function<void(const WANContact& contact)> edit;
    std::function<void(const WANMail& mail)> openMail;
    // The stored contact's waiting change sent again, or dropped: `done`
    // once that has ended, `failed` with the reason otherwise.
    using UnsentStep = std::function<void(const WANContact& stored, std::function<void()> done,
                                          std::function<void(const QString& message)> failed)>;
    UnsentStep resend;
    UnsentStep drop;
    // Calls `changed` (on the GUI thread) whenever the stored row may have
    // changed, for as long as the answered holder lives.
    std::function<std::shared_ptr<void>(const WANContact& stored, std::function<void()> changed)> watch;
};

// A contact's personal rows: its address, its mobile, then its extension
// fields (empty values left out).
QList<ContactDetailRow> contactPersonalRows(const WANContact& contact, const ContactDetailSource& source);
// Asks the source for the address's business card; `done` hears the card,
// or a null one when the request failed, while `current` answers yes for
// the address.
void fetchContactCard(const ContactDetailSource& source, const QString& email,
                      std::function<bool(const QString& email)> current,
                      std::function<void(const WANCompanyContact& card)> done);

class ContactDetailController : public QObject {
    Q_OBJECT

public:
    ContactDetailController(ContactDetailView& view, ContactDetailSource source, QObject* parent = nullptr);

    void setContact(const WANContact& contact);
    void reload();
    const WANContact& contact() const { return contact_; }
    bool stored() const { return !stored_.isNull(); }
    bool blocked() const { return !blocked_.isNull(); }
    const QList<ContactDetailRow>& rows() const { return rows_; }
    void perform(int64_t action);
    void rowActivated(int row);
    const ContactUnsentNotice& unsent() const { return unsent_; }
    void resendChange();
    void dropChange();

private:
    void refresh();
    // Follows the stored row shown; a change of what the page shows of it
    // reloads the page.
    void watchStored();
    void storedChanged();
    void showUnsent();
    // Runs a send again or a drop of the waiting change shown, one at a
    // time; the page is shown afresh when it ends, and `said` tells of a
    // failure first.
    void runUnsentStep(const ContactDetailSource::UnsentStep& step, std::function<void(const QString& message)> said);

    ContactDetailView& view_;
    ContactDetailSource source_;
    WANContact contact_;
    WANContact stored_;
    WANContact blocked_;
    QList<ContactDetailRow> personal_, company_, mails_, rows_;
    std::shared_ptr<WANICancel> lastSearch_;
    ContactUnsentNotice unsent_;
    bool unsentBusy_ = false;
    std::shared_ptr<void> watched_;
    quint64 watchedRid_ = 0;
};

ContactDetailSource bridgeContactDetailSource(QObject* receiver);

}  // namespace kvm
