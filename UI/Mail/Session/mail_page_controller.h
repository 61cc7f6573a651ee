// The mail page's decisions: which folder list the left column shows (the
// full sidebar in show mode 0, the compact list in mode 1, both over the
// one folder-list presenter the page owns), what the right column shows for
// a selection (the reading pane, or a calendar conversation's invitation
// view), how a refresh asked by the window runs and when it is reported
// done, and the show mode and column widths kept in the setting centre
// ("UISetting.values.KVMMailPageShowingMode", "UISetting.values.
// KVMMailPageSubviews"). It talks to an abstract view (the page's widget
// implements it) and reaches the program through `MailPageCore`; delays run
// on the interface clock. GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>

#include "Infrastructure/Shell/page_router.h"
#include "UI/Mail/Session/folder_sidebar_core.h"
#include "bridge/records/wan_tag.h"

namespace biz {
class UISettingCenter;
}
class WANFolderListPresenter;

namespace mailsession {

class CompactFolderListController;
class FolderSidebarController;

// What the page asks of the program beyond the sidebars' needs.
class MailPageCore : public FolderSidebarCore {
public:
    using FolderSidebarCore::FolderSidebarCore;

    // The folder-list presenter of the first account (null without one).
    virtual std::shared_ptr<WANFolderListPresenter> createFolderListPresenter();
    // Fetches new mail of a folder or of a tag for the first account;
    // `finished` runs once on the GUI thread when the answer arrives,
    // success or failure alike, while `receiver` lives (at once when there
    // is no mail module to ask).
    virtual void refreshMailForFolder(const WANFolder& folder, QObject* receiver, Done finished);
    virtual void refreshMailForTag(const WANTag& tag, QObject* receiver, Done finished);
    // Syncs the first account's folders and its tags; the answers are not
    // awaited.
    virtual void refreshFolderList() { refreshAllFolders(); }
    virtual void refreshTags();

    // Application addresses (the compose route of both sidebars) open
    // through the window's page router while it lives.
    void setPageRouter(biz::PageRouter* router) { router_ = router; }
    void openURL(const QString& url) override;

private:
    QPointer<biz::PageRouter> router_;
};

class MailPageView {
public:
    virtual ~MailPageView() = default;
    // The left column under the mode's width rule with the mode's folder
    // list (the full sidebar for 0, the compact list for 1), the session
    // list in the middle and the reading pane on the right.
    virtual void layoutShowMode(quint64 mode) = 0;
    virtual void showReadingPane() = 0;
    // An invitation view made for this calendar conversation.
    virtual void showCalendarSession(const WANSession& session) = 0;
    // The widths of the left, middle and right columns.
    virtual QList<int> columnWidths() const = 0;
    // The left and middle columns' widths; the reading pane takes the rest.
    virtual void placeColumns(int left, int middle) = 0;
    // The refresh the window asked for has ended.
    virtual void refreshDidFinish() = 0;
};

class MailPageController : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kShowingModeKey = "KVMMailPageShowingMode";
    static constexpr const char* kSubviewsKey = "KVMMailPageSubviews";
    static constexpr int kLeftMinWidth = 180;
    static constexpr int kCompactLeftWidth = 64;
    static constexpr int kMiddleMinWidth = 320;
    // The three columns' minimums fit a 1024-pixel screen with the full
    // folder list: the reading pane gives way first.
    static constexpr int kRightMinWidth = 520;
    static QList<int> defaultWidths() { return {180, 320, 778}; }
    // A crawler-time or folderless refresh ends after 3 s, a folder's or a
    // tag's 1 s after its answer.
    static constexpr int kIdleRefreshMs = 3000;
    static constexpr int kAnsweredRefreshMs = 1000;

    MailPageController(MailPageCore& core, biz::UISettingCenter& settings, QObject* parent = nullptr);
    ~MailPageController() override;

    void setView(MailPageView* view) { view_ = view; }
    // The view is ready: the presenter, the selection observer and the
    // layout of the stored show mode.
    void viewDidLoad();

    quint64 showMode() const { return showMode_; }
    // Stores the mode at once; the layout follows `setupWithShowMode`.
    void setShowMode(quint64 mode);
    // Lays the columns out for mode 0 or 1; other modes change nothing.
    void setupWithShowMode(quint64 mode);
    // The session header's folder-list button: modes 0 and 1 swap.
    void toggleFolderList();
    // Sessions are dragged onto folders only while the full sidebar shows.
    bool canDragSession() const { return showMode_ == 0; }

    // The stored widths when they are three, else the defaults.
    static QList<int> storedWidths(const QVariant& stored);
    // The stored mode; absent or other than 0 and 1 counts as 0.
    static quint64 storedShowMode(const QVariant& stored);
    void saveSubviewPositions();
    void restoreSubviewPositions();

    void refreshData();
    void onCreateNew();
    // `kSessionSelected`: the right column for the announced selection.
    void onMailSessionSelected(const QVariantMap& info);

    const std::shared_ptr<WANFolderListPresenter>& folderListPresenter() const { return presenter_; }
    // Made on first use over the page's presenter.
    FolderSidebarController* folderViewController();
    CompactFolderListController* simpleMailFolderViewController();
    MailPageCore& core() { return core_; }

    // The active sidebar's current folder and tag.
    WANFolder currentFolder() const;
    WANTag currentTag() const;

    // Makes the page's presenter when it has none and the first account
    // exists now, and shows its folders.
    void adoptAccount();

private:
    void finishRefreshAfter(int ms);

    MailPageCore& core_;
    biz::UISettingCenter& settings_;
    MailPageView* view_ = nullptr;
    std::shared_ptr<WANFolderListPresenter> presenter_;
    std::unique_ptr<FolderSidebarController> folderController_;
    std::unique_ptr<CompactFolderListController> compactController_;
    quint64 showMode_ = 0;
};

}  // namespace mailsession
