// The painting delegate of the mail list: one delegate draws the
// conversation and mail rows (86 px, business conversations 110), the
// date-group rows and the list's header cell. A row shows what its view
// model answers; the answers are computed when the row is first painted and
// kept until the row's `dataChanged` or a tag or folder change
// (`invalidateAll`), so painting never waits on the database. Display names
// are asked for once per fill; their answer recomputes the kept answers and
// repaints the row when its sender changed, and painting never asks again.
// Fonts, metrics, avatars and icon images are made once. The row's layout
// (session_row_layout.h), its painting (session_row_painter.h) and the
// heights the view asks for (session_row_heights.h) are their own classes;
// the hover and presses are in session_row_pointer.cpp.
//
// Avatars are the letter placeholder until the avatar manager has the
// person's photo, which is then kept and the row repainted.
//
// Hit tests find the avatar, the read dot and the read-status eye; a press
// on the first two and hovering the third are reported as signals. Rows on
// screen whose latest sent mail is not read by everybody register with the
// read-progress monitor and leave when scrolled away. GUI thread.
//
// The session cell, the group cell, the row view and the header cell are
// this one delegate, and setting a row up (`setupWithDAO:`) or drawing its
// badge are steps of its painting: rows a list paints have no view objects
// of their own.
#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

#include "UI/Mail/Session/session_row_heights.h"
#include "UI/Mail/Session/session_row_layout.h"
#include "UI/Mail/Session/session_row_painter.h"
#include "UI/Mail/Session/session_row_view_model.h"
#include "bridge/assistant/wan_display_name.h"

class QAbstractItemView;

namespace kvm {

class SentMailReadProgressMonitor;

class SessionRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 86;
    static constexpr int kBusinessRowHeight = 110;
    static constexpr int kGroupRowHeight = 28;
    static constexpr int kIconStep = session_row::kIconStep;

    // The record of a row is the model's value at this role: a `WANSession`,
    // a `WANMail`, or a number for a date-group row.
    explicit SessionRowDelegate(int objectRole, QObject* parent = nullptr);
    ~SessionRowDelegate() override;

    // Follows the view's model (changes drop the answers of the rows they
    // touch) and its scrolling; turns on mouse tracking for the hover.
    void attach(QAbstractItemView* view);

    void setSearching(bool searching, const QString& term = {}, quint64 scope = 0);
    bool isSearching() const { return searching_; }

    // Asks the display-name module for up to six senders of a row; `answered`
    // runs (on the GUI thread) once names are in its memory cache. The
    // default asks the module for the first account; tests give their own.
    using DisplayNameMatcher =
        std::function<void(const WANDisplayNameMaps& addresses, QObject* receiver, std::function<void()> answered)>;
    void setDisplayNameMatcher(DisplayNameMatcher matcher) { matcher_ = std::move(matcher); }
    // The monitor whose cache the rows read and where they register.
    void setProgressMonitor(SentMailReadProgressMonitor* monitor) { monitor_ = monitor; }

    // Drops every kept answer (a tag or folder changed).
    void invalidateAll();
    // Drops the answers of rows scrolled out of the view.
    void pruneOffscreen();

    // Where a row's parts are, in the row's coordinates translated to `rect`.
    using Icon = SessionRowIcon;
    using Geometry = SessionRowGeometry;
    Geometry geometry(const QRect& rect, const QModelIndex& index) const;
    enum class Hit { None, Avatar, ReadDot, ReadStatus };
    Hit hitTest(const QRect& rect, const QModelIndex& index, const QPoint& point) const;
    QString toolTipAt(const QRect& rect, const QModelIndex& index, const QPoint& point) const;

    // The kept view model of a row (made when missing).
    std::shared_ptr<WANSessionViewModel> modelFor(const QModelIndex& index) const;
    bool hasAnswers(const QModelIndex& index) const { return entries_.contains(QPersistentModelIndex(index)); }

    // What a screen reader reads for a row: sender, subject, date, and
    // whether it is unread, flagged, and how many mails it holds.
    QString spokenText(const QModelIndex& index) const;

    // A date-group row's title: empty for 0, else the section text of the
    // date whose negated seconds since 1970 the number is.
    static QString groupTitle(qint64 negatedSendDate);
    // The list's header cell: a white-to-light-grey gradient, a light line
    // at the bottom, darker when pressed, the title inside.
    static void paintHeaderCell(QPainter* painter, const QRect& rect, bool highlighted, const QString& title);
    // The selection a mail table's row view (`KVMMailTableRowView`) draws:
    // a white card of radius 8 lit by a blue shadow. The session list's own
    // rows are chosen in t8Color; no list of the program takes this one.
    static void paintMailTableRowSelection(QPainter* painter, const QRect& bounds);

    // The row of the calendar business conversation (`bizType` 1, no
    // parent) is drawn by the program's painter when one is set (the
    // invitation screens sit above this list); it answers whether it drew.
    using CalendarRowPainter =
        std::function<bool(QPainter* painter, const QStyleOptionViewItem& option, const WANSession& session)>;
    static void setCalendarRowPainter(CalendarRowPainter painter);
    // A press in that row, at a point of the row's rectangle; it answers
    // whether it took the press (one of the row's own buttons).
    using CalendarRowPress =
        std::function<bool(const QStyleOptionViewItem& option, const WANSession& session, QPoint at)>;
    static void setCalendarRowPress(CalendarRowPress press);
    // The tooltip at a point of that row (empty: none).
    using CalendarRowToolTip = std::function<QString(const QRect& row, const WANSession& session, QPoint at)>;
    static void setCalendarRowToolTip(CalendarRowToolTip tip);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void avatarPressed(const QModelIndex& index);
    void readDotPressed(const QModelIndex& index);
    // The pointer entered (true) or left (false) a row's read-status eye.
    void readStatusHovered(const QModelIndex& index, bool entered);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        std::shared_ptr<WANSessionViewModel> model;
        QString dateText;  // formatted once: formatting reads the time zone
        std::shared_ptr<SessionRowPainted> painted;
    };
    // A copy: a model change may drop the kept one.
    Entry entryFor(const QModelIndex& index) const;
    // Asks the names of a newly kept row's senders, and its sender's photo.
    void askNames(const QPersistentModelIndex& key, const std::shared_ptr<WANSessionViewModel>& model) const;

    void dropRows(const QModelIndex& parent, int first, int last);
    // The row's height from its record: a date-group row, a business
    // conversation or any other row.
    int heightOf(const QModelIndex& index) const;
    void dropEntry(const QPersistentModelIndex& index);
    void repaint(const QPersistentModelIndex& index) const;
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The calendar's own row, drawn by the program's painter; whether it
    // drew.
    bool paintCalendarRow(QPainter* painter, const QStyleOptionViewItem& option, const QVariant& record) const;
    static bool hasCalendarRowPainter();
    SentMailReadProgressMonitor& monitor() const;

    const int objectRole_;
    bool searching_ = false;
    QString searchTerm_;
    quint64 searchScope_ = 0;
    DisplayNameMatcher matcher_;
    SentMailReadProgressMonitor* monitor_ = nullptr;
    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex hoveredEye_;
    SessionRowPainter painter_;
    SessionRowHeights heights_;
    mutable QHash<QPersistentModelIndex, Entry> entries_;
};

}  // namespace kvm
