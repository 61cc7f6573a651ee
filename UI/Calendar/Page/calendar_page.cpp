/*
 * Builds the calendar page from a folder list and a detail pane with a week and a month view,
 * which reach the rest of the program through the functions in CalendarPageSeams. The page makes
 * both panes on first need and hands them its own seams_ by reference. Dates take a detour: step
 * buttons and clicked search results change the date in KVMCalendarNotificationManager, and the
 * detail pane updates its title on the bus notice. Checks go from the tree through
 * KVMCalendarFolderRows to setHiddenFolders, while colour changes are announced on the bus so that
 * other lists follow too.
 */
#include "UI/Calendar/Page/calendar_page.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsimage_zorvel.h"
#include "UI/Calendar/Shared/calendar_popover.h"
#include "UI/Calendar/Shared/calendar_event_kind.h"
#include "UI/Calendar/Grid/month_view.h"
#include "UI/Calendar/Page/calendar_folder_rows.h"
#include "UI/Calendar/Page/folder_color_chooser.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/kvm_small_views.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Session/focus_ring.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Calendar/Grid/week_view.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "bridge/records/wan_calendar_recurrence.h"

namespace calendarui {
namespace {


QString uiText(const char* key) { return kvm::localized(QString::fromLatin1(key)); }

// Returns the position in `buttons` of the one clicked, or -1 if none of them was. Callers compare
// the result with 0 and 1, so the order of the texts they pass decides what an answer does.
int defaultAsk(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    // Window modality blocks only the parent's window; exec() keeps handling events, so other
    // windows can change data while the question is open.
    box.setWindowModality(Qt::WindowModal);
    QList<QAbstractButton*> made;
    for (const QString& b : buttons) made.push_back(box.addButton(b, QMessageBox::ActionRole));
    box.exec();
    return int(made.indexOf(box.clickedButton()));
}

}  // namespace

// --- detail ---------------------------------------------------------------------

KVMCalendarDetailViewController::KVMCalendarDetailViewController(CalendarPageSeams& seams, QWidget* parent)
    : QWidget(parent), seams_(seams), ask_(defaultAsk) {
    setObjectName(QStringLiteral("calendarDetail"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 0);
    title_ = new QLabel(bar);
    title_->setObjectName(QStringLiteral("calendarTitle"));
    const auto& ui = KVMUIConfiguration::shared();
    title_->setFont(ui.r20Font());
    QPalette titleColour = title_->palette();
    titleColour.setColor(QPalette::WindowText, ui.t3Color());
    title_->setPalette(titleColour);
    row->addWidget(title_);
    row->addStretch();
    // The position in this list is the mode number used throughout the class: 0 is the week, 1 the
    // month. The same number is stored in the settings.
    const char* modeKeys[] = {"calendar.list.weekView", "calendar.list.monthView"};
    for (int m = 0; m < 2; ++m) {
        auto* button = new QPushButton(uiText(modeKeys[m]), bar);
        button->setCheckable(true);
        button->setAccessibleName(uiText(modeKeys[m]));
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QAbstractButton::toggled, this, [this, m](bool checked) { modeToggled(m, checked); });
        modes_.push_back(button);
        row->addWidget(button);
    }
    row->addSpacing(16);
    const char* stepKeys[] = {"calendar.list.previous", "calendar.list.today", "calendar.list.next"};
    // A null text means the button shows its localized title. The two arrows say little to a
    // screen reader, so the accessible name comes from the key in all three cases.
    const char* stepTexts[] = {"‹", nullptr, "›"};
    for (int s = 0; s < 3; ++s) {
        auto* button = new QPushButton(stepTexts[s] ? QString::fromUtf8(stepTexts[s]) : uiText(stepKeys[s]), bar);
        button->setAccessibleName(uiText(stepKeys[s]));
        button->setFocusPolicy(Qt::StrongFocus);
        if (stepTexts[s]) button->setFixedWidth(32);
        // The loop index becomes the segment: 0 goes back, 1 goes to today, 2 goes forward.
        connect(button, &QAbstractButton::clicked, this, [this, s] { stepDay(s); });
        steps_.push_back(button);
        row->addWidget(button);
    }
    layout->addWidget(bar);
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgb(216,216,216);"));
    layout->addWidget(line);
    content_ = new QStackedWidget(this);
    layout->addWidget(content_, 1);

    auto& manager = KVMCalendarNotificationManager::sharedInstance();
    // Must come before a view is shown: showWeeklyView hands anchor_ to the week view it creates.
    updateViewDate(manager.currentViewDate());
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, this,
            [this](const QString& name, const QVariantMap& info) {
                if (name != QLatin1String(kViewDateChange)) return;
                const QDateTime date = viewDateOf(info);
                // A notice without a usable date leaves the title and anchor_ as they were.
                if (date.isValid()) updateViewDate(date);
            });
    // With no settings or no stored value this is 0, the week view; any other number opens the
    // month view.
    const int stored = seams_.settings ? seams_.settings->settingWithKey(QStringLiteral("currentCalendarDetailDisplayMode")).toInt() : 0;
    if (stored != 0) showMonthlyView();
    else showWeeklyView();
}

KVMCalendarDetailViewController::~KVMCalendarDetailViewController() = default;

KVMCalendarWeeklyViewController* KVMCalendarDetailViewController::weeklyViewController() const { return week_; }
KVMCalendarMonthlyViewController* KVMCalendarDetailViewController::monthlyViewController() const { return month_; }
// An index outside the list gives a null pointer, as QList::value returns a default value there.
QAbstractButton* KVMCalendarDetailViewController::modeButton(int mode) const { return modes_.value(mode); }
QAbstractButton* KVMCalendarDetailViewController::stepButton(int segment) const { return steps_.value(segment); }
QString KVMCalendarDetailViewController::title() const { return title_->text(); }

void KVMCalendarDetailViewController::updateViewDate(const QDateTime& date) {
    // Kept for a week view made later; an existing one is not touched here.
    anchor_ = date;
    title_->setText(QLocale().toString(date.date(), uiText("calendar.list.common.yyyymmformat")));
    title_->setAccessibleName(title_->text());
}

// One mode is always checked, but not through an exclusive button group:
// Tab would then stop at the checked button only, and the other mode could
// not be reached from the keyboard. Toggled rather than clicked: assistive
// tools check a button without clicking it.
void KVMCalendarDetailViewController::modeToggled(int mode, bool checked) {
    // This branch also ends the signals that setMode itself causes: mode_ already holds the new
    // mode when the new button becomes checked.
    if (mode == mode_) {
        // The shown mode cannot be turned off.
        if (!checked) modes_.value(mode)->setChecked(true);
        return;
    }
    // The button of the mode being left is unchecked by setMode and needs no further action.
    if (!checked) return;
    if (mode == 0) showWeeklyView();
    else showMonthlyView();
}

void KVMCalendarDetailViewController::switchToWeeklyView() {
    // Checking an unchecked button already shows the week view through modeToggled. The test below
    // covers a button that was checked while another mode was shown, where no signal is sent.
    modes_.value(0)->setChecked(true);
    if (mode_ != 0) showWeeklyView();
}

void KVMCalendarDetailViewController::showWeeklyView() {
    // Each view is made at its first showing and then kept in the stack, so switching back returns
    // to the same widget.
    if (!week_) {
        week_ = new KVMCalendarWeeklyViewController(seams_.grid, anchor_, content_);
        week_->setDelegate(this);
        content_->addWidget(week_);
    }
    content_->setCurrentWidget(week_);
    // Moves keyboard focus into the view just shown, so the keys work there without a click.
    week_->setFocus();
    setMode(0);
}

void KVMCalendarDetailViewController::showMonthlyView() {
    if (!month_) {
        month_ = new KVMCalendarMonthlyViewController(seams_.grid, content_);
        month_->setDelegate(this);
        content_->addWidget(month_);
    }
    content_->setCurrentWidget(month_);
    month_->setFocus();
    setMode(1);
}

void KVMCalendarDetailViewController::setMode(int mode) {
    // mode_ has to change before the buttons do. Going from 0 to 1, unchecking button 0 then
    // arrives in modeToggled as a mode that is no longer shown and is ignored. With the old value
    // still in place it would be checked again, leaving both buttons on.
    mode_ = mode;
    modes_.value(mode)->setChecked(true);
    modes_.value(1 - mode)->setChecked(false);
    // Runs at every showing of a view, including the first one from the constructor.
    if (seams_.settings) seams_.settings->setSetting(mode, QStringLiteral("currentCalendarDetailDisplayMode"));
}

void KVMCalendarDetailViewController::refreshViews() {
    // A view that was never shown does not exist yet and has nothing to refresh.
    if (week_) week_->refreshData();
    if (month_) month_->refreshData();
}

void KVMCalendarDetailViewController::stepDay(int segment) {
    auto& manager = KVMCalendarNotificationManager::sharedInstance();
    // Today ignores the mode and the current date, so it is handled before the step is worked out.
    if (segment == 1) return manager.changeAppViewToToday();
    const int sign = segment == 0 ? -1 : 1;
    const QDateTime from = manager.currentViewDate();
    // A step is seven days in the week view and one calendar month in the month view. Qt keeps
    // month steps within the target month, so 31 January goes to the last day of February. The
    // title is not set here: it changes when the manager's date notice arrives.
    if (mode_ == 0) manager.changeAppViewDate(from.addDays(7 * sign));
    else if (mode_ == 1) manager.changeAppViewDate(from.addMonths(sign));
}

// Chooses a scope for runDelete, after a question where one is needed. Kind 1 asks which
// occurrences to delete: the first button gives scope 0, the second scope 2. Kind 2 gives scope 1
// and other kinds scope 0, both asking only when shouldConfirm is set. An answer that matches no
// deleting button, such as cancel or -1, deletes nothing.
void KVMCalendarDetailViewController::didDeleteCalendar(const WANCalendar&, const WANCalendarEvent& asked,
                                                        const WANCalendarInstance& askedInstance, bool shouldConfirm) {
    // Copies: the views hand in their selection, which a selection made in
    // another window while the question is open replaces, and the answer
    // would then delete that other event.
    const WANCalendarEvent event = asked;
    const WANCalendarInstance instance = askedInstance;
    // A null event is not passed to eventType and counts as kind 0.
    const qint64 kind = event.isNull() ? 0 : kvm::eventType(event);
    const int plain = kind == 2 ? 1 : 0;
    // This question is asked even when shouldConfirm is false, because the scope cannot be known
    // without it.
    if (kind == 1) {
        const int answer = ask_(window(), uiText("calendar.list.delete.title"), uiText("calendar.list.delete.info1"),
                                {uiText("calendar.list.delete.deleteAll"), uiText("calendar.list.delete.deleteCurrent"),
                                 uiText("calendar.list.delete.cancel")});
        if (answer == 0) runDelete(0, event, instance);
        if (answer == 1) runDelete(2, event, instance);
        return;
    }
    if (shouldConfirm) {
        const int answer = ask_(window(), uiText("calendar.list.delete.title"), uiText("calendar.list.delete.info"),
                                {uiText("calendar.list.delete.ok"), uiText("calendar.list.delete.cancel")});
        if (answer == 0) runDelete(plain, event, instance);
        return;
    }
    runDelete(plain, event, instance);
}

void KVMCalendarDetailViewController::runDelete(int scope, const WANCalendarEvent& event, const WANCalendarInstance& instance) {
    if (!seamSet(bool(seams_.remove), "CalendarPageSeams::remove")) return;
    // The callback can run after the pane is gone, for instance when its window closed in the
    // meantime; the guarded pointer is then null and no message is shown.
    QPointer<KVMCalendarDetailViewController> self(this);
    // A refusal is told: the rows went at once and come back with the next
    // full sync.
    seams_.remove(scope, event, instance, [self] {
        if (self) KVMMainNotifyView::showFailNotifyWithMsg(uiText("calendar.delete.failed"), self, QPointF(20, 20));
    });
}

void KVMCalendarDetailViewController::didForwardCalendar(const WANCalendar&, const WANCalendarEvent& event,
                                                         const WANCalendarInstance& instance) {
    if (!seamSet(bool(seams_.forward), "CalendarPageSeams::forward")) return;
    seams_.forward(event, instance);
}

// --- folder list ------------------------------------------------------------------

KVMCalendarFolderViewController::KVMCalendarFolderViewController(CalendarPageSeams& seams, QWidget* parent)
    : QWidget(parent), seams_(seams) {
    setObjectName(QStringLiteral("calendarFolders"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 12);
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("calendarFolderList"));
    tree_->setAccessibleName(uiText("calendar.folder.title"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    // Rows start at the left edge at both levels; the delegate adds its own margins.
    tree_->setIndentation(0);
    // The groups are always open.
    tree_->setItemsExpandable(false);
    tree_->setExpandsOnDoubleClick(false);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // setItemDelegate takes no ownership, so the tree is made the delegate's parent to delete it.
    tree_->setItemDelegate(new KVMCalendarFolderDelegate(tree_));
    // The pane's colour shows through the list.
    setAutoFillBackground(true);
    QPalette pane = palette();
    pane.setColor(QPalette::Window, KVMUIConfiguration::shared().folderViewBackgroundColor());
    setPalette(pane);
    tree_->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    layout->addWidget(tree_, 1);
    // Under the list: a new event, and an .ics file added as a calendar of
    // its own (read-only, beside the service's). The import title wraps
    // where the pane is narrow (a few words of English at the least width
    // the navigator form allows); the create title is short enough for one
    // line there.
    auto* create = new KVMButton1(this);
    KVMUIConfiguration::shared().formatButton(create, 0);
    create->setText(uiText("calendar.compose"));
    create->setFixedHeight(32);
    create->setFocusPolicy(Qt::StrongFocus);
    mailsession::installFocusRing(create);
    create->setAccessibleName(uiText("calendar.compose"));
    // Tested once, here: a createNew function set after construction does not enable the button.
    create->setEnabled(bool(seams_.createNew));
    connect(create, &QAbstractButton::clicked, this, [this] {
        if (seams_.createNew) seams_.createNew();
    });
    create_ = create;
    layout->addWidget(create);
    auto* import = new KVMWrappingButton(uiText("calendar.import"), this);
    import->setAccessibleName(uiText("calendar.import"));
    import->setFlat(true);
    import->setVisible(bool(seams_.importCalendarFile));
    connect(import, &QAbstractButton::clicked, this, [this] {
        // The steps run left to right and stop at the first failure, so `imported` is called only
        // after an import that reported success, and only if the page set it.
        if (seams_.importCalendarFile && seams_.importCalendarFile(this) && imported) imported();
    });
    import_ = import;
    layout->addWidget(import);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // rows_ is null until an account and a folder model are available, so the menu can be
        // asked for before there are rows.
        if (!rows_) return;
        // A group title or the empty space under the rows yields a null folder, and no chooser
        // opens.
        const WANFolder folder = rows_->folderAt(tree_->indexAt(at));
        if (folder.isNull()) return;
        chooseColor(folder.rid(), tree_->viewport()->mapToGlobal(at));
    });
    // A colour stored by another list (the other window form) shows here too.
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::posted, this, [this](const QString& name) {
        if (name == QLatin1String(kFolderColorChange) && rows_) rows_->refreshDecorations();
    });
}

// rows_ is a member and is destroyed before the base class deletes the child widgets, so the tree
// would otherwise outlive its model.
KVMCalendarFolderViewController::~KVMCalendarFolderViewController() {
    // The view lets go of the rows before they go.
    tree_->setModel(nullptr);
}

// Connects the tree to the account's folder model once. As long as the account or the model is
// lacking it returns with rows_ unset, and the next reloadFolders tries again.
void KVMCalendarFolderViewController::followFolderModel() {
    if (rows_ || !seamSet(bool(seams_.folderModel), "CalendarPageSeams::folderModel")) return;
    const auto account = seams_.grid.firstAccount ? seams_.grid.firstAccount() : std::nullopt;
    if (!account) return;
    folderModel_ = seams_.folderModel(*account);
    if (!folderModel_) return;
    KVMCalendarFolderRows::Source source;
    // These functions keep `this`, which holds because rows_ belongs to this object. The account
    // is copied, as the local variable ends with this method.
    source.hidden = [this, account = *account] {
        return seams_.hiddenFolders ? seams_.hiddenFolders(account) : QSet<quint64>{};
    };
    source.color = [this](quint64 rid) { return seams_.grid.folderColor ? seams_.grid.folderColor(rid) : QColor(); };
    source.setChecked = [this](quint64 rid, bool checked) { setChecked(rid, checked); };
    rows_ = std::make_unique<KVMCalendarFolderRows>(std::move(source));
    rows_->setSourceModel(folderModel_.get());
    // The tree connects its own slots here, before the handlers below. Qt calls slots in the order
    // of connection, so the tree already knows the new rows when expand() is called for them.
    tree_->setModel(rows_.get());
    // A group arriving opens at once.
    connect(rows_.get(), &QAbstractItemModel::rowsInserted, tree_, [this](const QModelIndex& parent, int first, int last) {
        // Folders arriving inside a group need nothing, since the group is already open; only new
        // top rows are expanded.
        if (parent.isValid()) return;
        for (int g = first; g <= last; ++g) tree_->expand(rows_->index(g, 0));
    });
    connect(rows_.get(), &QAbstractItemModel::modelReset, tree_, &QTreeView::expandAll);
    connect(rows_.get(), &QAbstractItemModel::layoutChanged, tree_, [this] { tree_->expandAll(); });
    // Covers groups that were in the model before the handlers were connected.
    tree_->expandAll();
}

void KVMCalendarFolderViewController::reloadFolders() {
    followFolderModel();
    // Needed even when the model is unchanged, because the hidden set and the colours live outside
    // it.
    if (rows_) rows_->refreshDecorations();
}

// Called by the rows when the user toggles a box. It starts from the stored set and not from the
// rows' copy, so a folder hidden elsewhere in the meantime is not lost when the whole set is
// written back.
void KVMCalendarFolderViewController::setChecked(quint64 folderRid, bool checked) {
    const auto account = seams_.grid.firstAccount ? seams_.grid.firstAccount() : std::nullopt;
    if (!account || !seams_.setHiddenFolders) return;
    QSet<quint64> hidden = seams_.hiddenFolders ? seams_.hiddenFolders(*account) : QSet<quint64>{};
    // Toggling a folder to the state it has writes nothing.
    if (checked == !hidden.contains(folderRid)) return;
    if (checked) hidden.remove(folderRid);
    else hidden.insert(folderRid);
    seams_.setHiddenFolders(hidden, *account);
}

void KVMCalendarFolderViewController::chooseColor(quint64 folderRid, const QPoint& globalPos) {
    if (!seams_.assignColor) return;
    const QColor current = seams_.grid.folderColor ? seams_.grid.folderColor(folderRid) : QColor();
    // Only one chooser exists at a time. Closing may already have deleted the old one; the guarded
    // pointer is then null, and deleting null does nothing.
    if (chooser_) {
        kvm::popover::close(chooser_);
        delete chooser_.data();
    }
    // The chosen colour is stored and the chooser closes.
    auto shown = std::make_shared<QPointer<QWidget>>();
    QPointer<KVMCalendarFolderViewController> self(this);
    // The callback is built before the chooser exists, so it finds it through `shown`, which is
    // filled right after. Both pointers are guarded, as the pane or the chooser may be gone when a
    // colour arrives.
    auto* chooser = new KVMChooseCalendarFolderColorViewController(current, [self, shown, folderRid](const QColor& color) {
        if (self) self->setFolderColor(folderRid, color);
        if (QWidget* chooser = shown->data()) {
            // Only a surrounding window is closed; a chooser that is its own window is left open.
            if (QWidget* frame = chooser->window(); frame != chooser) frame->close();
        }
    });
    *shown = chooser;
    chooser_ = chooser;
    // The popover is anchored to the viewport, so the global point is turned back into its
    // coordinates and used as a target of one pixel.
    const QPoint at = tree_->viewport()->mapFromGlobal(globalPos);
    showCalendarPopover(chooser, tree_->viewport(), QRect(at, QSize(1, 1)));
    // The keyboard starts on the first swatch (Tab moves on, Space chooses).
    if (QAbstractButton* first = chooser->swatch(0)) first->setFocus(Qt::PopupFocusReason);
}

void KVMCalendarFolderViewController::setFolderColor(quint64 folderRid, const QColor& color) {
    if (!seams_.assignColor) return;
    // The colour is stored before the notice goes out, because listeners read it again when they
    // hear it. This list is one of them and refreshes its rows that way.
    seams_.assignColor(color, folderRid);
    // The rows are told in place, so the selected one stays selected; the
    // boxes, bars and check boxes repaint on the notice.
    biz::NotificationBus::shared().post(QString::fromLatin1(kFolderColorChange));
}

// --- page -------------------------------------------------------------------------

KVMCalendarPageViewController::KVMCalendarPageViewController(CalendarPageSeams seams, QWidget* parent)
    : QWidget(parent), seams_(std::move(seams)) {
    setObjectName(QStringLiteral("calendarPage"));
    setAccessibleName(QStringLiteral("Calendar"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(245, 245, 245));
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    layout->addWidget(split_);
    // Connected before the panes exist, so a search result clicked before the page was ever shown
    // is still handled; the handler then makes them.
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, this,
            [this](const QString& name, const QVariantMap& info) {
                if (name != QLatin1String(kSpotlightEventClick)) return;
                // A missing entry or one of another type gives a default-made event, which is
                // ignored if null.
                const auto event = info.value(QStringLiteral("event")).value<WANCalendarEvent>();
                if (!event.isNull()) onSpotlightEventClick(event);
            });
}

KVMCalendarPageViewController::~KVMCalendarPageViewController() = default;

void KVMCalendarPageViewController::makeChildren() {
    // detail_ marks both panes as made. It is safe to call this from every entry point, since
    // later calls return here.
    if (detail_) return;
    folders_ = new KVMCalendarFolderViewController(seams_, split_);
    folders_->imported = [this] { refreshSystemCalendars(); };
    // The limits of 180 and 920 are repeated in restoreSubviewPositions and have to be changed
    // together.
    folders_->setMinimumWidth(180);
    detail_ = new KVMCalendarDetailViewController(seams_, split_);
    detail_->setMinimumWidth(920);
    split_->addWidget(folders_);
    split_->addWidget(detail_);
    // Extra width goes to the detail pane; the folder list keeps its width when the window grows.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({220, 1060});
    folders_->reloadFolders();
}

KVMCalendarFolderViewController* KVMCalendarPageViewController::folderViewController() {
    makeChildren();
    return folders_;
}

KVMCalendarDetailViewController* KVMCalendarPageViewController::detailViewController() {
    makeChildren();
    return detail_;
}

// Draws the day number over the calendar glyph and returns an empty icon when the glyph cannot be
// made. Nothing is cached, so a caller has to ask again after midnight to get the new day.
QIcon KVMCalendarPageViewController::dayIcon(int day, const QColor& glyph) {
    QImage icon = kvm::icon::imageWithIconName(QStringLiteral("desktop_nav_calendar"), 32, glyph);
    if (icon.isNull()) return {};
    QFont font(QStringLiteral("Avenir-Black"));
    font.setPointSize(11);
    font.setWeight(QFont::Black);
    const QString text = QString::number(day);
    // Measured for the image, so that the font's point size follows the image's resolution and not
    // the screen's.
    const QFontMetricsF metrics(font, &icon);
    // Dividing by the pixel ratio gives the size in painter units: an image 64 pixels wide at
    // ratio 2 counts as 32.
    const QRectF box = kvm::image::captionRect(QSizeF(icon.size()) / icon.devicePixelRatio(),
                                               QSizeF(metrics.horizontalAdvance(text), metrics.height()),
                                               QPointF(0.5, -1.5));
    QPainterPath number;
    // addText places text by its baseline, hence the ascent added to the top. Horizontally the
    // number is centred: in a box 20 wide, a text 14 wide starts 3 to the right.
    number.addText(box.left() + (box.width() - metrics.horizontalAdvance(text)) / 2, box.top() + metrics.ascent(),
                   font, text);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // The glyph's squares would show through the strokes of the white
    // digits: a rim of the glyph's colour keeps the number whole.
    p.strokePath(number, QPen(glyph, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(number, Qt::white);
    // Drawing has to finish before the image is turned into a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(icon));
}

QIcon KVMCalendarPageViewController::normalIcon() const {
    // The grid's clock is preferred, so the icon shows the same day as the grid; the system time
    // is used only when no clock is set.
    const QDateTime now = seams_.grid.now ? seams_.grid.now() : QDateTime::currentDateTime();
    return dayIcon(now.date().day(), QColor(170, 170, 170));
}

QIcon KVMCalendarPageViewController::highlightedIcon() const {
    const QDateTime now = seams_.grid.now ? seams_.grid.now() : QDateTime::currentDateTime();
    return dayIcon(now.date().day(), QColor(239, 73, 68));
}

void KVMCalendarPageViewController::willShowPage() {
    makeChildren();
    // Refreshes at each showing, after the panes exist, so the folder list is reloaded as well.
    refreshData();
}

void KVMCalendarPageViewController::onCreateNew() {
    if (seamSet(bool(seams_.createNew), "CalendarPageSeams::createNew")) seams_.createNew();
}

void KVMCalendarPageViewController::onRefresh() {
    refreshData();
    QPointer<KVMCalendarPageViewController> self(this);
    // The delegate is told after a fixed 3000 ms, not when the refresh has really ended. Both the
    // page and its delegate are looked up again then, as either may have changed.
    kvm::uiClock().schedule(3000, this, [self] {
        if (self && self->delegate()) self->delegate()->onRefreshFinshed(self);
    });
}

void KVMCalendarPageViewController::refreshSystemCalendars() {
    if (!seams_.refreshSystemCalendars) return;
    seams_.refreshSystemCalendars();
    // The service takes new calendars on its own thread and tells no view.
    QPointer<KVMCalendarPageViewController> self(this);
    // Two delayed looks stand in for a missing signal: calendars ready within 800 ms show early,
    // slower ones at 2500 ms. Anything later appears with the next refresh.
    for (const int ms : {800, 2500}) {
        kvm::uiClock().schedule(ms, this, [self] {
            if (self && self->detail_) self->detail_->refreshViews();
        });
    }
}

void KVMCalendarPageViewController::refreshData() {
    // Comes before the account test, so system calendars are refreshed even when no account is
    // active.
    refreshSystemCalendars();
    const auto account = seams_.activeAccount ? seams_.activeAccount() : std::nullopt;
    // Without an account or one of these two functions the method ends here, and the folder list
    // is not reloaded either.
    if (!account || !seams_.calendarFolders || !seams_.refreshFolder) return;
    for (const WANFolder& folder : seams_.calendarFolders(*account)) seams_.refreshFolder(folder, *account);
    if (folders_) folders_->reloadFolders();
}

void KVMCalendarPageViewController::onSpotlightEventClick(const WANCalendarEvent& event) {
    // The week view is made and shown first, so it exists when the date change carrying the event
    // is sent.
    detailViewController()->switchToWeeklyView();
    // The view date is the start of the event's day: an event at 14:30 moves the view to 00:00 of
    // that day. The event itself goes along as the last argument.
    KVMCalendarNotificationManager::sharedInstance().changeAppViewDate(startOfDay(fromSeconds(event.startTime())), nullptr,
                                                                      event);
}

void KVMCalendarPageViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The panes must be in the splitter before stored widths can be applied to it.
    makeChildren();
    restoreSubviewPositions();
}

void KVMCalendarPageViewController::hideEvent(QHideEvent* event) {
    saveSubviewPositions();
    QWidget::hideEvent(event);
}

void KVMCalendarPageViewController::saveSubviewPositions() {
    // Before the panes exist the splitter has no sizes, and saving would replace the stored widths
    // with zeros.
    if (!seams_.settings || !detail_) return;
    const QList<int> sizes = split_->sizes();
    seams_.settings->setSetting(QVariantList{double(sizes.value(0)), double(sizes.value(1))},
                                QStringLiteral("KVMCalendarPageSubviews"));
}

void KVMCalendarPageViewController::restoreSubviewPositions() {
    if (!seams_.settings) return;
    const QVariantList stored = seams_.settings->settingWithKey(QStringLiteral("KVMCalendarPageSubviews")).toList();
    // Anything but a pair of numbers is ignored, and the current widths stay.
    if (stored.size() != 2) return;
    // Only the left width is taken from the settings; the right side gets the rest. With 100
    // stored and a splitter 1200 wide, left is raised to 180 and the detail pane gets 1020. With
    // 220 stored and a width of 1000, the total is raised to 1140, so the detail pane is still
    // given 920.
    const int left = std::max(180, int(stored[0].toDouble()));
    const int total = std::max(split_->width(), left + 920);
    split_->setSizes({left, total - left});
}

}  // namespace calendarui
