// The navigator form of the main window: a column of tool buttons on the
// left (new item, search, mail, calendar, contacts, help, and the send
// progress under them) and, beside it in one splitter, the panes of the
// current page, each as wide as last left. The column is the splitter's
// first pane and stays; only a page's folder list may be collapsed. The
// panes are the program's screens (`Hooks::makePane`); the window follows
// the session list's selection to swap the mail page's reader for a
// calendar conversation's invitations. The decisions are `NavigatorPages`'
// and `NewHover`'s. GUI thread.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QToolButton>
#include <functional>
#include <memory>

#include "Biz/Navigator/navigator_pages.h"
#include "Biz/Navigator/new_hover.h"
#include "Biz/Windows/quick_search_controller.h"
#include "UI/Components/Common/kvm_buttons.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class WANMailSendStatusListener;
namespace calendarui {
class KVMCalendarOutlineViewController;
}

namespace biz {

class KVMNavigatorOverlayView;
class NewHoverWindow;
class QuickSearchWindow;
class UISettingCenter;

// Named for its form beside the skeleton's `MainWindow`; its frame is kept
// under its class name, as every window's is
// ("quenrak_window_state_biz::NavigatorWindow").
class NavigatorWindow : public QMainWindow, public NavigatorView, public KVMTrackingMouseButtonDelegate {
    Q_OBJECT

public:
    // The editors the new-item commands open and the feedback window (seams
    // of the shell).
    struct Hooks {
        std::function<void()> composeMail;
        std::function<void()> newEvent;
        std::function<void()> newContact;
        std::function<void()> feedback;
        // The service's web-mail home page and its help page, in the
        // desktop's browser; unset: not offered.
        std::function<void()> homePage;
        std::function<void()> showHelp;
        // The widget of a page's pane, made by its screen; unset or null:
        // reported as an unset seam, an empty pane.
        std::function<QWidget*(Pane pane)> makePane;
        // Each showing of the calendar page: every calendar folder of the
        // account refreshed from the service.
        std::function<void()> refreshCalendars;
    };
    static constexpr int kColumnWidth = 64;

    NavigatorWindow(const QString& account, UISettingCenter& settings, std::shared_ptr<QSettings> store, Hooks hooks,
                    QWidget* parent = nullptr);
    ~NavigatorWindow() override;

    NavigatorPages& pages() { return *pages_; }
    NewHover& hover() { return *hover_; }
    NewHoverWindow* hoverWindow() const { return hoverWindow_; }
    // The marker beside the mail button (hidden).
    KVMNavigatorOverlayView* overlayView() const { return overlay_; }
    QSplitter* splitter() const { return split_; }
    // The pane widget shown for a pane (made on first use, then kept).
    QWidget* pane(Pane pane);
    // How narrow a pane may get (below its preset width).
    static int minimumPaneWidth(Pane pane);
    QAbstractButton* pageButton(int page) const;
    KVMTrackingMouseButton* newItemButton() const { return newButton_; }
    QAbstractButton* searchButton() const;
    QAbstractButton* helpButton() const { return helpButton_; }
    QMenu* developerMenu() const { return developer_; }
    QAction* navigatorFormAction() const { return navigatorForm_; }
    QProgressBar* sendProgress() const { return progress_; }
    QLabel* sendLabel() const { return sendLabel_; }
    // Told of the mail module's sends (the shell registers it).
    WANMailSendStatusListener* sendListener() const { return sendListener_; }
    void setQuickSearchSource(std::function<QuickSearchController::Search(QObject* receiver)> source) {
        quickSearchSource_ = std::move(source);
    }
    void toggleQuickSearch();
    QuickSearchWindow* quickSearch() const;
    // The debug key: the developer menu in the menu bar, or out again.
    void toggleDebug();
    // The session list's folder-list button: the folder pane collapses to
    // nothing or comes back 160 pixels wide, by its divider; the list keeps
    // its width and the last pane takes up the difference.
    void toggleFolderPane();
    bool isFolderPaneCollapsed() const;
    static constexpr int kFolderPaneWidth = 160;
    // A calendar result chosen elsewhere ("KVMSpotlightEventClick"): the
    // calendar page, in its week view, on the event's day with it focused.
    void showCalendarEvent(const QVariant& event);

    // NavigatorView
    void showPanes(const QList<Pane>& panes) override;
    void replaceLastPane(Pane pane) override;
    void setCheckedPage(int page) override;
    QList<double> paneWidths() const override;
    void showSendProgress(int percent, const QString& label) override;
    void setSendLabel(const QString& text, bool animated) override;
    void setSendIconLooping(bool looping) override;
    void fadeOutSendProgress() override;
    void showToast(bool success, const QString& text) override;

    // KVMTrackingMouseButtonDelegate
    void mouseDidEntered(KVMTrackingMouseButton* button) override;
    void mouseDidExited(KVMTrackingMouseButton* button) override;

    // The calendar button's icon with the day of the month on it.
    static QImage calendarIcon(int day, bool highlighted);
    // The calendar's outline pane, made with the window at width 0; no page
    // shows it.
    calendarui::KVMCalendarOutlineViewController* calendarOutline() const { return calendarOutline_; }

    // The stored navigation keys changed (the preferences' recorders): the
    // buttons take them at once.
    void navigationKeysChanged() { bindKeys(); }

signals:
    void preferencesRequested();
    void formSwitchRequested(bool navigator);
    // The Quenrak menu's Sign Out and Quit.
    void signOutRequested();
    void quitRequested();

protected:
    // Becoming and ceasing to be the active window is told to the page
    // tracker; ceasing also keeps the frame for the next launch.
    void changeEvent(QEvent* event) override;

private:
    void buildColumn(QWidget* column);
    void buildMenus();
    void bindKeys();
    void refreshCalendarButton();
    // The session list's announced selection.
    void selectionAnnounced(const QVariantMap& info);
    void iconCycle();

    std::shared_ptr<QSettings> store_;
    UISettingCenter& settings_;
    Hooks hooks_;
    NavigatorPages* pages_ = nullptr;
    NewHover* hover_ = nullptr;
    NewHoverWindow* hoverWindow_ = nullptr;
    QSplitter* split_ = nullptr;
    QWidget* column_ = nullptr;
    QWidget* holder_ = nullptr;  // hidden home of the panes not shown
    calendarui::KVMCalendarOutlineViewController* calendarOutline_ = nullptr;
    QHash<int, QWidget*> panes_;
    KVMTrackingMouseButton* newButton_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QList<QToolButton*> pageButtons_;
    QToolButton* helpButton_ = nullptr;
    KVMNavigatorOverlayView* overlay_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* sendLabel_ = nullptr;
    QLabel* sendIcon_ = nullptr;
    bool iconLooping_ = false;
    bool iconRunning_ = false;
    QMenu* developer_ = nullptr;
    QAction* navigatorForm_ = nullptr;
    bool debugOn_ = false;
    WANMailSendStatusListener* sendListener_ = nullptr;
    std::function<QuickSearchController::Search(QObject*)> quickSearchSource_;
    QPointer<QuickSearchWindow> quickSearch_;
};

}  // namespace biz
