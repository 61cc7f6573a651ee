// The calendar page of the main window: the calendar folders on the left
// (check boxes hide a folder's events, the colour menu recolours it) and the
// detail on the right: the month title, the week/month switch, previous,
// today and next, over the week or the month view. The page's docker icons
// show today's day of the month. Deletes ask as the event's kind needs and
// a refused one shows a failure toast; forwarding opens a compose window.
// Every outside call goes through `CalendarPageSeams`, filled by the
// program's composition root; an unset seam is reported once by name and
// its command is not offered. GUI thread.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Infrastructure/Shell/skeleton_page.h"
#include "UI/Calendar/Grid/calendar_grid_env.h"
#include "UI/Calendar/Shared/calendar_view_date.h"
#include "bridge/records/wan_folder.h"

class QAbstractButton;
class QLabel;
class QSplitter;
class QStackedWidget;
class QTreeView;

namespace biz {
class UISettingCenter;
}

namespace calendarui {

class KVMCalendarWeeklyViewController;
class KVMCalendarMonthlyViewController;

struct CalendarPageSeams {
    CalendarGridEnv grid;
    // The account the page's refresh works for (the others use the first).
    std::function<std::optional<WANAccount>()> activeAccount;
    std::function<QList<WANFolder>(const WANAccount&)> calendarFolders;
    // The live list of the account's calendar folders, one top row per
    // folder kind (its value the kind) and the kind's folders under it, each
    // giving its `WANFolder` under the list's object role: the folder list
    // shows its rows.
    std::function<std::unique_ptr<QAbstractItemModel>(const WANAccount&)> folderModel;
    std::function<void(const WANFolder&, const WANAccount&)> refreshFolder;
    // The hidden folders (the views' filter).
    std::function<QSet<quint64>(const WANAccount&)> hiddenFolders;
    std::function<void(const QSet<quint64>&, const WANAccount&)> setHiddenFolders;
    std::function<void(const QColor&, quint64 folderRid)> assignColor;
    // "quenrak://calendar/create".
    std::function<void()> createNew;
    // Asks for an .ics file and adds it as a system calendar; true when one
    // was added. Unset: no import is offered.
    std::function<bool(QWidget* parent)> importCalendarFile;
    // Asks the system calendars again (their new calendars become folders).
    std::function<void()> refreshSystemCalendars;
    std::function<void(const WANCalendarEvent&, const WANCalendarInstance&)> forward;
    // A delete: `scope` 0 the whole item, 1 the changed event only, 2 this
    // occurrence only; `failed` runs on the GUI thread when it is refused.
    std::function<void(int scope, const WANCalendarEvent&, const WANCalendarInstance&, std::function<void()> failed)> remove;
    biz::UISettingCenter* settings = nullptr;
};

// The delete dialog's answer seam (window-modal question); tests answer it.
// `buttons` in order; answers the index pressed, -1 for none.
using AskBlock = std::function<int(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons)>;

class KVMCalendarDetailViewController : public QWidget, public KVMCalendarOperationDelegate {
    Q_OBJECT

public:
    KVMCalendarDetailViewController(CalendarPageSeams& seams, QWidget* parent = nullptr);
    ~KVMCalendarDetailViewController() override;

    void switchToWeeklyView();
    void showWeeklyView();
    void showMonthlyView();
    int currentMode() const { return mode_; }
    void stepDay(int segment);  // 0 previous, 1 today, 2 next
    void updateViewDate(const QDateTime& date);
    QString title() const;
    KVMCalendarWeeklyViewController* weeklyViewController() const;
    KVMCalendarMonthlyViewController* monthlyViewController() const;
    QAbstractButton* modeButton(int mode) const;
    QAbstractButton* stepButton(int segment) const;
    void setAsk(AskBlock ask) { ask_ = std::move(ask); }
    // The shown views read their occurrences again (the system calendars'
    // too).
    void refreshViews();

    void didDeleteCalendar(const WANCalendar& calendar, const WANCalendarEvent& event, const WANCalendarInstance& instance,
                           bool shouldConfirm) override;
    void didForwardCalendar(const WANCalendar& calendar, const WANCalendarEvent& event,
                            const WANCalendarInstance& instance) override;

private:
    void setMode(int mode);
    void modeToggled(int mode, bool checked);
    void runDelete(int scope, const WANCalendarEvent& event, const WANCalendarInstance& instance);

    CalendarPageSeams& seams_;
    AskBlock ask_;
    QLabel* title_ = nullptr;
    QList<QAbstractButton*> modes_;
    QList<QAbstractButton*> steps_;
    QStackedWidget* content_ = nullptr;
    QPointer<KVMCalendarWeeklyViewController> week_;
    QPointer<KVMCalendarMonthlyViewController> month_;
    QDateTime anchor_;
    int mode_ = -1;
};

class KVMCalendarFolderRows;

class KVMCalendarFolderViewController : public QWidget {
    Q_OBJECT

public:
    KVMCalendarFolderViewController(CalendarPageSeams& seams, QWidget* parent = nullptr);
    ~KVMCalendarFolderViewController() override;
    // Follows the first account's live folder list (once it is known) and
    // reads the checks and colours again.
    void reloadFolders();
    QTreeView* tree() const { return tree_; }
    // The rows shown; null until the live list is followed.
    KVMCalendarFolderRows* rows() const { return rows_.get(); }
    QAbstractButton* createButton() const { return create_; }
    QAbstractButton* importButton() const { return import_; }
    // Runs after a calendar file was imported.
    std::function<void()> imported;
    // The colour chooser of a folder row, in a popover at the pointer.
    void chooseColor(quint64 folderRid, const QPoint& globalPos);
    QWidget* colorChooser() const { return chooser_; }
    void setFolderColor(quint64 folderRid, const QColor& color);

private:
    void setChecked(quint64 folderRid, bool checked);
    void followFolderModel();

    CalendarPageSeams& seams_;
    QTreeView* tree_ = nullptr;
    std::unique_ptr<QAbstractItemModel> folderModel_;
    std::unique_ptr<KVMCalendarFolderRows> rows_;
    QAbstractButton* create_ = nullptr;
    QAbstractButton* import_ = nullptr;
    QPointer<QWidget> chooser_;
};

class KVMCalendarPageViewController : public QWidget, public biz::SkeletonPage {
    Q_OBJECT

public:
    explicit KVMCalendarPageViewController(CalendarPageSeams seams, QWidget* parent = nullptr);
    ~KVMCalendarPageViewController() override;

    QWidget* mainView() override { return this; }
    QIcon normalIcon() const override;
    QIcon highlightedIcon() const override;
    void willShowPage() override;
    // Asks the system calendars again and reads the views again once the
    // service has had the time to take new calendars.
    void refreshSystemCalendars();
    void onCreateNew() override;
    void onRefresh() override;
    void refreshData();
    // The search result: the week of the event's day with it focused.
    void onSpotlightEventClick(const WANCalendarEvent& event);

    KVMCalendarFolderViewController* folderViewController();
    KVMCalendarDetailViewController* detailViewController();
    QSplitter* splitter() const { return split_; }
    CalendarPageSeams& seams() { return seams_; }
    // The icon's glyph with a day number, as the docker shows it.
    static QIcon dayIcon(int day, const QColor& glyph);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void makeChildren();
    void saveSubviewPositions();
    void restoreSubviewPositions();

    CalendarPageSeams seams_;
    QSplitter* split_ = nullptr;
    QPointer<KVMCalendarFolderViewController> folders_;
    QPointer<KVMCalendarDetailViewController> detail_;
};

}  // namespace calendarui
