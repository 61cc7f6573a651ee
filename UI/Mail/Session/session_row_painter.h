// How a mail list row looks: its card, the sender's avatar (the letter
// placeholder until the person's photo has come), the read dot or the send
// failure mark, its texts (elided, with the search term marked), the status
// icons and the mail count badge; the date-group rows and the list's header
// cell. Fonts, metrics and icon images are made once; a row's laid-out
// texts are kept between paints by its caller. Painting asks nothing of the
// database or the network. GUI thread.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QStaticText>
#include <QString>
#include <QStyleOptionViewItem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "UI/Mail/Session/row_photos.h"
#include "UI/Mail/Session/session_row_layout.h"

class WANImageLoadOperation;

namespace kvm {

// One line of a row's text as last drawn: elided to its rectangle's width,
// laid out once, with the search term's marks; made again when the text,
// the term, the font or the rectangle's size changes.
struct SessionRowPaintedText {
    QString source;
    QString term;
    const QFont* font = nullptr;
    QSize size;
    QStaticText laid;
    QPointF offset;  // of the laid text's top left in the rectangle
    std::vector<std::pair<int, int>> marks;  // left (from the rectangle's left) and width
};

// What painting keeps of a row between paints: its texts as laid out and
// its parts' places, for the width they were made for.
struct SessionRowPainted {
    SessionRowPaintedText sender, date, subject, summary;
    int geometryWidth = -1;
    SessionRowGeometry geometry;  // of a row at the origin, geometryWidth wide
};

class SessionRowPainter final : public QObject {
public:
    // `photoLanded` runs when a photo asked for has come (GUI thread).
    explicit SessionRowPainter(std::function<void()> photoLanded, QObject* parent = nullptr);
    ~SessionRowPainter() override;

    const SessionRowLook& look() const { return look_; }

    // What a row shows, where, and how far its latest sent mail is read.
    struct Row {
        const SessionRowAnswers& answers;
        const QString& dateText;
        const SessionRowGeometry& geometry;
        double readProgress = 0;
        // Marked in the subject and in the summary (empty: nothing).
        QString subjectTerm, summaryTerm;
    };
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const Row& row, SessionRowPainted& kept) const;
    void paintGroupRow(QPainter* painter, const QRect& rect, const QString& title) const;
    // Starts loading an address's picture, once per address (a failed one
    // is not asked again).
    void requestPhoto(const WANAttendee& attendee) const;

    // The list's header cell: a white-to-light-grey gradient, a light line
    // at the bottom, darker when pressed, the title inside.
    static void paintHeaderCell(QPainter* painter, const QRect& rect, bool highlighted, const QString& title);
    // The selection of a mail table's row view (`KVMMailTableRowView`): a
    // white card of radius 8 inside the row (9 in from the left, 7 from the
    // top, 14 from the right and 7 from the bottom) lit by a blue shadow.
    static void paintMailTableRowSelection(QPainter* painter, const QRect& bounds);

private:
    // The sender's picture once it has come, else the letter avatar.
    QImage avatarFor(const WANAttendee& attendee) const;
    QImage iconImage(const QString& name, const QString& glyph, const QColor& color, int size) const;
    QImage arrowImage(const QString& name, bool forward) const;
    void paintIcons(QPainter* painter, const Row& row) const;

    const SessionRowLook look_;
    mutable QHash<QString, QImage> images_;
    RowPhotos* photos_;
};

// The list's selected look under a selected row of `option`'s rect: the
// whole row filled flat in the configuration's t8 blue; a row in any other
// state is left as it is. Rows painted by a business conversation's own
// painter share it, so that the list reads as one.
void paintSessionRowCard(QPainter* painter, const QStyleOptionViewItem& option);

}  // namespace kvm
