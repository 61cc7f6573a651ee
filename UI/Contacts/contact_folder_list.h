// The contacts page's folder column: the account's contact folders (types
// 100 and 104) in two titled groups, the built-in "all" and "ungrouped"
// first, the other folders and the groups after them. Choosing a folder
// posts "kSelectedContactFolderNotification"; a group (type 104) offers a
// rename. The first display asks the service for the contacts of every
// folder. The controller decides; its view only shows rows and forwards
// clicks. GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/records/wan_account.h"
#include "bridge/records/wan_folder.h"

class QAbstractItemModel;

namespace kvm {

inline constexpr char kSelectedContactFolderNotification[] = "kSelectedContactFolderNotification";
inline constexpr char kSelectedContactFolderKey[] = "kSelectedContactFolderKey";

inline constexpr int kPersonalFolderType = 100;
inline constexpr int kBlacklistFolderType = 102;
inline constexpr int kContactGroupType = 104;

// One row of the column: a group's header or a folder.
struct ContactFolderRow {
    bool header = false;
    int group = 0;
    QString title;  // shown text
    WANFolder folder;
};

// 1 for the built-ins ("all" and "ungrouped" of type 100, any type 105), 2
// for the rest.
int contactFolderGroup(const QString& name, int type);
// The rows of these folders: each group's header then its folders, sorted
// (group 1 by "all", "ungrouped", "star contact"; group 2 by type, then
// name).
QList<ContactFolderRow> contactFolderRows(const QList<WANFolder>& folders);
// The refresh batches: at most five folders each, in order; an empty list
// is one empty batch.
template <class T>
QList<QList<T>> contactRefreshBatches(const QList<T>& items) {
    QList<QList<T>> batches;
    const qsizetype count = items.isEmpty() ? 1 : (items.size() - 1) / 5 + 1;
    for (qsizetype i = 0; i < count; ++i) batches.append(items.mid(i * 5, 5));
    return batches;
}
// Asks the core to refresh the contacts of every contact folder but "all",
// in those batches.
void refreshContactFolders(const std::function<QList<WANFolder>()>& contactFolders,
                           const std::function<void(const QList<WANFolder>& batch)>& refresh);
// The name a rename sends: none when the text is empty or blank, since a
// group without a name cannot be told from another.
std::optional<QString> contactFolderRenameText(const QString& typed);

class ContactFolderListView {
public:
    virtual ~ContactFolderListView() = default;
    virtual void showRows(const QList<ContactFolderRow>& rows) = 0;
    virtual void selectRow(int row) = 0;
    // The rename sheet over the folder's current name; `done` gets the
    // text when the user confirms.
    virtual void askRename(const QString& current, std::function<void(const QString&)> done) = 0;
};

// What the column reads and asks of the core (the bridge in the program).
struct ContactFolderSource {
    std::function<QList<WANFolder>()> personalFolders;  // types 104 and 100
    std::function<QList<WANFolder>()> contactFolders;   // every contact folder
    std::function<void(const QList<WANFolder>& batch)> refresh;
    std::function<void(const WANFolder& folder, const QString& name)> rename;
};

class ContactFolderListController : public QObject {
    Q_OBJECT

public:
    ContactFolderListController(ContactFolderListView& view, ContactFolderSource source, QObject* parent = nullptr);

    // Builds the rows and sends the refresh of every folder but "all".
    void start();
    // The folders changed in the database: rows again, selection kept.
    void reload();
    const QList<ContactFolderRow>& rows() const { return rows_; }
    bool canSelect(int row) const;
    void rowSelected(int row);
    // Whether a right click on the row shows the rename menu.
    bool hasMenu(int row) const;
    void renameRow(int row);
    // Renames the group the menu was opened on, wherever its row is now
    // (the rows may reload while the menu is open); nothing when it is
    // gone or no longer a group.
    void renameFolder(const WANFolder& folder);

private:
    ContactFolderListView& view_;
    ContactFolderSource source_;
    QList<ContactFolderRow> rows_;
    QString selectedFolderId_;
    int selectedType_ = -1;
};

// The program's source, over the folder and contact modules.
ContactFolderSource bridgeContactFolderSource(QObject* receiver);

}  // namespace kvm
