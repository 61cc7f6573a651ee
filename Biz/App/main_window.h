// The main window: a header (the page docker, the account's avatar, the
// feedback and refresh buttons, the send progress) above the pages, which
// share one content area. The mail page shows the folder sidebar, the
// session list (the shell plugs it in, `makeSessionList`) and the reading
// pane. The calendar and contacts pages are notes until their screens
// exist. The refresh button refreshes the shown page and turns until the
// page reports the end or another page is shown. The menu bar holds the
// navigation actions (their keys from the store) and the developer menu,
// hidden until the debug key.
// There is no dispatcher object between the application's notices and the
// window: each notice is answered where its action lives (the toasts by a
// `ToastDispatcher` over the content, the pushed selections and the day's
// change here, "calendarShouldSync" and the global keys in the shell, the
// quick search's loss of focus in the quick search itself).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <memory>

#include "Infrastructure/Shell/skeleton_page.h"
#include "Biz/MainWindow/skeleton_pages.h"
#include "Infrastructure/Shell/page_router.h"
#include "Biz/Windows/quick_search_controller.h"
#include "UI/Mail/Session/mail_page_view.h"
#include "bridge/records/wan_account.h"

class QAbstractItemModel;
class QAbstractButton;
class QAction;
class QListView;
class QMenu;
class QLabel;
class QProgressBar;
class QStackedWidget;

namespace kvm {
class KVMMailSessionViewController;
}
namespace calendarui {
class KVMCalendarPageViewController;
struct CalendarPageSeams;
}
namespace zorvel {
class KVMRecoveryViewController;
class ReaderMailSource;
}  // namespace zorvel

namespace biz {

class QuickSearchWindow;
class SendFeedback;
class UISettingCenter;

// The mail page's middle column for `account`: the live session list under
// its header, wired to the page through `hooks`. `settings` may be null.
QWidget* makeSessionList(const WANAccount& account, UISettingCenter* settings,
                         const mailsession::SessionListHooks& hooks, QWidget* parent);

class MainWindow : public QMainWindow, public SkeletonPageDelegate {
    Q_OBJECT

public:
    // `mailSeams` fill the mail page's columns; one left unset is reported
    // as an unset seam and its column stays empty.
    // `nickname`: the account's, whose letters the header avatar shows
    // until its picture comes (none: the address's).
    MainWindow(const QString& account, UISettingCenter& settings, std::shared_ptr<QSettings> store,
               QWidget* parent = nullptr, mailsession::MailPageSeams mailSeams = {}, const QString& nickname = {});
    ~MainWindow() override;
    SkeletonPages& pages() { return *pages_; }
    QAbstractButton* dockerButton(int page) const;
    QWidget* currentPage() const;
    QMenu* developerMenu() const { return developer_; }
    // The developer menu's switch to the navigator form of the window.
    QAction* navigatorFormAction() const { return navigatorForm_; }
    QAbstractButton* feedbackButton() const { return feedbackButton_; }
    // The account's avatar in the header: opens the preferences on the
    // Account pane.
    QAbstractButton* avatarButton() const { return avatarButton_; }

    // The create routes of the screens, held for the window's life; the
    // mail page's compose requests go through it.
    void setPageRouter(std::unique_ptr<PageRouter> router);
    PageRouter* pageRouter() const { return pageRouter_.get(); }
    QProgressBar* sendProgress() const { return progress_; }
    QLabel* sendingIcon() const { return sendingIcon_; }
    // Told of the mail module's sends (the shell registers it).
    SendFeedback* sendFeedback() const { return send_; }
    mailsession::KVMMailPageViewController* mailPage() const { return mailPage_; }
    // The contacts page, null until the page is first shown.
    SkeletonPage* contactsPage() const { return contactsPage_; }
    // How long the contacts page left is kept before its web page is given
    // back (made again when next shown).
    static constexpr qint64 kContactsPageKeptMs = 10'000;
    // The hosted page shown, which the Window menu's New
    // (`SkeletonPage::onCreateNew`) and the refresh button reach; null over
    // a placeholder (the calendar's note until its seams are given).
    SkeletonPage* shownPage() const;
    bool canCreateNew() const;
    QAction* newAction() const { return newAction_; }
    // The calendar page over its seams, in place of its note (its folder
    // list and detail are made when first shown); null until given.
    void setCalendarSeams(calendarui::CalendarPageSeams seams);
    calendarui::KVMCalendarPageViewController* calendarPage() const { return calendarPage_; }
    QAbstractButton* refreshButton() const { return refreshButton_; }
    void onRefreshFinshed(SkeletonPage* page) override;
    // The folder sidebar's list.
    QListView* folderList() const;
    // The mail page's session list (null when the middle column is another
    // widget).
    kvm::KVMMailSessionViewController* sessionList() const;
    // The search a new quick-search window runs, answering while `receiver`
    // (that window) lives.
    void setQuickSearchSource(std::function<QuickSearchController::Search(QObject* receiver)> source) {
        quickSearchSource_ = std::move(source);
    }
    // The find action: closes a visible quick-search window, else opens a
    // new one.
    void toggleQuickSearch();
    // The mail page with the keyboard in its list's search field.
    void findInMailList();
    QuickSearchWindow* quickSearch() const;
    // The developer menu's recovery action: the recovery view in a popover
    // of its own (one at a time; it goes when the popover closes). The
    // view borrows the reader's scheme handler while it lives and gives
    // it `setRecoveryReaderSource`'s source back: that must be the source
    // the program installed on the handler; the action stays disabled
    // until it is given.
    QAction* recoveryAction() const { return recovery_; }
    void setRecoveryReaderSource(std::shared_ptr<zorvel::ReaderMailSource> source);
    zorvel::KVMRecoveryViewController* recoveryView() const;
    void onRecovery();

    // The stored navigation keys changed (the preferences' recorders): the
    // page and search actions take them at once.
    void navigationKeysChanged();

    // The Window menu's Close (Ctrl+W): out of full screen first, otherwise
    // out of sight; the window is hidden, not closed, and the program keeps
    // running (a reopen or the status item shows it again).
    void closeWindow();
    QAction* closeAction() const { return closeAction_; }
    // A double click on the header's free space: maximised, or back to the
    // size it had, on the next turn of the event loop. The window
    // manager's own title bar answers double clicks itself.
    void headerDoubleClicked();
    QWidget* header() const { return header_; }

protected:
    // Tells the page tracker when the window becomes and stops being the
    // active one.
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

signals:
    // The menu's Preferences action.
    void preferencesRequested();
    void accountPreferencesRequested();
    // The Help menu's service pages: "webmail" (the web-mail home page) or
    // "help".
    void servicePageRequested(const QString& page);
    // The developer menu's form switch: the navigator window from the next
    // start on (or the skeleton again).
    void formSwitchRequested(bool navigator);
    // The feedback button or the Help menu's Feedback action.
    void feedbackRequested();
    // The Quenrak menu's Sign Out and Quit.
    void signOutRequested();
    void quitRequested();

private:
    void showPage(int page);
    // The Window menu's New: the shown page's create action.
    void createNew();
    QList<QPair<QAction*, const char*>> navigationActions_;
    void makeContactsPage();
    void releaseContactsPage();
    void updateCalendarIcon();
    // A docker button's icons, its page's `normalIcon` and `highlightedIcon`.
    void setDockerIcons(int page, const QIcon& normal, const QIcon& highlighted);
    static constexpr int kDockerIconSide = 32;
    // The frame is kept in the user defaults under the window's frame name
    // when the window is hidden, stops being the active one or is deleted
    // while shown (Quit), and put back when a window is made.
    void saveFrame();
    static constexpr const char* kFrameKey = "quenrak_window_state_KVMSkeletonWindowController";
    calendarui::KVMCalendarPageViewController* calendarPage_ = nullptr;

    std::shared_ptr<QSettings> store_;
    SkeletonPages* pages_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QList<QAbstractButton*> docker_;
    QMenu* developer_ = nullptr;
    QAction* closeAction_ = nullptr;
    QWidget* header_ = nullptr;
    QAction* navigatorForm_ = nullptr;
    QAbstractButton* feedbackButton_ = nullptr;
    QAbstractButton* avatarButton_ = nullptr;
    std::unique_ptr<PageRouter> pageRouter_;
    QProgressBar* progress_ = nullptr;
    QLabel* sendingIcon_ = nullptr;
    SendFeedback* send_ = nullptr;
    QAbstractButton* refreshButton_ = nullptr;
    // Declared before the page, which uses it.
    std::unique_ptr<mailsession::MailPageCore> mailCore_;
    mailsession::KVMMailPageViewController* mailPage_ = nullptr;
    SkeletonPage* contactsPage_ = nullptr;
    quint64 contactsLeft_ = 0;
    QAction* newAction_ = nullptr;
    std::function<QuickSearchController::Search(QObject*)> quickSearchSource_;
    QPointer<QuickSearchWindow> quickSearch_;
    QAction* recovery_ = nullptr;
    std::shared_ptr<zorvel::ReaderMailSource> recoveryReaderSource_;
    QPointer<QWidget> recoveryView_;
};

}  // namespace biz
