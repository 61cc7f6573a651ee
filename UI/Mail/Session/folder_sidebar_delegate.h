// Paints the folder sidebar's rows: section headers (title, collapse arrow,
// create button, and the refresh button with its spinner where a sidebar
// shows it) and folder and tag rows (arrow, icon, name, badge, and on hover
// the favourite star in place of the badge), and tells which of those
// buttons a point falls on. Fonts, metrics and glyph images are made once.
// The folder cell, the group cell and the table are this one delegate over
// the sidebar's list view: painted rows have no cell objects. GUI thread.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>

#include "UI/Mail/Session/folder_sidebar_rows.h"

namespace mailsession {

class FolderSidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Hit { None, Arrow, Star, Create, Refresh };

    explicit FolderSidebarDelegate(QObject* parent = nullptr);

    // Where the rows get what the model does not hold.
    void setBadgeCountMode(std::function<qint64()> mode) { badgeCountMode_ = std::move(mode); }
    // The refresh button of the headers (the mail sidebar hides it).
    void setShowsRefresh(bool shows) { showsRefresh_ = shows; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The button of the row at `point` (row coordinates as `rect`).
    Hit hitTest(const QRect& rect, const QModelIndex& index, const QPoint& point, bool hovered) const;

    // The look of a folder or tag row laid out `width` wide.
    SidebarRowLook lookOf(const QModelIndex& index, int width) const;

    // Spins the refresh button of a section until stopped; a second start
    // adds nothing. Any thread (moved to the GUI thread).
    void startRefreshingAnimation(qint64 group);
    void stopRefreshingAnimation(qint64 group);
    int spinnerCount() const { return static_cast<int>(spinning_.size()); }
    // The view to repaint while spinning.
    void setSpinnerView(QWidget* view) { spinnerView_ = view; }

    // Parts of the geometry, for the view and the tests.
    static QRect headerArrowRect(const QRect& row);
    static QRect headerCreateRect(const QRect& row);
    static QRect headerRefreshRect(const QRect& row);
    static QRect rowArrowRect(const QRect& row, int indent);
    static QRect rowStarRect(const QRect& row);

private:
    const QImage& glyph(const QString& name, int width, const QColor& color) const;
    void paintHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void spinStep();

    std::function<qint64()> badgeCountMode_;
    bool showsRefresh_ = false;
    QFont titleFont_, nameFont_, badgeFont_;
    QColor titleColor_, nameColor_, badgeColor_;
    QFontMetrics badgeMetrics_;
    // Texts fitted to a width, and badge widths: shaping a text is the
    // dearest part of painting a row, so each is done once per text.
    QString elided(const QFont& font, const QFontMetrics& metrics, const QString& text, int width) const;
    int badgeWidth(const QString& badge) const;

    struct GlyphKey {
        QString name;
        int width;
        QRgb color;
        bool operator==(const GlyphKey& other) const = default;
    };
    friend size_t qHash(const GlyphKey& key, size_t seed) { return qHashMulti(seed, key.name, key.width, key.color); }
    mutable QHash<GlyphKey, QImage> glyphs_;
    mutable QHash<QPair<QString, int>, QString> elidedNames_, elidedTitles_;
    mutable QHash<QString, int> badgeWidths_;
    QFontMetrics nameMetrics_, titleMetrics_;
    QHash<qint64, qreal> spinning_;  // group -> angle
    QPointer<QWidget> spinnerView_;
    bool stepScheduled_ = false;
};

}  // namespace mailsession
