// The folder sidebar's decisions: which presenter list it shows, what a
// selection or a click posts and fetches, the collapse of sections and
// folders, favourites, the default selection and the reload after a full
// resynchronisation. It talks to an abstract view (the widget implements
// it) and reaches the program through `FolderSidebarCore`; delays run on
// the interface clock. GUI thread; a core notification may arrive on any
// thread and is moved to the GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "UI/Mail/Session/folder_sidebar_core.h"
#include "UI/Mail/Session/folder_sidebar_rows.h"

namespace acd {
class FilterSortProxyModel;
}
namespace bridge {
class ACDItemModel;
}
namespace zorvel_gen {
class FolderListPresenter;
}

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
};

class FolderSidebarController : public QObject {
    Q_OBJECT

public:
    explicit FolderSidebarController(FolderSidebarCore& core, QObject* parent = nullptr);
    ~FolderSidebarController() override;

    void setView(FolderSidebarView* view) { view_ = view; }
    void setFolderListPresenter(std::shared_ptr<zorvel_gen::FolderListPresenter> presenter);
    const std::shared_ptr<zorvel_gen::FolderListPresenter>& folderListPresenter() const { return presenter_; }

    // Shows the presenter's list; `pause` an empty one (the compact list
    // is shown instead).
    void setupDataForAccount();
    void pause();

    // The view is ready: observe full resynchronisations and select the
    // inbox among the favourites half a second later.
    void viewDidLoad();

    FolderSidebarRows* rows() { return &rows_; }
    FolderSidebarCore& core() { return core_; }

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
    void selectRowObject(int row);

    FolderSidebarCore& core_;
    FolderSidebarView* view_ = nullptr;
    std::shared_ptr<zorvel_gen::FolderListPresenter> presenter_;
    std::unique_ptr<bridge::ACDItemModel> sectioned_;
    std::shared_ptr<acd::FilterSortProxyModel> blank_;
    FolderSidebarRows rows_;
    WANFolder currentFolder_;
    WANTag currentTag_;
    qint64 lastSelectedRow_ = -1;
    qint64 inboxRowIndex_ = -1;
    bool observing_ = false;
};

}  // namespace mailsession
