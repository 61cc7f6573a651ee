// The contacts page of the navigator window: the folder column, the contact
// list and the detail pane, each a widget over its controller, meeting
// only through the notification bus ("kSelectedContactFolderNotification",
// "kSelectedContactNotification", "kAddContactNotification"). The page
// owns the three widgets until the window takes them as panes. GUI thread.
#pragma once

#include <QHash>
#include <QListView>
#include <QStringList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>

#include "UI/Contacts/contact_detail.h"
#include "UI/Contacts/contact_folder_list.h"
#include "UI/Contacts/contact_list.h"
#include "UI/Contacts/contact_search.h"
#include "UI/Mail/Session/search_drop_down.h"

class QAbstractButton;
class QStyledItemDelegate;
class QLabel;
class QToolButton;
class QHBoxLayout;

class WANImageLoadOperation;

namespace kvm {

// The contact list's row painter: a section's letter, or a contact's
// initial disc, name and address (its fonts made once).
QStyledItemDelegate* makeContactRowDelegate(QObject* parent);

// The folder column: a tree whose top rows are the groups' headers (always
// open, neither decorated nor indented, never selected) over their folders.
// Rows are numbered as the controller numbers them: in shown order,
// headers included.
class ContactFolderListWidget final : public QTreeView, public ContactFolderListView {
    Q_OBJECT

public:
    explicit ContactFolderListWidget(QWidget* parent = nullptr);
    void setController(ContactFolderListController* controller) { controller_ = controller; }
    QStandardItemModel* rowModel() const { return rows_; }
    // The shown texts in order, and the model index of a numbered row
    // (invalid outside the rows).
    QStringList rowTexts() const;
    QModelIndex indexOfRow(int row) const;

    void showRows(const QList<ContactFolderRow>& rows) override;
    void selectRow(int row) override;
    void askRename(const QString& current, std::function<void(const QString&)> done) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The arrow keys pass over the headers: each press lands on a folder.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    int rowOf(const QModelIndex& index) const;
    QStandardItemModel* rows_;
    // The items in the controller's numbering.
    QList<QStandardItem*> items_;
    QPointer<ContactFolderListController> controller_;
    bool filling_ = false;
};

class ContactListWidget final : public QWidget, public ContactListView, public KVMSearchDisplayControllerDelegate {
    Q_OBJECT

public:
    explicit ContactListWidget(QWidget* parent = nullptr,
                               ContactSearchResults::Source search = ContactSearchResults::bridgeSource());
    void setController(ContactListController* controller) { controller_ = controller; }
    QTreeView* tree() const { return tree_; }
    QLabel* emptyTip() const { return emptyTip_; }
    QLineEdit* searchField() const { return field_; }
    ContactSearchResults& searchResults() const { return *results_; }
    KVMSearchDisplayController& dropDown() const { return *dropDown_; }

    void showModel(QAbstractItemModel* model) override;
    void clearSearch() override;

    // KVMSearchDisplayControllerDelegate
    void searchDisplayControllerDidShowTableView(KVMSearchDisplayController*, QListView*) override;
    void searchDisplayControllerDidHideTableView(KVMSearchDisplayController*, QListView*) override;
    void searchDisplayControllerSearchContentDidChange(KVMSearchDisplayController*) override;
    QModelIndexList selectedRows() const override;
    void selectRows(const QModelIndexList& rows) override;
    void askDelete(std::function<void()> done) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionMoved();
    void resultChosen(int row);
    void updateEmptyTip();
    // Asks for the pictures of the contacts on screen not asked before.
    void loadShownAvatars();
    QLineEdit* field_;
    ContactSearchResults* results_;
    KVMSearchDisplayController* dropDown_;
    QTreeView* tree_;
    // Says so over the list when the chosen folder holds no contact.
    QLabel* emptyTip_;
    QPointer<ContactListController> controller_;
    QTimer avatars_;
    QTimer searchAgain_;
    WANContact kept_;
    // Running picture loads, and the addresses the service has no picture of.
    QHash<QString, std::shared_ptr<WANImageLoadOperation>> avatarLoads_;
    QSet<QString> noPhoto_;
    bool selecting_ = false;
};

class ContactDetailWidget final : public QWidget, public ContactDetailView {
    Q_OBJECT

public:
    explicit ContactDetailWidget(QWidget* parent = nullptr);
    void setController(ContactDetailController* controller) { controller_ = controller; }
    QAbstractButton* actionButton(int64_t action) const;
    QListView* rowList() const { return list_; }
    // The notice of a waiting change: hidden while nothing waits.
    QWidget* unsentNotice() const { return unsent_; }
    QLabel* unsentText() const { return unsentText_; }
    QAbstractButton* resendButton() const { return resend_; }
    QAbstractButton* dropButton() const { return drop_; }

    void showHeader(const QString& name, const QString& email) override;
    void showActions(const ContactActionState& actions) override;
    void showRows(const QList<ContactDetailRow>& rows) override;
    void showUnsent(const ContactUnsentNotice& notice) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* avatar_;
    QLabel* name_;
    QLabel* email_;
    KVMContactActionButtons* bar_;
    QWidget* unsent_;
    QLabel* unsentText_;
    QAbstractButton* resend_;
    QAbstractButton* drop_;
    // Tells the controller of a press (the bar holds it weakly).
    std::shared_ptr<KVMActionButtonsDelegate> barDelegate_;
    QListView* list_;
    QStandardItemModel* rows_;
    QPointer<ContactDetailController> controller_;
};

class ContactsPage final : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Opens the editor for a contact (null: a new one).
        std::function<void(const WANContact& contact)> editContact;
        std::function<void(const QString& email, const QString& name)> compose;
    };
    // Over the bridge modules and the first account.
    explicit ContactsPage(Hooks hooks, QObject* parent = nullptr);
    ~ContactsPage() override;

    ContactFolderListWidget* folders() const { return folders_; }
    ContactListWidget* list() const { return list_; }
    ContactDetailWidget* detail() const { return detail_; }
    ContactFolderListController* folderController() const { return folderController_; }
    ContactListController* listController() const { return listController_; }
    ContactDetailController* detailController() const { return detailController_; }
    // A mail of the detail page's list, read-only in a new window of its
    // own at each opening.
    static QWidget* openMailWindow(const WANMail& mail);
    // The folders column's first display: rows and the refresh.
    void start();
    // The window's New on this page: the editor for a new contact.
    void onCreateNew() {
        if (hooks_.editContact) hooks_.editContact(WANContact());
    }

private:
    void posted(const QString& name, const QVariantMap& info);

    Hooks hooks_;
    QPointer<ContactFolderListWidget> folders_;
    QPointer<ContactListWidget> list_;
    QPointer<ContactDetailWidget> detail_;
    ContactFolderListController* folderController_ = nullptr;
    ContactListController* listController_ = nullptr;
    ContactDetailController* detailController_ = nullptr;
    std::unique_ptr<QAbstractItemModel> folderChanges_;
    bool started_ = false;
};

}  // namespace kvm
