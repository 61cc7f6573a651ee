// The compact folder list of the mail page's narrow mode: one 40-point row
// per folder or tag of the presenter's list (no sections), an icon with
// the name as its tool tip and a red dot for unread mail. Choosing a row
// posts the folder or tag like the sidebar, fetches the folder's mail and
// records the visit. The controller talks to an abstract view and reaches
// the program through the sidebar's core; the default selection runs on
// the interface clock. GUI thread. The list's controller, its rows' look
// and its delegate are `CompactFolderListController`, `CompactFolderRowLook`
// and `CompactFolderDelegate`: the decisions apart from the painting.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

#include "UI/Mail/Session/folder_sidebar_core.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_tag.h"

namespace acd {
class FilterSortProxyModel;
}
namespace bridge {
class ACDItemModel;
}
class WANFolderListPresenter;

namespace mailsession {

// What one row shows.
struct CompactFolderRowLook {
    QString displayName;  // the tool tip
    QString glyph;
    QColor glyphColor;
    bool dot = false;
};
// A row of a folder or a tag; any other object shows nothing.
CompactFolderRowLook compactRowLook(const WANFolder& folder);
CompactFolderRowLook compactRowLook(const WANTag& tag);
CompactFolderRowLook compactRowLook(const QVariant& object);
// The row's icon, 24 x 24.
QImage compactRowIcon(const CompactFolderRowLook& look);

class CompactFolderListView {
public:
    virtual ~CompactFolderListView() = default;
    virtual int selectedRow() const = 0;
    virtual void selectRow(int row) = 0;
    virtual void reloadRows() = 0;
};

class CompactFolderListController : public QObject {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 40;

    explicit CompactFolderListController(FolderSidebarCore& core, QObject* parent = nullptr);
    ~CompactFolderListController() override;

    void setView(CompactFolderListView* view) { view_ = view; }
    void setFolderListPresenter(std::shared_ptr<WANFolderListPresenter> presenter) {
        presenter_ = std::move(presenter);
    }

    // The rows: the bridge's item model over the presenter's list.
    bridge::ACDItemModel* rows() const { return rows_.get(); }

    void viewDidLoad();
    void setupDataForAccount();
    void pause();

    void tableViewSelectionDidChange();
    void setSelectedFolder(const WANFolder& folder);
    void setSelectedTag(const WANTag& tag);
    const WANFolder& currentFolder() const { return currentFolder_; }
    const WANTag& currentTag() const { return currentTag_; }
    void setCurrentFolder(const WANFolder& folder) { currentFolder_ = folder; }
    void setCurrentTag(const WANTag& tag) { currentTag_ = tag; }

    void setupDefaultSelecteRow();
    void onCreateNew();
    qint64 inboxRowIndex() const { return inboxRowIndex_; }

private:
    void noteInboxRow();

    FolderSidebarCore& core_;
    CompactFolderListView* view_ = nullptr;
    std::shared_ptr<WANFolderListPresenter> presenter_;
    std::unique_ptr<bridge::ACDItemModel> rows_;
    std::shared_ptr<acd::FilterSortProxyModel> blank_;
    WANFolder currentFolder_;
    WANTag currentTag_;
    qint64 inboxRowIndex_ = 0;
};

}  // namespace mailsession
