// The mail page's widget, the first page of the main window: three columns
// of one split view, the folders on the left, the session list in the
// middle and the reading pane on the right, the reading pane taking up
// changes of the window's width. It does what the page's controller decides
// and restores the column widths at each showing and stores them at each
// hiding. The middle column, the reading pane and the invitation view come
// from seams; one the program leaves unset is reported once and its column
// stays empty. GUI thread.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "Infrastructure/Shell/skeleton_page.h"
#include "UI/Mail/Session/mail_page_controller.h"

class QSplitter;

namespace mailsession {

class CompactFolderListWidget;
class FolderSidebarWidget;

// What the page gives the session list it hosts.
struct SessionListHooks {
    // Whether sessions may be dragged onto folders: only while the full
    // sidebar is shown.
    std::function<bool()> canDragSession;
    // The header's folder-list button: switches the show mode.
    std::function<void()> folderListHideShowToggled;
    // Whether the compact folder list is shown (the header's folded state).
    std::function<bool()> isFolderListFolded;
};

struct MailPageSeams {
    // The middle column; null: reported as an unset seam, an empty column.
    std::function<QWidget*(const SessionListHooks& hooks, QWidget* parent)> sessionList;
    // The reading pane; null: reported as an unset seam, an empty column.
    std::function<QWidget*(QWidget* parent)> readingPane;
    // The invitation view of one calendar conversation; null: reported as
    // an unset seam, an empty column.
    std::function<QWidget*(const WANSession& session, QWidget* parent)> calendarSession;
};

class KVMMailPageViewController : public QWidget, public biz::SkeletonPage, public MailPageView {
    Q_OBJECT

public:
    static constexpr const char* kShowingModeKey = MailPageController::kShowingModeKey;
    static constexpr const char* kSubviewsKey = MailPageController::kSubviewsKey;

    // Loads the page at once: the presenter, the observers and the layout
    // of the stored show mode.
    KVMMailPageViewController(MailPageCore& core, biz::UISettingCenter& settings, MailPageSeams seams = {},
                              QWidget* parent = nullptr);
    ~KVMMailPageViewController() override;

    MailPageController& controller() { return *controller_; }

    QWidget* mainView() override { return this; }
    QIcon normalIcon() const override;
    QIcon highlightedIcon() const override;
    void onCreateNew() override { controller_->onCreateNew(); }
    void onRefresh() override { controller_->refreshData(); }

    quint64 showMode() const { return controller_->showMode(); }
    void toggleFolderList() { controller_->toggleFolderList(); }
    WANFolder currentFolder() const { return controller_->currentFolder(); }
    WANTag currentTag() const { return controller_->currentTag(); }
    const std::shared_ptr<WANFolderListPresenter>& folderListPresenter() const {
        return controller_->folderListPresenter();
    }

    QSplitter* splitView() const { return splitView_; }
    QWidget* splitContainerView1() const { return containers_[0]; }
    QWidget* splitContainerView2() const { return containers_[1]; }
    QWidget* splitContainerView3() const { return containers_[2]; }
    // The widget each column shows now.
    QWidget* shownView(int column) const;

    FolderSidebarController* folderViewController() { return controller_->folderViewController(); }
    CompactFolderListController* simpleMailFolderViewController() { return controller_->simpleMailFolderViewController(); }
    // The sidebars' widgets, made on first use.
    FolderSidebarWidget* folderView();
    CompactFolderListWidget* simpleMailFolderView();
    QWidget* sessionListView();
    QWidget* sessionDetailView();
    QWidget* mailCalendarSessionView() const { return calendarView_; }
    // A column of its own for the invitation views, for a host that lays
    // the columns out itself and swaps the right one by its own rules:
    // made on the first call; from then on a calendar conversation's view
    // goes there and the reading pane stays in the right column, and the
    // columns' minimum widths are the host's.
    QWidget* calendarColumn();

    // The controller's view.
    void layoutShowMode(quint64 mode) override;
    void showReadingPane() override;
    void showCalendarSession(const WANSession& session) override;
    QList<int> columnWidths() const override;
    void placeColumns(int left, int middle) override;
    void refreshDidFinish() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showInColumn(int column, QWidget* view);

    std::unique_ptr<MailPageController> controller_;
    MailPageSeams seams_;
    QSplitter* splitView_ = nullptr;
    QWidget* containers_[3] = {};
    QPointer<FolderSidebarWidget> folderView_;
    QPointer<CompactFolderListWidget> compactView_;
    QWidget* sessionList_ = nullptr;
    QWidget* readingPane_ = nullptr;
    QPointer<QWidget> calendarView_;
    QPointer<QWidget> calendarColumn_;
    int hostLeftMinimum_ = MailPageController::kLeftMinWidth;
};

}  // namespace mailsession
