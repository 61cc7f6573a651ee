// The two cards of one address: the address card (a popover from a mail's
// sender, its tokens or the list's avatar) and the summary card (the quick
// search's preview of a contact). Both show the name, a subtitle of the
// company card's department and title ("-" until one arrives), personal
// rows then company rows (the cached card at once, then the service's),
// a save button, offered only while the address is not stored, and a
// write-mail button. The address card also warns of an address outside the
// company's domains and ends with a row that searches the mails exchanged
// with the address. Answers for another address are dropped. GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "UI/Contacts/contact_detail.h"

class QLabel;
class QListView;
class QPushButton;
class QStandardItemModel;

namespace kvm {

inline constexpr char kMailNotificationShowSuccess[] = "kMailNotificationShowSuccess";

// The name a card shows: the display name, else the address before "@".
QString contactCardName(const QString& displayName, const QString& email);
// The subtitle of a company card: "department - title".
QString contactCardSubtitle(const WANCompanyContact& card);

class ContactCardView {
public:
    virtual ~ContactCardView() = default;
    virtual void showHeader(const QString& name, const QString& email, const QString& subtitle, bool foreignTip) = 0;
    virtual void showRows(const QList<ContactDetailRow>& rows) = 0;
    virtual void setSaveEnabled(bool enabled) = 0;
};

class ContactCardController : public QObject {
    Q_OBJECT

public:
    enum class Kind { Address, Summary };
    ContactCardController(Kind kind, ContactCardView& view, ContactDetailSource source,
                          std::function<bool(const QString& email)> isForeign, QObject* parent = nullptr);

    void setContact(const WANContact& contact);
    void reload();
    const WANContact& contact() const { return contact_; }
    bool stored() const { return !stored_.isNull(); }
    bool saving() const { return saving_; }
    const QList<ContactDetailRow>& rows() const { return rows_; }
    // Saves the address as a contact in "ungrouped", once however fast it
    // is pressed; nothing while a stored copy exists.
    void save();
    void writeMail();
    // The last row: the mail list searches the address's mails.
    void searchMails();

signals:
    void closeRequested();

private:
    void refresh();

    Kind kind_;
    ContactCardView& view_;
    ContactDetailSource source_;
    std::function<bool(const QString&)> isForeign_;
    WANContact contact_;
    WANContact stored_;
    QString subtitle_;
    QList<ContactDetailRow> personal_, company_, rows_;
    bool saving_ = false;
};

class ContactCardWidget final : public QWidget, public ContactCardView {
    Q_OBJECT

public:
    // Over the bridge and the first account; `compose` writes a mail.
    ContactCardWidget(ContactCardController::Kind kind, const WANContact& contact,
                      std::function<void(const QString& email, const QString& name)> compose, QWidget* parent = nullptr);
    ContactCardController& controller() const { return *controller_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* mailsButton() const { return mails_; }
    QLabel* tip() const { return tip_; }
    QWidget* lineView() const { return line_; }

    void showHeader(const QString& name, const QString& email, const QString& subtitle, bool foreignTip) override;
    void showRows(const QList<ContactDetailRow>& rows) override;
    void setSaveEnabled(bool enabled) override;

    // The address card of one address (not shown), or the summary card of
    // a contact, writing mails through the installed compose hook.
    static ContactCardWidget* addressCard(const QString& name, const QString& email);
    static ContactCardWidget* summaryCard(const WANContact& contact);
    // How the cards write a mail (the shell's compose window).
    static void setCompose(std::function<void(const QString& email, const QString& name)> compose);

private:
    QLabel* avatar_;
    QLabel* name_;
    QLabel* subtitle_;
    QLabel* tip_;
    QListView* list_;
    QStandardItemModel* rows_;
    QPushButton* save_;
    QPushButton* send_;
    QPushButton* mails_ = nullptr;
    QWidget* line_ = nullptr;
    ContactCardController* controller_;
};

}  // namespace kvm
