/*
 * Turns a drag's position over a compose editor into the kind of attachment its files become.
 * Layout, painting and hit testing each compute the two areas afresh from the widget size, so they
 * agree without any stored rectangles. Hovering writes the choice into the editor view's own flag,
 * and the drop reads it back when it hands over the paths. A leave or a drop ends the widget,
 * which hides at once and is deleted later from the event loop, so another drag needs a new
 * instance.
 */
#include "UI/Mail/Compose/drop_zone_overlay.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Compose/compose_editor_view.h"

namespace compose {

Q_LOGGING_CATEGORY(lcDropZone, "quenrak.compose.drop")

namespace {

constexpr int kZoneMargin = 16;
constexpr int kZoneGap = 12;
constexpr int kIconSide = 32;
constexpr int kIconGap = 6;
const QString kAttachmentIcon = QStringLiteral("ATTACHMENT");
const QString kReleaseIcon = QStringLiteral("accept");

// Keeps the drag's order and any duplicates, and skips what has no path on disk: one local file
// plus one web address gives one path. Null data gives an empty list.
QStringList droppedFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths.push_back(url.toLocalFile());
    }
    return paths;
}

}  // namespace

// For 600 x 400 the width is (600 - 32 - 12) / 2 = 278 and the height 400 - 32 = 368, so the areas
// start at x 16 and x 306 and the right one leaves the same 16 pixel margin. A zone too small for
// its margins gets empty areas, which contain no point.
DropZoneAreas DropZoneAreas::forSize(const QSize& size) {
    const int width = std::max(0, (size.width() - 2 * kZoneMargin - kZoneGap) / 2);
    const int height = std::max(0, size.height() - 2 * kZoneMargin);
    DropZoneAreas areas;
    areas.normal = QRect(kZoneMargin, kZoneMargin, width, height);
    areas.big = QRect(kZoneMargin + width + kZoneGap, kZoneMargin, width, height);
    return areas;
}

std::optional<bool> DropZoneAreas::bigAt(const QPoint& point) const {
    if (normal.contains(point)) return false;
    if (big.contains(point)) return true;
    return std::nullopt;
}

// Refuses only what is known to come from the same top-level window. A null source, which Qt
// reports for a drag begun in another application, and a source that is no widget are both
// accepted.
bool dropZoneAcceptsSource(const QObject* source, const QWidget* editor) {
    if (!source || !editor) return true;
    const auto* widget = qobject_cast<const QWidget*>(source);
    if (!widget) return true;
    return widget->window() != editor->window();
}

DropZoneOverlay::DropZoneOverlay(ComposeEditorView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("composeDropZone"));
    setAcceptDrops(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    const QString style = QStringLiteral("color: white; font-size: 14px; background: transparent;");
    normalLabel_ = new QLabel(this);
    bigLabel_ = new QLabel(this);
    for (QLabel* label : {normalLabel_, bigLabel_}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setStyleSheet(style);
        // Takes the labels out of mouse hit testing, so the pointer over a text still meets the
        // overlay itself.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    normalLabel_->setText(kvm::localized(QStringLiteral("mail.compose.add.attachment")));
    bigLabel_->setText(kvm::localized(QStringLiteral("mail.compose.add.big_attachment")));
    normalIcon_ = new QLabel(this);
    bigIcon_ = new QLabel(this);
    for (QLabel* icon : {normalIcon_, bigIcon_}) {
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: transparent;"));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    showIcons(kAttachmentIcon, kAttachmentIcon);
}

// Runs on every drag move through enter(), so a pixmap is rendered only when its name changes. The
// stored names start empty, which makes the constructor's call draw both.
void DropZoneOverlay::showIcons(const QString& normal, const QString& big) {
    if (normal != normalIconName_) {
        normalIconName_ = normal;
        normalIcon_->setPixmap(QPixmap::fromImage(kvm::icon::imageWithIconName(normal, kIconSide, Qt::white)));
    }
    if (big != bigIconName_) {
        bigIconName_ = big;
        bigIcon_->setPixmap(QPixmap::fromImage(kvm::icon::imageWithIconName(big, kIconSide, Qt::white)));
    }
}

bool DropZoneOverlay::isBigAttachment() const { return view_.isBigAttachments_; }
QString DropZoneOverlay::normalText() const { return normalLabel_->text(); }
QString DropZoneOverlay::bigText() const { return bigLabel_->text(); }

void DropZoneOverlay::resizeEvent(QResizeEvent*) {
    const DropZoneAreas areas = DropZoneAreas::forSize(size());
    // The mark just above the middle of its area, the text just below.
    auto place = [](const QRect& area, QLabel* icon, QLabel* label) {
        // In a 400 pixel high zone an area spans y 16 to 383 and its middle is 199: the icon
        // starts at 199 - 6 - 32 = 161 and the text gets 383 - 199 = 184 pixels.
        const int middle = area.center().y();
        icon->setGeometry(area.center().x() - kIconSide / 2, middle - kIconGap - kIconSide, kIconSide, kIconSide);
        label->setGeometry(area.left(), middle, area.width(), std::max(0, area.bottom() - middle));
    };
    place(areas.normal, normalIcon_, normalLabel_);
    place(areas.big, bigIcon_, bigLabel_);
}

void DropZoneOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(255, 255, 255, 200));
    const DropZoneAreas areas = DropZoneAreas::forSize(size());
    for (const QRect& area : {areas.normal, areas.big}) {
        QPainterPath path;
        path.addRoundedRect(area, 3, 3);
        painter.fillPath(path, QColor(34, 34, 34, 153));
    }
    QPen dash(QColor(34, 34, 34, 153), 1, Qt::DashLine);
    painter.setPen(dash);
    // Half the margin, 8 pixels, puts the dashed frame outside the areas, which begin at 16.
    painter.drawRoundedRect(rect().adjusted(kZoneMargin / 2, kZoneMargin / 2, -kZoneMargin / 2, -kZoneMargin / 2), 3, 3);
}

// Stores the choice in the view and swaps both texts and marks together, so exactly one area
// invites a release. Repeating it with the same value changes nothing.
void DropZoneOverlay::enter(bool big) {
    view_.isBigAttachments_ = big;
    normalLabel_->setText(kvm::localized(big ? QStringLiteral("mail.compose.add.attachment")
                                             : QStringLiteral("mail.compose.release_to_add.attachment")));
    bigLabel_->setText(kvm::localized(big ? QStringLiteral("mail.compose.release_to_add.big_attachment")
                                          : QStringLiteral("mail.compose.add.big_attachment")));
    showIcons(big ? kAttachmentIcon : kReleaseIcon, big ? kReleaseIcon : kAttachmentIcon);
}

// Called from the overlay's own event handlers, so deletion is deferred and members stay usable
// until the handler returns.
void DropZoneOverlay::dismiss() {
    hide();
    deleteLater();
}

void DropZoneOverlay::dragEnterEvent(QDragEnterEvent* event) {
    if (!dropZoneAcceptsSource(view_.dragSourceOf(*event), &view_)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropZoneOverlay::dragMoveEvent(QDragMoveEvent* event) {
    // This tests whether there is an answer, not the answer itself: the normal area's false still
    // calls enter(false), while the gap and margins leave the choice alone.
    if (const auto big = DropZoneAreas::forSize(size()).bigAt(event->position().toPoint())) enter(*big);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropZoneOverlay::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    dismiss();
}

void DropZoneOverlay::dropEvent(QDropEvent* event) {
    // Comes first so that a refused drop removes the zone too.
    dismiss();
    if (!dropZoneAcceptsSource(view_.dragSourceOf(*event), &view_)) {
        event->ignore();
        return;
    }
    const QStringList paths = droppedFiles(event->mimeData());
    qCInfo(lcDropZone) << "<MailCompose> dropped files" << paths.size() << "big" << view_.isBigAttachments_;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // If the pointer never crossed an area, the kind is whatever the view's flag held before the
    // drag.
    if (!paths.isEmpty()) view_.dropFiles(paths, view_.isBigAttachments_);
}

}  // namespace compose
