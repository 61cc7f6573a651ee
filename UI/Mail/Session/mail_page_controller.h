// The mail page of the main window: three columns of one split view, the
// folders on the left, the session list in the middle and the reading pane
// on the right. The left column is the full folder sidebar (show mode 0)
// or the compact folder list (mode 1), both over the one folder-list
// presenter the page owns; the session list's header switches between them.
// A calendar conversation chosen in the list shows its invitation view in
// the right column instead of the reading pane. The page refreshes the
// current folder or tag when the window asks, and keeps the show mode and
// the column widths in the setting centre ("UISetting.values.
// KVMMailPageShowingMode", "UISetting.values.KVMMailPageSubviews").
//
// The middle column, the reading pane and the invitation view come from
// seams; without them the page shows stand-ins. GUI thread.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>

#include "Biz/MainWindow/skeleton_page.h"
#include "Biz/Router/page_router.h"
#include "UI/Mail/Session/folder_sidebar_core.h"
#include "bridge/records/wan_tag.h"

class QSplitter;

namespace biz {
class UISettingCenter;
}  // namespace biz
namespace zorvel_gen {
class FolderListPresenter;
}

namespace mailsession {

class CompactFolderListController;
class CompactFolderListWidget;
class FolderSidebarController;
class FolderSidebarWidget;

// What the page asks of the program beyond the sidebars' needs.
class MailPageCore : public FolderSidebarCore {
public:
    using FolderSidebarCore::FolderSidebarCore;

    // The folder-list presenter of the first account (null without one).
    virtual std::shared_ptr<zorvel_gen::FolderListPresenter> createFolderListPresenter();
    // Fetches new mail of a folder or of a tag for the first account;
    // `finished` runs once on the GUI thread when the answer arrives,
    // success or failure alike, while `receiver` lives.
    virtual void refreshMailForFolder(const WANFolder& folder, QObject* receiver, Done finished);
    virtual void refreshMailForTag(const WANTag& tag, QObject* receiver, Done finished);
    // Syncs the first account's tags; the answer is not awaited.
    virtual void refreshTags();

    // Application addresses (the compose route of both sidebars) open
    // through the window's page router while it lives.
    void setPageRouter(biz::PageRouter* router) { router_ = router; }
    void openURL(const QString& url) override;

private:
    QPointer<biz::PageRouter> router_;
};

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
    // The middle column; null: an empty list stand-in.
    std::function<QWidget*(const SessionListHooks& hooks, QWidget* parent)> sessionList;
    // The reading pane; null: `MailReadingPaneStandIn`.
    std::function<QWidget*(QWidget* parent)> readingPane;
    // The invitation view of one calendar conversation; null: a stand-in
    // naming its subject.
    std::function<QWidget*(const WANSession& session, QWidget* parent)> calendarSession;
};

// Until the reader exists: the subject of the session or mail the list
// announces (`kSessionSelected`), as plain text.
class MailReadingPaneStandIn : public QLabel {
    Q_OBJECT

public:
    explicit MailReadingPaneStandIn(QWidget* parent = nullptr);
};

class KVMMailPageViewController : public QWidget, public biz::SkeletonPage {
    Q_OBJECT

public:
    static constexpr const char* kShowingModeKey = "KVMMailPageShowingMode";
    static constexpr const char* kSubviewsKey = "KVMMailPageSubviews";
    static constexpr int kLeftMinWidth = 180;
    static constexpr int kCompactLeftWidth = 64;
    static constexpr int kMiddleMinWidth = 320;
    static constexpr int kRightMinWidth = 600;
    static QList<int> defaultWidths() { return {180, 320, 778}; }
    // A crawler-time or folderless refresh ends after 3 s, a folder's or a
    // tag's 1 s after its answer.
    static constexpr int kIdleRefreshMs = 3000;
    static constexpr int kAnsweredRefreshMs = 1000;

    // Loads the page at once: the presenter, the observers and the layout
    // of the stored show mode.
    KVMMailPageViewController(MailPageCore& core, biz::UISettingCenter& settings, MailPageSeams seams = {},
                              QWidget* parent = nullptr);
    ~KVMMailPageViewController() override;

    QWidget* mainView() override { return this; }
    QIcon normalIcon() const override;
    QIcon highlightedIcon() const override;
    void onCreateNew() override;
    void onRefresh() override { refreshData(); }

    quint64 showMode() const { return showMode_; }
    // Stores the mode at once; the layout follows `setupWithShowMode`.
    void setShowMode(quint64 mode);
    // Lays the columns out for mode 0 or 1; other modes change nothing.
    void setupWithShowMode(quint64 mode);
    // The header's folder-list button: mode 0 and 1 swap.
    void toggleFolderList();

    void saveSubviewPositions();
    void restoreSubviewPositions();
    void refreshData();

    QSplitter* splitView() const { return splitView_; }
    QWidget* splitContainerView1() const { return containers_[0]; }
    QWidget* splitContainerView2() const { return containers_[1]; }
    QWidget* splitContainerView3() const { return containers_[2]; }
    // The widget each column shows now.
    QWidget* shownView(int column) const;

    const std::shared_ptr<zorvel_gen::FolderListPresenter>& folderListPresenter() const { return presenter_; }
    FolderSidebarController* folderViewController();
    FolderSidebarWidget* folderView();
    CompactFolderListController* simpleMailFolderViewController();
    CompactFolderListWidget* simpleMailFolderView();
    QWidget* sessionListView();
    QWidget* sessionDetailView();
    QWidget* mailCalendarSessionView() const { return calendarView_; }

    // The active sidebar's current folder and tag.
    WANFolder currentFolder() const;
    WANTag currentTag() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onMailSessionSelected(const QVariantMap& info);
    void showInColumn(int column, QWidget* view);
    void finishRefreshAfter(int ms);

    MailPageCore& core_;
    biz::UISettingCenter& settings_;
    MailPageSeams seams_;
    std::shared_ptr<zorvel_gen::FolderListPresenter> presenter_;
    QSplitter* splitView_ = nullptr;
    QWidget* containers_[3] = {};
    std::unique_ptr<FolderSidebarController> folderController_;
    FolderSidebarWidget* folderView_ = nullptr;
    std::unique_ptr<CompactFolderListController> compactController_;
    CompactFolderListWidget* compactView_ = nullptr;
    QWidget* sessionList_ = nullptr;
    QWidget* readingPane_ = nullptr;
    QPointer<QWidget> calendarView_;
    quint64 showMode_ = 0;
};

}  // namespace mailsession
