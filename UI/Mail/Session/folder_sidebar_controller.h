// The folder sidebar's decisions: which presenter list it shows, what a
// selection or a click posts and fetches, the collapse of sections and
// folders, favourites, the default selection and the reload after a full
// resynchronisation; its context menus (`menus`, folder_sidebar_menus.h)
// and drops (`drops`, folder_sidebar_drops.h) are classes of their own. It
// talks to an abstract view (the widget implements
// it) and reaches the program through `FolderSidebarCore`; delays run on
// the interface clock. GUI thread; a core notification may arrive on any
// thread and is moved to the GUI thread. The folder view controller is this
// controller with its widget (`FolderSidebarWidget`): the decisions are
// tested without a display.
#pragma once

#include <QObject>
#include <QPointer>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "UI/Mail/Session/folder_sidebar_core.h"
#include "UI/Mail/Session/folder_sidebar_drops.h"
#include "UI/Mail/Session/folder_sidebar_menus.h"
#include "UI/Mail/Session/folder_sidebar_rows.h"

namespace acd {
class FilterSortProxyModel;
}
namespace bridge {
class ACDItemModel;
}
class WANFolderListPresenter;

namespace mailsession {

class FolderSidebarView {
public:
    virtual ~FolderSidebarView() = default;
    // The selected row, or -1.
    virtual int selectedRow() const = 0;
    // Makes `row` the only selection (which reports the change back).
    virtual void selectRow(int row) = 0;
    virtual void reloadRows() = 0;
    // The width the rows are laid out in.
    virtual int tableWidth() const = 0;
    // The name sheet: a message (text key), a field holding `startText`,
    // OK and Cancel; `accepted` gets the field's text on OK only.
    virtual void askName(const QString& messageKey, const QString& startText,
                         std::function<void(const QString&)> accepted) = 0;
    // The error alert, as a sheet of the sidebar's window.
    virtual void showError(const QString& text) = 0;
};

class FolderSidebarController : public QObject {
    Q_OBJECT

public:
    explicit FolderSidebarController(FolderSidebarCore& core, QObject* parent = nullptr);
    ~FolderSidebarController() override;

    void setView(FolderSidebarView* view) {
        view_ = view;
        menus_.setView(view);
    }
    void setFolderListPresenter(std::shared_ptr<WANFolderListPresenter> presenter);
    const std::shared_ptr<WANFolderListPresenter>& folderListPresenter() const { return presenter_; }

    // Shows the presenter's list; `pause` an empty one (the compact list
    // is shown instead).
    void setupDataForAccount();
    void pause();

    // The view is ready: observe full resynchronisations and select the
    // inbox among the favourites half a second later.
    void viewDidLoad();

    FolderSidebarRows* rows() { return &rows_; }
    FolderSidebarCore& core() { return core_; }
    FolderSidebarMenus& menus() { return menus_; }
    FolderSidebarDrops& drops() { return drops_; }

    bool shouldSelectRow(int row) const;
    int heightOfRow(int row) const;

    void tableViewSelectionDidChange();
    void tableViewDidClickRow();

    void setSelectedFolder(const WANFolder& folder);
    void setSelectedTag(const WANTag& tag);
    const WANFolder& currentFolder() const { return currentFolder_; }
    const WANTag& currentTag() const { return currentTag_; }

    // The arrow of a header, folder or tag row was pressed.
    void expandOrCollapse(int row);
    // The star of a folder or tag row was pressed.
    void updateFavorite(int row);
    void onCreateNew();

    // "WANFolderListGroupTypeCollapsedKey_<group>" of the user defaults.
    static QString groupCollapsedKey(qint64 group);
    bool isGroupCollapsed(qint64 group);
    void updateGroup(qint64 group, bool collapsed);

    void setupDefaultSelecteRow();
    // The core announced a full resynchronisation; any thread.
    void onForceFullSyncOccured();

    qint64 lastSelectedRow() const { return lastSelectedRow_; }
    qint64 inboxRowIndex() const { return inboxRowIndex_; }

private:
    void decorate(FolderSidebarRows::Entry& entry);
    void noteInboxRow();
    // The favourite inbox's row in the rows as they are, -1 when not listed.
    int favouriteInboxRow() const;
    // Chooses the inbox on the next turn when the default selection is
    // still due and no row is selected.
    void chooseInboxOnceShown();
    void selectRowObject(int row);

    // What the user chose last, known by what outlives a refresh of the
    // rows: the row's section and its folder's id or tag's value. The row
    // id tells whether the record itself was replaced (a full folder sync
    // gives every folder row a new one).
    struct Choice {
        qint64 group = -1;
        bool folder = false;
        QString id;
        qint64 rid = 0;
        bool names(const FolderSidebarRows::Entry& entry) const;
    };
    static Choice choiceOf(const FolderSidebarRows::Entry& entry);
    // The chosen object's row as the rows are now, in its own section if
    // listed there, else in another; -1 when not listed.
    int rowOfChoice() const;
    // After each refresh of the rows: the chosen row is selected again when
    // the view moved its selection away from it (removing a selected row
    // makes it select a neighbour by itself), without a post unless the
    // record was replaced, so the list keeps its rows.
    void keepChoice();
    void selectChoiceAt(int row);
    // The chosen object is gone for good: what the view selected instead
    // becomes the choice.
    void followSelection();

    FolderSidebarCore& core_;
    FolderSidebarView* view_ = nullptr;
    std::shared_ptr<WANFolderListPresenter> presenter_;
    std::unique_ptr<bridge::ACDItemModel> sectioned_;
    std::shared_ptr<acd::FilterSortProxyModel> blank_;
    FolderSidebarRows rows_;
    FolderSidebarMenus menus_;
    FolderSidebarDrops drops_;
    WANFolder currentFolder_;
    WANTag currentTag_;
    qint64 lastSelectedRow_ = -1;
    qint64 inboxRowIndex_ = -1;
    bool awaitingDefaultSelection_ = false;
    Choice choice_;
    // The view changed its selection while rows were being refreshed.
    bool movedInRefresh_ = false;
    // A choice missing after a refresh is looked for once more on the next
    // turn: a source may take rows out and put them back in two steps.
    bool choiceCheckDue_ = false;
    // Set while the sidebar selects the chosen row itself.
    bool selectingChoice_ = false;
    bool observing_ = false;
};

}  // namespace mailsession
