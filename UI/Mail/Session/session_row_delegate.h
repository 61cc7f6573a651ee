// The painting delegate of the mail list: one delegate draws the
// conversation and mail rows (86 px, business conversations 110), the
// date-group rows and the list's header cell. A row shows what its view
// model answers; the answers are computed when the row is first painted and
// kept until the row's `dataChanged` or a tag or folder change
// (`invalidateAll`), so painting never waits on the database. Display names
// are asked for once per fill; their answer recomputes the kept answers and
// repaints the row when its sender changed, and painting never asks again.
// Fonts, metrics, avatars and icon images are made once.
//
// Avatars are the letter placeholder until the avatar manager has the
// person's photo, which is then kept and the row repainted.
//
// Hit tests find the avatar, the read dot and the read-status eye; a press
// on the first two and hovering the third are reported as signals. Rows on
// screen whose latest sent mail is not read by everybody register with the
// read-progress monitor and leave when scrolled away. GUI thread.
#pragma once

#include <QHash>
#include <QImage>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "UI/Mail/Session/session_row_view_model.h"
#include "bridge/assistant/wan_display_name.h"

class QAbstractItemView;
class WANImageLoadOperation;

namespace kvm {

class SentMailReadProgressMonitor;

class SessionRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 86;
    static constexpr int kBusinessRowHeight = 110;
    static constexpr int kGroupRowHeight = 28;
    static constexpr int kIconStep = 24;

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
    enum class Icon { ReadStatus, Attachment, Flag, Replied, Forwarded, Tags };
    struct Geometry {
        QRect avatar, dot, failIndicator, sender, date, subject, summary, badge;
        std::vector<std::pair<Icon, QRect>> icons;  // rightmost first
        QRect tagSquares[3];
        int senderTrailing = 0;   // from the row's right edge
        int subjectTrailing = 50;
    };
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
    // What painting keeps of a row between paints: its texts as laid out
    // and its parts' places, for the width they were made for.
    struct Painted;
    struct Entry {
        std::shared_ptr<WANSessionViewModel> model;
        QString dateText;  // formatted once: formatting reads the time zone
        std::shared_ptr<Painted> painted;
    };
    // A copy: a model change may drop the kept one.
    Entry entryFor(const QModelIndex& index) const;
    struct Look;

    void dropRows(const QModelIndex& parent, int first, int last);
    // The row's height from its record: a date-group row, a business
    // conversation or any other row.
    int heightOf(const QModelIndex& index) const;
    // Keeps `heights_` in step with the attached view's model.
    void followHeights(QAbstractItemModel* model);
    void forgetHeights(int first, int last);
    void dropEntry(const QPersistentModelIndex& index);
    void repaint(const QPersistentModelIndex& index) const;
    void paintGroupRow(QPainter* painter, const QRect& rect, qint64 number) const;
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    Geometry geometryAtOrigin(int width, bool business, const Entry& entry) const;
    // The sender's picture once it has come, else the letter avatar;
    // painting asks nothing.
    QImage avatarFor(const WANAttendee& attendee) const;
    // Starts loading an address's picture, once (when its row is filled).
    void requestPhoto(const WANAttendee& attendee) const;
    QImage iconImage(const QString& name, const QString& glyph, const QColor& color, int size) const;
    QImage arrowImage(const QString& name, bool forward) const;
    SentMailReadProgressMonitor& monitor() const;

    const int objectRole_;
    bool searching_ = false;
    QString searchTerm_;
    quint64 searchScope_ = 0;
    DisplayNameMatcher matcher_;
    SentMailReadProgressMonitor* monitor_ = nullptr;
    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex hoveredEye_;
    std::unique_ptr<Look> look_;
    mutable QHash<QPersistentModelIndex, Entry> entries_;
    // A view lays out every row after each change of its model, asking each
    // row's height: the height of each top-level row of the attached view's
    // model (0 until asked), so that only rows a change touches read their
    // record again. Off from a change's announcement until it is done, and
    // for any other model.
    mutable std::vector<quint8> heights_;
    const QAbstractItemModel* heightsModel_ = nullptr;
    mutable bool heightsInStep_ = false;
    // The top-level rows a change announced that has not yet said it is
    // done. The view's own slot of that end runs before ours, and it lays
    // every row out when the view holds row widgets (a list's footer cell):
    // once the model's count shows the change made, the kept heights take it
    // then, and the end finds it taken.
    struct PendingRows {
        int first = 0;
        int last = 0;
        bool inserted = false;
        bool taken = false;
    };
    mutable std::optional<PendingRows> pending_;
    // Takes the pending change into the kept heights if the model has made
    // it; whether they are in step.
    bool catchUpHeights() const;
    mutable QHash<QString, QImage> images_;
    // Photos by address once loaded, and the loads under way (one per
    // address; a failed one is not asked again by this delegate).
    mutable QHash<QString, QImage> photos_;
    mutable QHash<QString, std::shared_ptr<WANImageLoadOperation>> photoLoads_;
};

// The list's selected look (a white card with a soft blue glow) or its
// hovered look under a row of `option`'s rect; a row in any other state is
// left as it is. Rows painted by a business conversation's own painter
// share it, so that the list reads as one.
void paintSessionRowCard(QPainter* painter, const QStyleOptionViewItem& option);

}  // namespace kvm
