// The contacts page's middle column: the contacts of the folder chosen in
// the folder column, in sections by initial letter, over the contact
// module's live model; choosing a contact posts
// "kSelectedContactNotification" ("kSelectedContactKey" -> the contact,
// an empty map for none). The menu edits one contact or deletes the
// chosen ones after asking. A contact the editor saved
// ("kAddContactNotification") is selected once the list holds it. GUI
// thread.
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "UI/Contacts/contact_folder_list.h"
#include "bridge/records/wan_contact.h"

namespace kvm {

inline constexpr char kSelectedContactNotification[] = "kSelectedContactNotification";
inline constexpr char kSelectedContactKey[] = "kSelectedContactKey";
inline constexpr char kAddContactNotification[] = "kAddContactNotification";

// The filter of a folder's contacts: for "all", one "folderRID = %lld" term
// per personal folder (types 100 and 104) not named "all", in the order
// given, joined by " OR "; for any other folder its own term.
QString contactListFilter(const WANFolder& folder, const QList<WANFolder>& personalFolders);
// The row to select after deleting `deleted` (top-level rows of a list
// whose `isContact` tells contact rows from section rows): the row above
// the first deleted one when it is a contact row, else the first contact
// row from the top that is not being deleted; -1 for none.
int contactRowAfterDeletion(const QList<bool>& isContact, const QList<int>& deleted);

class ContactListView {
public:
    virtual ~ContactListView() = default;
    // The rows (null: none). The model stays the controller's.
    virtual void showModel(QAbstractItemModel* model) = 0;
    virtual void clearSearch() = 0;
    virtual QModelIndexList selectedRows() const = 0;
    virtual void selectRows(const QModelIndexList& rows) = 0;
    // The delete question; `done` runs when the user confirms.
    virtual void askDelete(std::function<void()> done) = 0;
};

struct ContactListSource {
    std::function<QList<WANFolder>()> personalFolders;
    // Every contact folder, and the refresh of a batch of them.
    std::function<QList<WANFolder>()> contactFolders;
    std::function<void(const QList<WANFolder>& batch)> refresh;
    // A live sectioned model of the contacts the filter keeps.
    std::function<std::unique_ptr<QAbstractItemModel>(const QString& filter)> contactModel;
    std::function<void(const WANContact& contact)> remove;
    std::function<void(const WANContact& contact)> edit;
};

// What a contact is known by across reloads: its service item id, which a
// full resync keeps while it writes the rows again under new row ids (and
// may hand an old row id to another contact); the row id only for a
// contact not yet on the service.
struct ContactIdentity {
    QString itemID;
    quint64 rid = 0;

    static ContactIdentity of(const WANContact& contact);
    bool matches(const WANContact& contact) const;
};

class ContactListController : public QObject {
    Q_OBJECT

public:
    ContactListController(ContactListView& view, ContactListSource source, QObject* parent = nullptr);

    // Asks the core to refresh the contacts of the account's folders, as the
    // folder column does when it starts: the list's rows follow the database.
    void start() { refreshContactFolders(source_.contactFolders, source_.refresh); }
    void showFolder(const WANFolder& folder);
    const WANFolder& folder() const { return folder_; }
    const QString& filter() const { return filter_; }
    QAbstractItemModel* model() const { return model_.get(); }
    // The contact shown at a row (null for a section row).
    static WANContact contactAt(const QModelIndex& index);
    // The user chose rows (click or a rested keyboard move).
    void selectionChanged();
    // Re-establishes the selection after a reload and announces it.
    void didSelectRowIfNeeded();
    void contactSaved(const WANContact& contact) { added_ = contact; }
    // Menu: edit for one contact row, delete for any.
    bool canEdit(const QModelIndexList& rows) const;
    bool canDelete(const QModelIndexList& rows) const;
    void edit(const QModelIndexList& rows);
    void askDelete(const QModelIndexList& rows);
    // The search covered the list (empty selection) or left it.
    void searchShown();
    void searchHidden() { didSelectRowIfNeeded(); }

private:
    void announce(const WANContact& contact);
    // Holds the selected contacts through a change that drops the view's
    // selection, until they are selected again, the user chooses or another
    // folder shows.
    void keepSelection();
    void deleteRows(const QList<QPersistentModelIndex>& rows);
    QModelIndexList contactRows() const;

    ContactListView& view_;
    ContactListSource source_;
    WANFolder folder_;
    QString filter_;
    std::unique_ptr<QAbstractItemModel> model_;
    WANContact added_;
    QList<ContactIdentity> kept_;
    bool pending_ = false;
};

ContactListSource bridgeContactListSource(QObject* receiver, std::function<void(const WANContact&)> edit);

}  // namespace kvm
