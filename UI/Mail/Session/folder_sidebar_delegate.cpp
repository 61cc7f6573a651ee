/*
 * Paints sidebar rows straight from the model and tells which button a point hits, using one set
 * of rectangle helpers for both so that clicks match what is drawn. Painting splits on the header
 * role; folder and tag rows first become a look through lookOf, which hit testing asks as well.
 * Fonts and colours are read once in the constructor, while glyphs, shortened texts and badge
 * widths are kept in mutable caches that the const paint path fills as it goes. The refresh
 * spinner is a table of angles by group, which spinStep advances and repaints, scheduling itself
 * again until the table is empty.
 */
#include "UI/Mail/Session/folder_sidebar_delegate.h"

#include <QCoreApplication>
#include <cmath>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"

namespace mailsession {

namespace {

constexpr int kGlyphBox = 16;
constexpr int kRightMargin = 12;
constexpr qint64 kSpinStepMs = 33;
const QColor kArrowGrey(102, 102, 102);
const QColor kRefreshGrey(174, 174, 174);
const QColor kHoverBackground(238, 238, 238);
const QColor kSelectedBackground(238, 238, 238);
const QColor kStarOn(240, 122, 25);
const QColor kStarOff(174, 174, 174);

// The configuration styles labels, not fonts, so a throwaway label is styled and its font and text
// colour are read back. The label is a widget, which ties this to the GUI thread and to a running
// application object.
void styleOf(int style, QFont& font, QColor& color) {
    QLabel label;
    KVMUIConfiguration::shared().formatTextField(&label, style);
    font = label.font();
    color = label.palette().color(QPalette::WindowText);
}

}  // namespace

// QFontMetrics has no default constructor, so the name and title metrics start from a plain font
// and are replaced once the styles are known.
FolderSidebarDelegate::FolderSidebarDelegate(QObject* parent)
    : QStyledItemDelegate(parent),
      badgeMetrics_(KVMUIConfiguration::systemFont(12)),
      nameMetrics_(QFont()),
      titleMetrics_(QFont()) {
    styleOf(0, titleFont_, titleColor_);
    styleOf(1, nameFont_, nameColor_);
    styleOf(3, badgeFont_, badgeColor_);
    // Must follow the styleOf calls: metrics of the plain font would shorten texts at the wrong
    // place.
    nameMetrics_ = QFontMetrics(nameFont_);
    titleMetrics_ = QFontMetrics(titleFont_);
}

// The colour is part of the key, so the star in orange and in grey makes two entries. The
// reference points into the hash and a later insertion may move it, so use it before asking for
// another glyph.
const QImage& FolderSidebarDelegate::glyph(const QString& name, int width, const QColor& color) const {
    const GlyphKey key{name, width, color.rgba()};
    auto found = glyphs_.find(key);
    if (found == glyphs_.end()) found = glyphs_.insert(key, kvm::icon::imageWithIconName(name, width, color));
    return *found;
}

// The cache is picked by the address of the font, so a title must be passed titleFont_ itself; a
// copy would land among the names. Width is in the key: one name at 118 and at 162 pixels is two
// entries.
QString FolderSidebarDelegate::elided(const QFont& font, const QFontMetrics& metrics, const QString& text, int width) const {
    auto& cache = &font == &titleFont_ ? elidedTitles_ : elidedNames_;
    const auto key = qMakePair(text, width);
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    // Folder names are few; a sidebar resized many times starts again.
    if (cache.size() > 1024) cache.clear();
    return *cache.insert(key, metrics.elidedText(text, Qt::ElideRight, width));
}

int FolderSidebarDelegate::badgeWidth(const QString& badge) const {
    auto found = badgeWidths_.constFind(badge);
    if (found != badgeWidths_.constEnd()) return *found;
    if (badgeWidths_.size() > 1024) badgeWidths_.clear();
    return *badgeWidths_.insert(badge, badgeMetrics_.horizontalAdvance(badge));
}

// Hangs from the bottom of the row, leaving 8 pixels below. QRect::bottom() is the last pixel
// inside, hence the + 1: a row from 0 with height 40 gives 39 + 1 - 8 - 16 = 16, so the box covers
// 16 to 31.
QRect FolderSidebarDelegate::headerArrowRect(const QRect& row) {
    return QRect(row.left() + 4, row.bottom() + 1 - 8 - kGlyphBox, kGlyphBox, kGlyphBox);
}

// In a row from 0 with width 200 the button starts at 200 - 12 - 8 = 180 and ends at 187, which
// leaves the 12 pixel margin. Vertically it follows the arrow box, so the two stay level if that
// box moves.
QRect FolderSidebarDelegate::headerCreateRect(const QRect& row) {
    const QRect arrow = headerArrowRect(row);
    return QRect(row.right() + 1 - kRightMargin - 8, arrow.center().y() - 3, 8, 8);
}

QRect FolderSidebarDelegate::headerRefreshRect(const QRect& row) {
    const QRect arrow = headerArrowRect(row);
    return QRect(row.right() + 1 - kRightMargin - 14, arrow.center().y() - 6, 14, 14);
}

// QRect::center() rounds down for an even height, which the + 1 makes up for: with height 30 the
// centre is 14 and the box starts at 7, leaving 7 pixels above and 7 below.
QRect FolderSidebarDelegate::rowArrowRect(const QRect& row, int indent) {
    return QRect(row.left() + indent, row.center().y() - kGlyphBox / 2 + 1, kGlyphBox, kGlyphBox);
}

QRect FolderSidebarDelegate::rowStarRect(const QRect& row) {
    return QRect(row.right() + 1 - kRightMargin - kGlyphBox, row.center().y() - kGlyphBox / 2 + 1, kGlyphBox, kGlyphBox);
}

// The type held in the variant decides between tag and folder; whatever is not a tag is read as a
// folder. The badge mode is asked for at each call and not cached, so a changed setting shows with
// the next repaint. Without a mode function it is 0.
SidebarRowLook FolderSidebarDelegate::lookOf(const QModelIndex& index, int width) const {
    const QVariant object = index.data(FolderSidebarRows::ObjectRole);
    if (object.metaType() == QMetaType::fromType<WANTag>()) return tagRowLook(object.value<WANTag>());
    FolderRowContext context;
    context.tableWidth = width;
    context.group = index.data(FolderSidebarRows::GroupRole).toLongLong();
    context.collapsed = index.data(FolderSidebarRows::CollapsedRole).toBool();
    context.outboxCount = index.data(FolderSidebarRows::OutboxCountRole).toLongLong();
    context.badgeCountMode = badgeCountMode_ ? badgeCountMode_() : 0;
    return folderRowLook(object.value<WANFolder>(), context, badgeMetrics_);
}

QSize FolderSidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool header = index.data(FolderSidebarRows::HeaderRole).toBool();
    return QSize(option.rect.width(), sidebarRowHeight(header, index.row()));
}

// Both branches change font and pen, so the painter is saved around them to keep one row's
// settings out of the next.
void FolderSidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    if (index.data(FolderSidebarRows::HeaderRole).toBool()) {
        paintHeader(painter, option, index);
    } else {
        paintRow(painter, option, index);
    }
    painter->restore();
}

void FolderSidebarDelegate::paintHeader(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const QRect row = option.rect;
    const qint64 group = index.data(FolderSidebarRows::GroupRole).toLongLong();
    const SidebarHeaderLook look = headerLook(group);
    const QRect arrow = headerArrowRect(row);
    if (look.canCollapse) {
        const bool collapsed = index.data(FolderSidebarRows::CollapsedRole).toBool();
        const QImage& image =
            glyph(collapsed ? QStringLiteral("line_arrow_right") : QStringLiteral("line_arrow_down"), 6, kArrowGrey);
        // Only the small image is drawn here; the whole 16 pixel box around it remains the click
        // target.
        painter->drawImage(QRect(arrow.center().x() - 3, arrow.center().y() - 3, 6, 6), image);
    }
    painter->setFont(titleFont_);
    painter->setPen(titleColor_);
    // Starts at 20, which is the arrow's offset of 4 plus its box of 16, whether or not an arrow
    // is drawn, so all titles line up. A row 200 wide leaves 152 pixels, 20 to 171, which ends
    // before the refresh button at 174.
    const QRect title(row.left() + 20, arrow.top(), row.width() - 20 - kRightMargin - 16, arrow.height());
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter, elided(titleFont_, titleMetrics_, look.title, title.width()));
    if (look.canCreate) painter->drawImage(headerCreateRect(row), glyph(QStringLiteral("folder_action_create"), 8, kArrowGrey));
    if (showsRefresh_) {
        const QRect refresh = headerRefreshRect(row);
        const auto spin = spinning_.constFind(group);
        painter->save();
        if (spin != spinning_.constEnd()) {
            // Turns about the button's centre: the origin is moved there, rotated and moved back.
            // Without the moves the image would swing around the painter's origin. A group without
            // an angle is drawn upright.
            painter->translate(refresh.center());
            painter->rotate(*spin);
            painter->translate(-refresh.center());
        }
        painter->drawImage(refresh, glyph(QStringLiteral("refresh"), 14, kRefreshGrey));
        painter->restore();
    }
}

// Lays the row out from both ends: arrow and icon from the left, star or badge from the right, and
// the name gets what remains between them.
void FolderSidebarDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect row = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(row, kSelectedBackground);
    } else if (hovered) {
        painter->fillRect(row, kHoverBackground);
    }
    const SidebarRowLook look = lookOf(index, row.width());
    const QRect arrow = rowArrowRect(row, look.indent);
    if (look.arrowShown) {
        painter->drawImage(QRect(arrow.center().x() - 3, arrow.center().y() - 3, 6, 6), glyph(look.arrowGlyph, 6, kArrowGrey));
    }
    // Placed behind the arrow box even when no arrow is drawn, so rows of equal indent keep their
    // icons and names in line.
    const QRect icon(arrow.right() + 1, arrow.top(), kGlyphBox, kGlyphBox);
    painter->drawImage(icon, glyph(look.glyph, look.glyphWidth, look.glyphColor));
    const bool star = hovered && look.starAllowed;
    int right = row.right() + 1 - kRightMargin;
    if (star) {
        const QRect starRect = rowStarRect(row);
        painter->drawImage(starRect, look.favorited ? glyph(QStringLiteral("folder_favoriate"), kGlyphBox, kStarOn)
                                                    : glyph(QStringLiteral("folder_un_favoriate"), kGlyphBox, kStarOff));
        // The name ends 6 pixels before the star. In a row 200 wide the star starts at 172, so
        // right becomes 166; with indent 10 the name starts at 48 and has 118 pixels.
        right = starRect.left() - 6;
    } else if (!look.badge.isEmpty()) {
        painter->setFont(badgeFont_);
        // A colour set by the look wins; an unset QColor is invalid and falls back to the badge
        // style's own.
        painter->setPen(look.badgeColor.isValid() ? look.badgeColor : badgeColor_);
        const int width = badgeWidth(look.badge);
        painter->drawText(QRect(right - width, row.top(), width, row.height()), Qt::AlignRight | Qt::AlignVCenter, look.badge);
        right -= width + 6;
    }
    const int nameLeft = icon.right() + 1 + 6;
    painter->setFont(nameFont_);
    painter->setPen(nameColor_);
    // A narrow sidebar with a deep indent can put the name's start beyond its end, so the width is
    // held at 0.
    const QRect name(nameLeft, row.top(), std::max(0, right - nameLeft), row.height());
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter, elided(nameFont_, nameMetrics_, look.name, name.width()));
}

// Tests each button under the same conditions that paint it, so a hidden button cannot be hit. The
// caller must pass the real hover state, because without hover the star's place belongs to the
// badge.
FolderSidebarDelegate::Hit FolderSidebarDelegate::hitTest(const QRect& rect, const QModelIndex& index, const QPoint& point,
                                                          bool hovered) const {
    if (!index.isValid() || !rect.contains(point)) return Hit::None;
    if (index.data(FolderSidebarRows::HeaderRole).toBool()) {
        const SidebarHeaderLook look = headerLook(index.data(FolderSidebarRows::GroupRole).toLongLong());
        // Small buttons get a few pixels of slack around them.
        if (look.canCollapse && headerArrowRect(rect).contains(point)) return Hit::Arrow;
        // The slack turns the 8 pixel button into a 16 pixel target.
        if (look.canCreate && headerCreateRect(rect).adjusted(-4, -4, 4, 4).contains(point)) return Hit::Create;
        if (showsRefresh_ && headerRefreshRect(rect).adjusted(-2, -2, 2, 2).contains(point)) return Hit::Refresh;
        return Hit::None;
    }
    const SidebarRowLook look = lookOf(index, rect.width());
    if (look.arrowShown && rowArrowRect(rect, look.indent).contains(point)) return Hit::Arrow;
    if (hovered && look.starAllowed && rowStarRect(rect).contains(point)) return Hit::Star;
    return Hit::None;
}

void FolderSidebarDelegate::startRefreshingAnimation(qint64 group) {
    if (QThread::currentThread() != thread()) {
        // The call is queued with this object as its context, so it is dropped if the delegate is
        // destroyed first.
        QMetaObject::invokeMethod(this, [this, group] { startRefreshingAnimation(group); }, Qt::QueuedConnection);
        return;
    }
    // Inserting again would set the angle back to 0 and make a running spinner jump.
    if (spinning_.contains(group)) return;
    spinning_.insert(group, 0);
    // One chain of steps turns every group. After a stop and a quick start the old step is still
    // pending and picks the group up; a second chain would double the speed.
    if (!stepScheduled_) spinStep();
}

void FolderSidebarDelegate::stopRefreshingAnimation(qint64 group) {
    // The chain is not cancelled: its next step finds the table empty and ends there. The repaint
    // puts the button upright again.
    spinning_.remove(group);
    if (spinnerView_) spinnerView_->update();
}

// The flag is cleared before the empty check, so that a later start knows the chain has ended and
// begins a new one. std::fmod keeps the sign, so angles stay between -360 and 0: after 30 steps it
// is -356.4, and the next gives -368.28, kept as -8.28.
void FolderSidebarDelegate::spinStep() {
    stepScheduled_ = false;
    if (spinning_.isEmpty()) return;
    // One turn a second, anticlockwise.
    for (auto it = spinning_.begin(); it != spinning_.end(); ++it) *it = std::fmod(*it - 360.0 * kSpinStepMs / 1000.0, 360.0);
    if (spinnerView_) spinnerView_->update();
    QPointer<FolderSidebarDelegate> self(this);
    stepScheduled_ = true;
    kvm::uiClock().schedule(kSpinStepMs, this, [self] {
        if (self) self->spinStep();
    });
}

}  // namespace mailsession
