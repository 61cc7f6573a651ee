/*
 * Builds the three panes of the contacts screen, a folder column, a contact list with a search
 * drop-down and a detail pane, and joins them to their controllers. The panes are views: they draw
 * the rows they are handed and pass clicks, keys and menu choices on to a controller, which they
 * test for first. The panes don't call each other; a chosen folder, a chosen contact or a saved
 * one travels over the notification bus, and the page hands it to the list or detail controller.
 * Flags mark selections made by code, so that they aren't taken for the user's. The page wires
 * everything when constructed, and its start() loads the rows.
 */
#include "UI/Contacts/contacts_page.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCache>
#include <QContextMenuEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "Infrastructure/Shell/notification_bus.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reader_window.h"
#include "UI/Components/Common/wan_web_image_manager.h"
#include "bridge/foundation/acd_item_model.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "Infrastructure/Category/kvm_sdk_context.h"

namespace kvm {

namespace {

// True on header rows. The detail pane's roles follow at +41 and +42, so a new role in this file
// needs another number.
constexpr int kFolderRowRole = Qt::UserRole + 40;
const QColor kNameColor(60, 59, 79);
const QColor kLabelColor(149, 155, 165);

// The folder column's rows: headers in grey, folders in the name colour,
// the selection a light grey band.
class FolderRowDelegate final : public QStyledItemDelegate {
public:
    // Fonts, colour and icon are fetched once here, so that painting a row needs no lookup.
    explicit FolderRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {
        const KVMUIConfiguration& schema = KVMUIConfiguration::shared();
        header_ = schema.r14Font();
        // The folder's label in text-field style 1 of the schema.
        QLabel probe;
        // The schema applies this style to a label, so a throwaway label is formatted and its font
        // and colour are read back.
        schema.formatTextField(&probe, 1);
        folder_ = probe.font();
        folderColor_ = probe.palette().color(QPalette::WindowText);
        // Every folder's icon: the icon font's "group", grey 0.4.
        icon_ = icon::imageWithIconName(QStringLiteral("group"), 64, QColor(102, 102, 102));
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const bool header = index.data(kFolderRowRole).toBool();
        // The parent is tested too, because the first folder under a header is also row 0.
        const bool first = !index.parent().isValid() && index.row() == 0;
        // The topmost header is 40 high, later ones 41, folders 28: a first header with two
        // folders takes 40 + 28 + 28 = 96.
        return {160, header ? (first ? 40 : 41) : 28};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool header = index.data(kFolderRowRole).toBool();
        // The view uses one painter for all its rows, so pen, font and hints must be put back at
        // the end.
        painter->save();
        if (!header && (option.state & QStyle::State_Selected)) painter->fillRect(option.rect, QColor(206, 206, 206));
        painter->setFont(header ? header_ : folder_);
        painter->setPen(header ? QColor(153, 153, 153) : folderColor_);
        if (!header && !icon_.isNull()) {
            const int side = 14;
            // The 1 makes up for center() rounding down: in a row from 0 to 27 the centre is 13,
            // and 13 - 7 + 1 = 7 leaves 7 pixels above and below the 14-pixel icon.
            const QRect at(option.rect.left() + 28, option.rect.center().y() - side / 2 + 1, side, side);
            // The icon was asked for at 64 and is drawn at 14; without smoothing it would look
            // ragged.
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(at, icon_);
        }
        // A folder's text starts at 48, 6 pixels after the icon's end at 28 + 14 = 42; a header
        // has no icon and starts at 12.
        const QRect text = option.rect.adjusted(header ? 12 : 48, 0, -8, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          QFontMetrics(painter->font()).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
    }

private:
    QFont header_;
    QFont folder_;
    QColor folderColor_;
    QImage icon_;
};

// The contact list's rows: a section row with its letter, a contact row
// with its avatar (the service's picture once the list has it, else the
// letter avatar of the address and name), the name and the address under
// it.
class ContactRowDelegate final : public QStyledItemDelegate {
public:
    // With a row height of 60, 36 leaves 12 pixels above and below the picture.
    static constexpr int kPhotoSize = 36;
    // Pictures are kept for this many addresses; the ones beyond are asked
    // for again when their rows come back into view.
    static constexpr int kPhotosKept = 400;
    // The cache owns the copy and deletes the one it replaces. Each entry costs 1, so the 401st
    // address pushes out the least recently used.
    void setPhoto(const QString& email, const QImage& photo) { photos_.insert(email, new QImage(photo)); }
    bool hasPhoto(const QString& email) const { return photos_.contains(email); }
    // Hands out an image by value, because the cache may delete its own at the next insert. A null
    // image means that none is kept.
    QImage photo(const QString& email) const {
        const QImage* photo = photos_.object(email);
        return photo ? *photo : QImage();
    }
    // `results`: the search drop-down's rows (their address in blue-grey,
    // a line above and below the first row and below each other one).
    explicit ContactRowDelegate(QObject* parent, bool results = false)
        : QStyledItemDelegate(parent),
          results_(results),
          name_(sized(14)),
          email_(sized(12)),
          nameMetrics_(name_),
          emailMetrics_(email_) {
        section_.setPixelSize(14);
        section_.setWeight(QFont::Medium);
        initial_.setPixelSize(16);
    }
    static QFont sized(int pixels) {
        QFont font;
        font.setPixelSize(pixels);
        return font;
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {300, isSection(index) ? 18 : 60};
    }
    // A top-level row counts as a section when it has rows below it. The drop-down's rows are top
    // level too, and are drawn as contacts because they have none.
    static bool isSection(const QModelIndex& index) {
        return !index.parent().isValid() && index.model()->rowCount(index) > 0;
    }
    // Tries the kept picture, then the letter avatar, then a plain disc. It asks for no picture
    // itself: a repaint finds the ones that have since been kept.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect r = option.rect;
        if (isSection(index)) {
            painter->fillRect(r, QColor(250, 250, 250));
            // A section opens with a line across the whole row.
            painter->setPen(QColor(221, 221, 221));
            painter->drawLine(r.left(), r.top(), r.right(), r.top());
            painter->setFont(section_);
            painter->setPen(QColor(102, 102, 102));
            painter->drawText(r.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
            painter->restore();
            return;
        }
        // Filled first, so that the line, avatar and texts are drawn over the band.
        if (option.state & QStyle::State_Selected) painter->fillRect(r, QColor(245, 250, 255));
        // Rows of the list's sections, and the search's rows.
        const WANContact contact = index.data(bridge::ACDItemModel::ObjectRole).value<WANContact>();
        painter->setPen(QColor(221, 221, 221));
        // In the drop-down each row draws its own lower line and the first an upper one too. In
        // the list a contact draws an upper line unless it is the first of its section, where the
        // section's band already parts it from what is above.
        if (results_) {
            if (index.row() == 0) painter->drawLine(r.left() + 56, r.top(), r.right(), r.top());
            painter->drawLine(r.left() + 56, r.bottom(), r.right(), r.bottom());
        } else if (index.row() > 0) {
            painter->drawLine(r.left() + 56, r.top(), r.right(), r.top());
        }
        // The display name comes first, with the plain name as fallback for contacts that have
        // none.
        const QString name = contact.displayName().isEmpty() ? contact.name() : contact.displayName();
        // The avatar ends at 12 + 36 = 48, 8 pixels before the texts and lines, which start at 56.
        const QRect disc(r.left() + 12, r.top() + 12, kPhotoSize, kPhotoSize);
        painter->setRenderHint(QPainter::Antialiasing);
        // Looking a picture up also marks it as recently used, so those on screen are the last to
        // leave the cache.
        if (const QImage* photo = photos_.object(contact.email())) {
            painter->drawImage(disc, *photo);
            drawTexts(painter, r, name, contact.email());
            painter->restore();
            return;
        }
        if (const QImage letter = letterAvatar(contact.email(), name); !letter.isNull()) {
            painter->drawImage(disc, letter);
            drawTexts(painter, r, name, contact.email());
            painter->restore();
            return;
        }
        // Before the image pipeline is installed: a disc of our own.
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(120, 150, 200));
        painter->drawEllipse(disc);
        painter->setPen(Qt::white);
        painter->setFont(initial_);
        // Without a name the address supplies the initial; with neither, the disc stays blank.
        painter->drawText(disc, Qt::AlignCenter, (name.isEmpty() ? contact.email() : name).left(1).toUpper());
        drawTexts(painter, r, name, contact.email());
        painter->restore();
    }

private:
    // The avatar loader's letter avatar, made once per address and name.
    QImage letterAvatar(const QString& email, const QString& name) const {
        // The zero character keeps the two parts apart: without it "ab" with "c" and "a" with "bc"
        // would share one key.
        const QString key = email + QChar(0) + name;
        if (const QImage* made = letters_.object(key)) return *made;
        const AvatarServices& services = avatarServices();
        // The null image sends paint() on to its plain disc. It isn't kept, so the next repaint
        // asks again and finds the service once it is installed.
        if (!services.placeHolderWithEmail) return QImage();
        const QImage letter = services.placeHolderWithEmail(email, name, kPhotoSize);
        if (!letter.isNull()) letters_.insert(key, new QImage(letter));
        return letter;
    }
    void drawTexts(QPainter* painter, const QRect& r, const QString& name, const QString& email) const {
        const int left = r.left() + 56;
        // Leaves 8 pixels at the right edge: a row 300 wide from 0 has right() 299, so the texts
        // get 299 - 56 - 8 = 235 before they are elided.
        const int width = r.right() - left - 8;
        painter->setFont(name_);
        painter->setPen(kNameColor);
        painter->drawText(QRect(left, r.top() + 10, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics_.elidedText(name, Qt::ElideRight, width));
        painter->setFont(email_);
        painter->setPen(results_ ? QColor(142, 154, 168) : QColor(153, 153, 153));
        painter->drawText(QRect(left, r.top() + 32, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                          emailMetrics_.elidedText(email, Qt::ElideRight, width));
    }
    QCache<QString, QImage> photos_{kPhotosKept};
    // Mutable because paint() is const and fills this cache as rows are first drawn.
    mutable QCache<QString, QImage> letters_{kPhotosKept};
    bool results_ = false;
    // The fonts must stay declared before the metrics: members are built in order of declaration,
    // and the metrics are made from `name_` and `email_`.
    QFont section_, name_, email_, initial_;
    QFontMetrics nameMetrics_, emailMetrics_;
};

// Holds the row's kind, a ContactDetailRow value, which decides height, layout and colours in the
// delegate.
constexpr int kDetailSectionRole = Qt::UserRole + 41;
// Holds the second text: a field's value or the grey line under a mail's subject. A mail's date
// travels in the tooltip role, so it also shows as the row's tooltip.
constexpr int kDetailValueRole = Qt::UserRole + 42;

// Draws three kinds of row: a header with a rule after its title, a mail in two lines with its
// date at the right, and otherwise a field with label and value side by side.
class DetailRowDelegate final : public QStyledItemDelegate {
public:
    explicit DetailRowDelegate(QObject* parent) : QStyledItemDelegate(parent) { font_.setPixelSize(14); small_.setPixelSize(12); }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int section = index.data(kDetailSectionRole).toInt();
        return {560, section == ContactDetailRow::Header ? 44 : section == ContactDetailRow::Mail ? 46 : 36};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect r = option.rect.adjusted(17, 0, -16, 0);
        const int section = index.data(kDetailSectionRole).toInt();
        const QString title = index.data().toString();
        const QString value = index.data(kDetailValueRole).toString();
        painter->setFont(font_);
        if (section == ContactDetailRow::Header) {
            painter->setPen(kNameColor);
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, title);
            painter->setPen(QColor(221, 221, 221));
            // The rule starts 12 pixels after the title: behind a title 80 wide it begins at 92
            // and runs to the row's end.
            const int w = QFontMetrics(font_).horizontalAdvance(title) + 12;
            painter->drawLine(r.left() + w, r.center().y(), r.right(), r.center().y());
        } else if (section == ContactDetailRow::Mail) {
            if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, QColor(250, 250, 250));
            painter->setPen(QColor(51, 51, 51));
            const QString subject = title.isEmpty() ? localized(QStringLiteral("mail.common.notitle")) : title;
            // The subject gives up 90 pixels at the right, where the date is drawn in a box 88
            // wide, so the two don't overlap.
            painter->drawText(QRect(r.left(), r.top() + 4, r.width() - 90, 20), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font_).elidedText(subject, Qt::ElideRight, r.width() - 90));
            painter->setPen(QColor(170, 170, 170));
            painter->drawText(QRect(r.left(), r.top() + 24, r.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font_).elidedText(value, Qt::ElideRight, r.width()));
            painter->setFont(small_);
            painter->setPen(kLabelColor);
            painter->drawText(QRect(r.right() - 88, r.top() + 4, 88, 20), Qt::AlignRight | Qt::AlignVCenter,
                              index.data(Qt::ToolTipRole).toString());
            painter->setPen(QColor(238, 238, 238));
            painter->drawLine(r.left(), option.rect.bottom(), r.right(), option.rect.bottom());
        } else {
            const int half = option.rect.width() / 2;
            // Narrow rows keep a margin of 103; from a half width of 447 on, the block stays 688
            // wide in the middle. A row of 800 gives 800 - 206 = 594; one of 1000 gives a margin
            // of 500 - 344 = 156 and 688 between. At 447 both rules give 103, so nothing jumps
            // while the pane is resized.
            const int margin = half < 447 ? 103 : half - 344;
            const QRect block = option.rect.adjusted(margin, 0, -margin, 0);
            painter->setPen(kLabelColor);
            // The label is elided at 116 within its box of 120, and the value starts at 124, so a
            // long label can't touch it.
            painter->drawText(QRect(block.left(), block.top(), 120, block.height()), Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetrics(font_).elidedText(title, Qt::ElideRight, 116));
            painter->setPen(kNameColor);
            painter->drawText(block.adjusted(124, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetrics(font_).elidedText(value, Qt::ElideRight, block.width() - 124));
        }
        painter->restore();
    }

private:
    QFont font_, small_;
};

// As the mail list writes a mail's time, in the user's language.
QString sessionDate(qint64 seconds) { return date::descriptionForSessionDisplay(QDateTime::fromSecsSinceEpoch(seconds)); }

}  // namespace

// The delegate class is local to this file; this is how other code gets one. It draws as the list
// does, not as the search drop-down.
QStyledItemDelegate* makeContactRowDelegate(QObject* parent) { return new ContactRowDelegate(parent); }

// ---- folder column

ContactFolderListWidget::ContactFolderListWidget(QWidget* parent) : QTreeView(parent), rows_(new QStandardItemModel(this)) {
    setObjectName(QStringLiteral("ContactFolders"));
    setAccessibleName(QStringLiteral("Contact folders"));
    // The column takes the schema's folder-view background.
    QPalette palette = this->palette();
    // Base fills the area behind the rows and Window the rest of the widget, so both take the
    // colour.
    palette.setColor(QPalette::Base, KVMUIConfiguration::shared().folderViewBackgroundColor());
    palette.setColor(QPalette::Window, KVMUIConfiguration::shared().folderViewBackgroundColor());
    setPalette(palette);
    setModel(rows_);
    setItemDelegate(new FolderRowDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    // Together with the double-click setting below, this keeps the groups from being folded by the
    // user.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // Headers and folders differ in height; with uniform heights the view would measure one row
    // and use it for all.
    setUniformRowHeights(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Connected after setModel(), which gives the view a new selection model; a connection made
    // earlier would be to the wrong one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // `filling_` is set while rows are rebuilt or a row is chosen by code, so the controller
        // hears of the user's moves and not of its own.
        if (filling_ || !controller_ || !current.isValid()) return;
        const int row = rowOf(current);
        if (row >= 0) controller_->rowSelected(row);
    });
}

QStringList ContactFolderListWidget::rowTexts() const {
    QStringList out;
    for (const QStandardItem* item : items_) out << item->text();
    return out;
}

// Rows are numbered in one sequence, headers included: a header 0 with folders 1 and 2 is followed
// by the next header as 3. A number out of range gives an invalid index, which callers can pass on
// to the view.
QModelIndex ContactFolderListWidget::indexOfRow(int row) const {
    return row >= 0 && row < items_.size() ? items_[row]->index() : QModelIndex();
}

// The reverse of indexOfRow(). An invalid index has no item, so it gives -1, as for a click below
// the last row.
int ContactFolderListWidget::rowOf(const QModelIndex& index) const {
    return static_cast<int>(items_.indexOf(rows_->itemFromIndex(index)));
}

void ContactFolderListWidget::showRows(const QList<ContactFolderRow>& rows) {
    // Raised before the clearing, which moves the current row while the old items are going away.
    filling_ = true;
    // This deletes the items that `items_` points to, so the list is emptied along with the model
    // before anything reads it.
    rows_->clear();
    items_.clear();
    QStandardItem* header = nullptr;
    for (const ContactFolderRow& row : rows) {
        auto* item = new QStandardItem(row.title);
        item->setData(row.header, kFolderRowRole);
        // Assistive tools hear "(heading)" after a header's title, as its grey colour tells them
        // nothing.
        item->setData(row.header ? row.title + QStringLiteral(" (heading)") : row.title, Qt::AccessibleTextRole);
        // A header can't be selected; moveCursor() relies on this flag to tell which rows to step
        // over.
        item->setFlags(row.header ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        if (row.header) {
            rows_->appendRow(item);
            header = item;
        } else if (header) {
            // Folders go under the header last seen; those that come before any header stand at
            // the top level.
            header->appendRow(item);
        } else {
            rows_->appendRow(item);
        }
        // Appended in the order given, so that an item's place here is the row number the
        // controller uses, however the tree nests it.
        items_.append(item);
    }
    // Every group stays open: there is nothing to fold.
    for (int r = 0; r < rows_->rowCount(); ++r) {
        if (rows_->item(r)->hasChildren()) expand(rows_->index(r, 0));
    }
    filling_ = false;
}

// Shows a choice without reporting it back to the controller. A row out of range leaves the column
// with no current row.
void ContactFolderListWidget::selectRow(int row) {
    filling_ = true;
    setCurrentIndex(indexOfRow(row));
    filling_ = false;
}

// Returns at once; `done` is called later, when the user confirms, and not on cancel. The text is
// passed on as typed, so checking for an empty or unchanged name is up to the caller.
void ContactFolderListWidget::askRename(const QString& current, std::function<void(const QString&)> done) {
    auto* dialog = new QInputDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(localized(QStringLiteral("folder.common.rename_folder")));
    dialog->setLabelText(localized(QStringLiteral("folder.common.rename_folder")));
    dialog->setTextValue(current);
    // The dialog makes its own text field, so it is looked up among its children and resized if
    // found.
    if (auto* field = dialog->findChild<QLineEdit*>()) field->setFixedSize(300, 24);
    dialog->setOkButtonText(localized(QStringLiteral("folder.common.ok")));
    dialog->setCancelButtonText(localized(QStringLiteral("folder.common.cancel")));
    // The dialog is also the connection's context, so `done` is released when the dialog deletes
    // itself.
    connect(dialog, &QInputDialog::textValueSelected, dialog, [done](const QString& text) { done(text); });
    dialog->open();
}

// Keeps the arrow keys on folders. With header 0, folders 1 and 2, header 3 and folder 4, Down
// from 2 lands on 3 and goes on to 4, while Up from 1 meets header 0 with nothing above and stays
// on 1.
QModelIndex ContactFolderListWidget::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex from = currentIndex();
    QModelIndex to = QTreeView::moveCursor(action, modifiers);
    // Other keys, such as Home or Page Down, keep the position the tree view works out.
    if (action != MoveUp && action != MoveDown) return to;
    // Step on past header rows; at either end stay where the cursor was.
    while (to.isValid() && !(to.flags() & Qt::ItemIsSelectable)) {
        const QModelIndex next = action == MoveDown ? indexBelow(to) : indexAbove(to);
        if (!next.isValid()) return from;
        to = next;
    }
    return to;
}

void ContactFolderListWidget::contextMenuEvent(QContextMenuEvent* event) {
    // A click beside the rows gives -1 and so opens no menu.
    const int row = rowOf(indexAt(event->pos()));
    if (!controller_ || row < 0 || !controller_->hasMenu(row)) return;
    // The folder, not its row: the rows may reload while the menu is open.
    const WANFolder folder = controller_->rows()[row].folder;
    QMenu menu(this);
    menu.addAction(localized(QStringLiteral("folder.common.rename_folder")), this, [this, folder] {
        // Tested again, because the menu runs an event loop of its own and the controller may have
        // gone in the meantime.
        if (controller_) controller_->renameFolder(folder);
    });
    menu.exec(event->globalPos());
}

// ---- contact list

ContactListWidget::ContactListWidget(QWidget* parent, ContactSearchResults::Source search)
    : QWidget(parent),
      field_(new QLineEdit(this)),
      results_(new ContactSearchResults(std::move(search), this)),
      dropDown_(nullptr),
      tree_(new QTreeView(this)),
      emptyTip_(new QLabel(localized(QStringLiteral("contact.list.empty")), tree_->viewport())) {
    setObjectName(QStringLiteral("ContactList"));
    setAccessibleName(QStringLiteral("Contacts"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 8, 12, 8);
    field_->setPlaceholderText(localized(QStringLiteral("common.search")));
    field_->setAccessibleName(QStringLiteral("Search contacts"));
    field_->setClearButtonEnabled(true);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(242,242,242); border: none; border-radius: 12px;"
                                         " padding: 3px 6px; color: rgb(34,34,34); font-size: 12px; }"));
    {
        // The search mark in front of the text, 11 x 11; the placeholder grey.
        const QImage mark = icon::imageWithIconName(QStringLiteral("searchlist_search"), 11, QColor(153, 153, 153));
        if (!mark.isNull()) {
            QAction* shown = field_->addAction(QIcon(QPixmap::fromImage(mark)), QLineEdit::LeadingPosition);
            shown->setText(localized(QStringLiteral("common.search")));
        }
        QPalette tinted = field_->palette();
        tinted.setColor(QPalette::PlaceholderText, QColor(153, 153, 153));
        field_->setPalette(tinted);
    }
    searchRow->addWidget(field_);
    layout->addLayout(searchRow);
    layout->addWidget(tree_);
    emptyTip_->setAlignment(Qt::AlignCenter);
    emptyTip_->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
    // The layout sits in the tree's viewport, so the tip shows inside the list's area, 48 pixels
    // from the top.
    auto* tipLayout = new QVBoxLayout(tree_->viewport());
    tipLayout->addWidget(emptyTip_, 0, Qt::AlignHCenter | Qt::AlignTop);
    tipLayout->setContentsMargins(12, 48, 12, 12);
    emptyTip_->hide();
    dropDown_ = new KVMSearchDisplayController(field_, this, this);
    dropDown_->setContentInset(QMargins(0, 40, 0, 0));
    dropDown_->setDelegate(this);
    QListView* drop = dropDown_->tableView();
    drop->setObjectName(QStringLiteral("ContactSearchResults"));
    drop->setAccessibleName(QStringLiteral("Contact search results"));
    drop->setModel(results_);
    drop->setItemDelegate(new ContactRowDelegate(drop, true));
    drop->setSelectionMode(QAbstractItemView::SingleSelection);
    drop->setFrameShape(QFrame::NoFrame);
    // The selection model exists once setModel() has run above. Following the current row covers
    // clicks and the arrow keys sent by eventFilter() in one place.
    connect(drop->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { resultChosen(current.row()); });
    // The results show their people's pictures as the list's rows do.
    connect(results_, &QAbstractItemModel::modelReset, &avatars_, qOverload<>(&QTimer::start));
    // Starting a running timer begins its interval anew, so a burst of inserted rows leads to one
    // load after the last of them.
    connect(results_, &QAbstractItemModel::rowsInserted, &avatars_, qOverload<>(&QTimer::start));
    connect(drop->verticalScrollBar(), &QScrollBar::valueChanged, &avatars_, qOverload<>(&QTimer::start));
    // The first row is chosen once rows arrive and none is.
    // A search again keeps the chosen person chosen while they are found.
    connect(results_, &QAbstractItemModel::modelReset, this, [this] {
        // A reset leaves the view without a current row. Several resets within 100 ms queue
        // several of these calls; the first to choose a row makes the rest return at the test for
        // a valid one.
        QTimer::singleShot(100, this, [this] {
            QListView* list = dropDown_->tableView();
            if (!list || results_->rowCount() == 0 || list->currentIndex().isValid()) return;
            // Stays 0, the first result, when there is no person to keep or the new results don't
            // hold them.
            int row = 0;
            // The same stored contact (its address may have been edited),
            // or the same address.
            for (int r = 0; !kept_.isNull() && r < results_->rowCount(); ++r) {
                const WANContact found = results_->contactAt(r);
                // An id of 0 marks a contact that can't be told by id, so its address is compared
                // instead. One with id 7 is found again even if its address has changed.
                if (kept_.rid() != 0 ? found.rid() == kept_.rid() : found.email() == kept_.email()) row = r;
            }
            // Used for one choice: the next search typed by the user starts at its first row
            // again.
            kept_ = WANContact();
            list->setCurrentIndex(results_->index(row, 0));
        });
    });
    // Lets eventFilter() see the arrows and Escape before the text field does.
    field_->installEventFilter(this);
    tree_->setObjectName(QStringLiteral("ContactListRows"));
    tree_->setAccessibleName(QStringLiteral("Contact list"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setIndentation(0);
    tree_->setItemsExpandable(false);
    // Sections are 18 high and contacts 60, so each row has to be measured by itself.
    tree_->setUniformRowHeights(false);
    tree_->setFrameShape(QFrame::NoFrame);
    // Several contacts can be chosen at once, which the menu's delete then takes together.
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setItemDelegate(new ContactRowDelegate(tree_));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The rows' pictures are asked for once the list has come to rest on
    // a screen, never from painting.
    avatars_.setSingleShot(true);
    // Each scroll step restarts the 60 ms, so rows that just fly past aren't asked for.
    avatars_.setInterval(60);
    connect(&avatars_, &QTimer::timeout, this, [this] { loadShownAvatars(); });
    connect(tree_->verticalScrollBar(), &QScrollBar::valueChanged, &avatars_, qOverload<>(&QTimer::start));
    searchAgain_.setSingleShot(true);
    searchAgain_.setInterval(100);
    connect(&searchAgain_, &QTimer::timeout, this, [this] {
        if (!dropDown_->isShown()) return;
        // Noted before the refresh, because the reset that follows takes the current row away; the
        // handler above looks for this person among the new rows.
        kept_ = results_->contactAt(dropDown_->tableView()->currentIndex().row());
        results_->refresh();
    });
    // A shown person edited or deleted in another folder than the list's.
    connect(results_, &ContactSearchResults::contactsChanged, &searchAgain_, qOverload<>(&QTimer::start));
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex row = tree_->indexAt(at);
        // Section rows have no parent and get no menu.
        if (!controller_ || !row.isValid() || !row.parent().isValid()) return;
        // A click inside a multiple selection keeps it, so the menu acts on all of it; a click on
        // another row makes that the whole selection first.
        if (!tree_->selectionModel()->isSelected(row)) {
            // The menu acts on this row: the detail pane shows it first.
            selectRows({row});
            // selectRows() keeps the selection signals quiet, so the controller has to be told
            // here.
            controller_->selectionChanged();
        }
        const QModelIndexList rows = selectedRows();
        QMenu menu(this);
        // Editing depends on what is selected and on the controller's word; deleting is offered
        // for each contact row.
        if (controller_->canEdit(rows)) {
            menu.addAction(localized(QStringLiteral("common.edit")), this, [this, rows] {
                if (controller_) controller_->edit(rows);
            });
        }
        menu.addAction(localized(QStringLiteral("common.delete")), this, [this, rows] {
            if (controller_) controller_->askDelete(rows);
        });
        menu.exec(tree_->viewport()->mapToGlobal(at));
    });
}

void ContactListWidget::clearSearch() {
    // The field's signals are held back until this method ends, so emptying it starts no new
    // search; that is also why the drop-down has to be hidden by hand below.
    const QSignalBlocker quiet(field_);
    field_->clear();
    field_->clearFocus();
    dropDown_->hideTableView();
}

void ContactListWidget::searchDisplayControllerDidShowTableView(KVMSearchDisplayController*, QListView*) {
    // The results' rows may have arrived while the drop-down was hidden, when their pictures are
    // not collected, so the load is started on showing too.
    avatars_.start();
    if (controller_) controller_->searchShown();
}

void ContactListWidget::searchDisplayControllerDidHideTableView(KVMSearchDisplayController*, QListView*) {
    if (controller_) controller_->searchHidden();
}

void ContactListWidget::searchDisplayControllerSearchContentDidChange(KVMSearchDisplayController*) {
    results_->startSearch(field_->text());
}

// Announces the person on the bus instead of calling the controller: the page passes them to the
// detail pane, and the list's own selection stays as it is.
void ContactListWidget::resultChosen(int row) {
    const WANContact contact = results_->contactAt(row);
    // When the current row is taken away this is called with -1, which is no contact and must not
    // empty the detail pane.
    if (contact.isNull()) return;
    biz::NotificationBus::shared().post(QString::fromLatin1(kSelectedContactNotification),
                                        {{QString::fromLatin1(kSelectedContactKey), QVariant::fromValue(contact)}});
}

bool ContactListWidget::eventFilter(QObject* watched, QEvent* event) {
    // While the drop-down shows, the arrows move its selection and the
    // field keeps the keys; Escape empties the field.
    if (watched == field_ && event->type() == QEvent::KeyPress && dropDown_->isShown()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QListView* list = dropDown_->tableView();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const int count = results_->rowCount();
            // With nothing chosen the row is -1, so Down goes to 0 and Up does nothing. On row 2
            // of 3, Down fails the test 2 < 2 and the choice stays put.
            const int row = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
            int next = row;
            if (key == Qt::Key_Up && row > 0) next = row - 1;
            if (key == Qt::Key_Down && row < count - 1) next = row + 1;
            if (next != row && next >= 0) {
                list->setCurrentIndex(results_->index(next, 0));
                list->scrollTo(results_->index(next, 0));
            }
            // Taken even when the choice can't move, so that the key doesn't reach the field and
            // shift its text cursor.
            return true;
        }
        if (key == Qt::Key_Escape) {
            // Unlike clearSearch(), this leaves the field's signals on, so the search hears that
            // the text is now empty.
            field_->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The tip shows for a model without rows; without any model it is hidden, as nothing has been
// loaded yet.
void ContactListWidget::updateEmptyTip() {
    const QAbstractItemModel* model = tree_->model();
    emptyTip_->setVisible(model && model->rowCount() == 0);
}

// Puts a model into the list, opens its sections and ties tip, pictures, selection and search to
// its changes. A null model leaves the list blank and connects nothing.
void ContactListWidget::showModel(QAbstractItemModel* model) {
    // Fetched before setModel(), which replaces the view's selection model but doesn't delete the
    // old one.
    QItemSelectionModel* old = tree_->selectionModel();
    tree_->setModel(model);
    // Deleted later, not at once, since this call may come from one of its own signals. The
    // comparison spares a selection model that the view has kept.
    if (old && old != tree_->selectionModel()) old->deleteLater();
    updateEmptyTip();
    if (!model) return;
    connect(model, &QAbstractItemModel::modelReset, emptyTip_, [this] { updateEmptyTip(); });
    connect(model, &QAbstractItemModel::layoutChanged, emptyTip_, [this] { updateEmptyTip(); });
    connect(model, &QAbstractItemModel::rowsInserted, emptyTip_, [this] { updateEmptyTip(); });
    connect(model, &QAbstractItemModel::rowsRemoved, emptyTip_, [this] { updateEmptyTip(); });
    // Only the sections are opened: `expandAll` would also keep a
    // persistent index for each of the thousands of contact rows, each one
    // a cost at every later layout, reset and removal.
    const auto expand = [this, model] {
        // Runs now and after each reset or layout change, since a reset folds all rows. Expanding
        // a row that is already open does nothing.
        for (int row = 0, rows = model->rowCount(); row < rows; ++row) tree_->expand(model->index(row, 0));
    };
    expand();
    // Sections are always open: a new one opens as it comes; contacts
    // coming into an open section change nothing.
    connect(model, &QAbstractItemModel::rowsInserted, tree_, [this, model](const QModelIndex& parent, int first, int last) {
        // A valid parent means that contacts came into a section; new sections are inserted at the
        // top level.
        if (parent.isValid()) return;
        for (int row = first; row <= last; ++row) tree_->expand(model->index(row, 0));
    });
    connect(model, &QAbstractItemModel::modelReset, tree_, expand);
    connect(model, &QAbstractItemModel::layoutChanged, tree_, expand);
    connect(model, &QAbstractItemModel::modelReset, &avatars_, qOverload<>(&QTimer::start));
    connect(model, &QAbstractItemModel::layoutChanged, &avatars_, qOverload<>(&QTimer::start));
    connect(model, &QAbstractItemModel::rowsInserted, &avatars_, qOverload<>(&QTimer::start));
    avatars_.start();
    // Made anew for each model, because the selection model is new as well.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                // A section row is never chosen: the walk goes on to the
                // nearest contact in its direction.
                if (!now.isValid() || now.parent().isValid() || selecting_) return;
                // Here the current row has landed on a section, by a key or a click, and not
                // through selectRows().
                QAbstractItemModel* rows = tree_->model();
                // The direction is read from the rows' places on screen; with no row before, it
                // counts as downwards.
                const bool down = !before.isValid() || tree_->visualRect(now).top() > tree_->visualRect(before).top();
                QModelIndex target;
                if (down) {
                    // Downwards the walk goes on to the first contact of the section it has
                    // reached.
                    target = rows->index(0, 0, now);
                } else if (now.row() > 0) {
                    // Upwards it goes to the last contact of the section before: from the top
                    // contact of section 2 it meets the header of 2 and ends on the last contact
                    // of section 1.
                    const QModelIndex previous = rows->index(now.row() - 1, 0);
                    target = rows->index(rows->rowCount(previous) - 1, 0, previous);
                }
                // Above the first section, or in one without contacts, there is no target and the
                // choice returns to where it was.
                if (!target.isValid()) target = before;
                if (!target.isValid()) return;
                // After the view has finished its own move.
                const QPersistentModelIndex kept(target);
                QTimer::singleShot(0, this, [this, kept] {
                    if (!kept.isValid() || !tree_->selectionModel()) return;
                    // Clears as well as selects, because the view's own move may have selected the
                    // section row.
                    tree_->selectionModel()->setCurrentIndex(kept, QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
                });
            });
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionMoved(); });
    // The drop-down's rows follow the contacts: a name edited or a contact
    // deleted while it shows is searched again.
    connect(model, &QAbstractItemModel::modelReset, &searchAgain_, qOverload<>(&QTimer::start));
    // The timer is restarted by each change, so a burst of them gives one search, 100 ms after the
    // last.
    connect(model, &QAbstractItemModel::layoutChanged, &searchAgain_, qOverload<>(&QTimer::start));
    connect(model, &QAbstractItemModel::dataChanged, &searchAgain_, qOverload<>(&QTimer::start));
    connect(model, &QAbstractItemModel::rowsInserted, &searchAgain_, qOverload<>(&QTimer::start));
    connect(model, &QAbstractItemModel::rowsRemoved, &searchAgain_, qOverload<>(&QTimer::start));
}

// Collects the addresses of the rows on screen, then settles each: passed over, copied from one
// list's cache to the other's, or asked for once.
void ContactListWidget::loadShownAvatars() {
    auto* rows = dynamic_cast<ContactRowDelegate*>(tree_->itemDelegate());
    auto* found = dynamic_cast<ContactRowDelegate*>(dropDown_->tableView()->itemDelegate());
    // The pictures are kept in the two delegates, so without both there is nowhere to put them.
    if (!rows || !found) return;
    // The addresses on screen: the list's rows, and the drop-down's while
    // it covers the list.
    QStringList shown;
    if (tree_->model()) {
        const int bottom = tree_->viewport()->height();
        // Starts from the row at the viewport's top and stops at the first one below its lower
        // edge, so the cost depends on the screen and not on the thousands of contacts.
        for (QModelIndex at = tree_->indexAt(QPoint(1, 1)); at.isValid() && tree_->visualRect(at).top() < bottom;
             at = tree_->indexBelow(at)) {
            shown << ContactListController::contactAt(at).email();
        }
    }
    if (dropDown_->isShown()) {
        QListView* drop = dropDown_->tableView();
        const int bottom = drop->viewport()->height();
        for (QModelIndex at = drop->indexAt(QPoint(1, 1)); at.isValid() && drop->visualRect(at).top() < bottom;
             at = at.siblingAtRow(at.row() + 1)) {
            shown << results_->contactAt(at.row()).email();
        }
    }
    // A picture shows in both lists, whichever asked for it.
    const auto show = [this, rows, found](const QString& email, const QImage& photo) {
        // Copied to a cache that lacks the picture, leaving the other's entry as it is.
        if (!rows->hasPhoto(email)) rows->setPhoto(email, photo);
        if (!found->hasPhoto(email)) found->setPhoto(email, photo);
        tree_->viewport()->update();
        dropDown_->tableView()->viewport()->update();
    };
    for (const QString& email : std::as_const(shown)) {
        // Passed over are rows without an address, addresses known to have no picture, and those
        // whose load is still running. Without these tests each scroll would ask for them again.
        if (email.isEmpty() || noPhoto_.contains(email) || avatarLoads_.contains(email)) continue;
        if (rows->hasPhoto(email) && found->hasPhoto(email)) continue;
        // Each cache drops old pictures on its own, so one may have lost what the other still
        // holds; that copy saves a request.
        if (const QImage known = rows->hasPhoto(email) ? rows->photo(email) : found->photo(email); !known.isNull()) {
            show(email, known);
            continue;
        }
        // Called when a load ends. The running mark goes first, and an address without a picture
        // is noted so that it isn't asked for at each scroll.
        const auto landed = [this, email](const QImage& photo) {
            avatarLoads_.remove(email);
            // Fetched again instead of captured, since the answer may come much later than the
            // request.
            auto* listRows = dynamic_cast<ContactRowDelegate*>(tree_->itemDelegate());
            auto* foundRows = dynamic_cast<ContactRowDelegate*>(dropDown_->tableView()->itemDelegate());
            if (photo.isNull() || !listRows || !foundRows) {
                noPhoto_.insert(email);
                return;
            }
            listRows->setPhoto(email, photo);
            foundRows->setPhoto(email, photo);
            tree_->viewport()->update();
            dropDown_->tableView()->viewport()->update();
        };
        // Asked for at 72 pixels, twice the 36 it is drawn at, so that it stays sharp on dense
        // screens.
        const auto load = avatar::loadRowPhoto(email, ContactRowDelegate::kPhotoSize * 2, this, landed);
        // No avatar manager: nothing to ask for any row.
        if (!load) return;
        // The picture was at hand, so there is no running load to remember.
        if (!load->cached.isNull()) {
            show(email, load->cached);
            continue;
        }
        avatarLoads_.insert(email, load->operation);  // asked: not again while it runs
    }
}

void ContactListWidget::selectionMoved() {
    // Every move is told at once, by key as by click: the detail page drops
    // the load of the contact shown before.
    if (selecting_ || !controller_) return;
    // A selection set by selectRows() doesn't get this far; whoever calls that and wants the
    // controller to know tells it directly, as the context menu does.
    controller_->selectionChanged();
}

QModelIndexList ContactListWidget::selectedRows() const {
    if (!tree_->selectionModel()) return {};
    QModelIndexList rows = tree_->selectionModel()->selectedRows();
    // The current row last: the one a multiple selection announces.
    const QModelIndex current = tree_->currentIndex();
    // Moved to the end only if it is selected: with A, B and C selected and A current, the result
    // is B, C, A. A current row that has just been deselected is not added.
    if (rows.removeOne(current)) rows.append(current);
    return rows;
}

// Replaces the selection without telling the controller. The first row given becomes current and
// is scrolled to; an empty list just clears the selection.
void ContactListWidget::selectRows(const QModelIndexList& rows) {
    if (!tree_->selectionModel()) return;
    // Stays raised through both steps below, each of which sends signals that would otherwise
    // count as the user's.
    selecting_ = true;
    QItemSelection selection;
    for (const QModelIndex& row : rows) selection.select(row, row);
    tree_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!rows.isEmpty()) {
        // NoUpdate moves the current row and leaves the selection as made above; with the usual
        // flags just this one row would remain selected.
        tree_->selectionModel()->setCurrentIndex(rows.first(), QItemSelectionModel::NoUpdate);
        tree_->scrollTo(rows.first());
    }
    selecting_ = false;
}

// Returns at once and calls `done` later, if the user agrees. The box deletes itself when closed.
void ContactListWidget::askDelete(std::function<void()> done) {
    auto* box = new QMessageBox(QMessageBox::Information, localized(QStringLiteral("alert.delete.title")),
                                localized(QStringLiteral("alert.delete.title")), QMessageBox::NoButton, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setInformativeText(localized(QStringLiteral("alert.delete.message")));
    QAbstractButton* yes = box->addButton(localized(QStringLiteral("alert.delete.yes")), QMessageBox::AcceptRole);
    box->addButton(localized(QStringLiteral("alert.delete.no")), QMessageBox::RejectRole);
    // Compared with the button itself, so the answer depends neither on its translated text nor on
    // the order in which the platform lays the buttons out.
    connect(box, &QMessageBox::buttonClicked, box, [yes, done](QAbstractButton* pressed) {
        if (pressed == yes) done();
    });
    box->open();
}

// ---- detail pane

ContactDetailWidget::ContactDetailWidget(QWidget* parent)
    : QWidget(parent),
      avatar_(new QLabel(this)),
      name_(new QLabel(this)),
      email_(new QLabel(this)),
      bar_(new KVMContactActionButtons(this)),
      unsent_(new QFrame(this)),
      unsentText_(new QLabel(unsent_)),
      resend_(new QPushButton(unsent_)),
      drop_(new QPushButton(unsent_)),
      list_(new QListView(this)),
      rows_(new QStandardItemModel(this)) {
    setObjectName(QStringLiteral("ContactDetail"));
    setAccessibleName(QStringLiteral("Contact details"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 16, 8);
    auto* header = new QHBoxLayout;
    avatar_->setFixedSize(56, 56);
    // Whatever size the picture arrives in, it is fitted to the 56-pixel square.
    avatar_->setScaledContents(true);
    avatar_->setAccessibleName(QStringLiteral("Avatar"));
    header->addWidget(avatar_);
    auto* lines = new QVBoxLayout;
    QFont big = font();
    big.setPixelSize(18);
    name_->setFont(big);
    // Names are data from outside: as plain text, markup in one is shown as typed and not
    // interpreted. The address and the notice below are treated the same way.
    name_->setTextFormat(Qt::PlainText);
    name_->setAccessibleName(QStringLiteral("Contact name"));
    name_->setStyleSheet(QStringLiteral("color: rgb(60,59,79)"));
    QFont small = font();
    small.setPixelSize(14);
    email_->setFont(small);
    email_->setTextFormat(Qt::PlainText);
    email_->setAccessibleName(QStringLiteral("Contact address"));
    email_->setStyleSheet(QStringLiteral("color: rgb(149,155,165)"));
    lines->addWidget(name_);
    lines->addWidget(email_);
    header->addLayout(lines, 1);
    layout->addLayout(header);
    bar_->setStyle(0);
    bar_->setAccessibleName(QStringLiteral("Contact actions"));
    struct Presses final : KVMActionButtonsDelegate {
        // Turns null when the pane is destroyed, so a press that is still queued then finds
        // nothing to act on.
        QPointer<ContactDetailWidget> page;
        void actionButtonsPerformAction(KVMActionButtons&, int64_t action) override {
            // After the press has been handled: the action may rebuild the
            // bar, and with it the button pressed.
            QPointer<ContactDetailWidget> shown = page;
            QMetaObject::invokeMethod(
                page, [shown, action] {
                    // The controller is looked up when the queued call runs, not when the button
                    // was pressed.
                    if (shown && shown->controller_) shown->controller_->perform(action);
                },
                Qt::QueuedConnection);
        }
    };
    auto presses = std::make_shared<Presses>();
    presses->page = this;
    // Held by the pane, so the delegate lives on after this constructor, whatever kind of pointer
    // the bar keeps.
    barDelegate_ = presses;
    bar_->delegate = barDelegate_;
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 8, 0, 8);
    barRow->addWidget(bar_);
    barRow->addStretch();
    layout->addLayout(barRow);
    // A change the service has not taken: said in a pale band over the
    // rows, with its two ways out.
    unsent_->setObjectName(QStringLiteral("ContactUnsentNotice"));
    unsent_->setAccessibleName(QStringLiteral("Change not sent"));
    unsent_->setStyleSheet(QStringLiteral("QFrame#ContactUnsentNotice { background: rgb(255,247,224); "
                                          "border: 1px solid rgb(240,214,150); border-radius: 4px; }"));
    auto* notice = new QHBoxLayout(unsent_);
    notice->setContentsMargins(12, 8, 12, 8);
    unsentText_->setWordWrap(true);
    unsentText_->setTextFormat(Qt::PlainText);
    unsentText_->setStyleSheet(QStringLiteral("color: rgb(122,86,0); background: transparent; border: none;"));
    notice->addWidget(unsentText_, 1);
    notice->addWidget(resend_);
    notice->addWidget(drop_);
    connect(resend_, &QAbstractButton::clicked, this, [this] {
        if (controller_) controller_->resendChange();
    });
    connect(drop_, &QAbstractButton::clicked, this, [this] {
        if (controller_) controller_->dropChange();
    });
    // Stays hidden until showUnsent() is given a text.
    unsent_->hide();
    layout->addWidget(unsent_);
    list_->setObjectName(QStringLiteral("ContactDetailRows"));
    list_->setAccessibleName(QStringLiteral("Contact information"));
    list_->setModel(rows_);
    list_->setItemDelegate(new DetailRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header, mail and field rows are 44, 46 and 36 high.
    list_->setUniformItemSizes(false);
    layout->addWidget(list_, 1);
    // The view's `activated` is not taken: a double-click emits it after
    // `doubleClicked`, and every call opens a window of its own.
    connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex& at) {
        // Header and field rows are enabled too and can be double-clicked, so the row handed over
        // need not be a mail.
        if (controller_) controller_->rowActivated(at.row());
    });
    list_->installEventFilter(this);
}

bool ContactDetailWidget::eventFilter(QObject* watched, QEvent* event) {
    // Return opens the chosen mail as a double-click does: without it no
    // key reaches a mail of the list.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Without a current row
        // the press goes on to the view.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentIndex().isValid()) {
            if (controller_) controller_->rowActivated(list_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QAbstractButton* ContactDetailWidget::actionButton(int64_t action) const { return bar_->buttonWithAction(action); }

// Fills the head of the pane. With both texts empty there is no contact, and the avatar is emptied
// as well.
void ContactDetailWidget::showHeader(const QString& name, const QString& email) {
    name_->setText(name);
    email_->setText(email);
    // A screen reader says the contact's own name and address.
    name_->setAccessibleName(name.isEmpty() ? QStringLiteral("Contact name") : name);
    email_->setAccessibleName(email.isEmpty() ? QStringLiteral("Contact address") : email);
    // The letter placeholder at once, the service's picture when it comes.
    if (name.isEmpty() && email.isEmpty()) {
        // Stops a load still running for the contact shown before, whose picture would otherwise
        // land on the emptied label.
        avatar::sd_cancelCurrentImageLoad(avatar_);
        avatar_->clear();
        return;
    }
    avatar::setImageWithEmail(avatar_, email, name);
}

void ContactDetailWidget::showActions(const ContactActionState& actions) {
    // The disabled list first: the bar rebuilds its buttons with the
    // visible one.
    bar_->disableActions = actions.disabled;
    bar_->updateWithVisibleActions(actions.visible, {});
    for (int64_t action : actions.visible) {
        // An action for which the bar has made no button is passed over.
        if (QAbstractButton* button = bar_->buttonWithAction(action)) {
            button->setAccessibleName(contactActionTitle(action));
            // Marks the button with its action, so that it can be told by that and not by its
            // translated title.
            button->setProperty("contactAction", qlonglong(action));
        }
    }
    // The number of buttons may have changed, so the layout has to ask the bar for its size again.
    bar_->updateGeometry();
}

// An empty text means that there is nothing unsent and hides the band. While the notice is busy
// both buttons are disabled, so neither way out can be pressed twice.
void ContactDetailWidget::showUnsent(const ContactUnsentNotice& notice) {
    unsent_->setVisible(!notice.text.isEmpty());
    if (notice.text.isEmpty()) return;
    unsentText_->setText(notice.text);
    unsentText_->setAccessibleName(notice.text);
    resend_->setText(notice.resend);
    resend_->setAccessibleName(notice.resend);
    drop_->setText(notice.drop);
    drop_->setAccessibleName(notice.drop);
    resend_->setEnabled(!notice.busy);
    drop_->setEnabled(!notice.busy);
}

// Replaces all rows. They keep the order given, because the row number is what rowActivated() gets
// back.
void ContactDetailWidget::showRows(const QList<ContactDetailRow>& rows) {
    rows_->clear();
    for (const ContactDetailRow& row : rows) {
        auto* item = new QStandardItem(row.title);
        item->setData(row.section, kDetailSectionRole);
        item->setData(row.value, kDetailValueRole);
        // The date goes where the delegate reads it; for other kinds of row the time is not used.
        if (row.section == ContactDetailRow::Mail) item->setData(sessionDate(row.time), Qt::ToolTipRole);
        // Read out as "title: value", or as the title alone when there is no value, so that no
        // stray colon is spoken.
        item->setData(row.value.isEmpty() ? row.title : row.title + QStringLiteral(": ") + row.value,
                      Qt::AccessibleTextRole);
        // Only mails can be selected, so headers and fields don't light up when clicked.
        item->setFlags(row.section == ContactDetailRow::Mail ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable)
                                                             : Qt::ItemIsEnabled);
        rows_->appendRow(item);
    }
}

// ---- the page

ContactsPage::ContactsPage(Hooks hooks, QObject* parent)
    : QObject(parent),
      hooks_(std::move(hooks)),
      folders_(new ContactFolderListWidget),
      list_(new ContactListWidget),
      detail_(new ContactDetailWidget) {
    // Each controller is given its pane when built, so the panes come first, and the pane learns
    // of its controller in the line after.
    folderController_ = new ContactFolderListController(*folders_, bridgeContactFolderSource(this), this);
    folders_->setController(folderController_);
    listController_ = new ContactListController(*list_, bridgeContactListSource(this, hooks_.editContact), this);
    list_->setController(listController_);
    ContactDetailSource detail = bridgeContactDetailSource(this);
    // The bridge supplies the data; composing, editing and opening a mail are added here, since
    // they open windows that the pane knows nothing about.
    detail.compose = hooks_.compose;
    detail.edit = hooks_.editContact;
    detail.openMail = [](const WANMail& mail) { openMailWindow(mail); };
    detailController_ = new ContactDetailController(*detail_, std::move(detail), this);
    detail_->setController(detailController_);
    // Starts the pane off with no contact, until one is chosen.
    detailController_->setContact(WANContact());
    // Connected last, because posted() uses the list and detail controllers without testing for
    // them.
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, this, &ContactsPage::posted);
}

// Makes a new window on each call, so a mail opened twice is shown in two.
QWidget* ContactsPage::openMailWindow(const WANMail& mail) {
    // Read there, not acted on: the pane's bar has no actions.
    constexpr int64_t kMailAlone = 1;
    auto* window = new DetachedReaderWindow(defaultConversationDetailEnvironment(),
                                            KVMMailTableViewController::defaultReadingPaneEnvironment(), {}, nullptr,
                                            kMailAlone);
    addDetachedWindow(window);
    window->showMail(mail);
    window->show();
    // Showing alone may leave the window behind the one in use; raising and activating it brings
    // it to the front with the keyboard.
    window->raise();
    window->activateWindow();
    return window;
}

ContactsPage::~ContactsPage() {
    // Widgets the window did not take are the page's.
    for (QWidget* widget : {static_cast<QWidget*>(folders_.data()), static_cast<QWidget*>(list_.data()),
                            static_cast<QWidget*>(detail_.data())}) {
        // A pane placed in a window has a parent that deletes it; one already deleted reads as
        // null here.
        if (widget && !widget->parent()) delete widget;
    }
}

void ContactsPage::start() {
    // A second call returns at once; it would otherwise load everything again and connect each
    // folder signal twice, doubling the reloads.
    if (started_) return;
    started_ = true;
    folderController_->start();
    listController_->start();
    // The folder rows follow the folder table.
    if (auto folders = WANFolderModule::GetInstance()) {
        // Without the folder module or an account, the rows loaded above stay but don't follow
        // later changes.
        if (const auto account = sdkContext().firstAccount()) {
            // Kept in a member so that the model lives, and goes on sending signals, as long as
            // the page needs it. No view shows it; it serves as a sign that folders have changed.
            folderChanges_ = folders->contactFolderModel(*account);
            if (folderChanges_) {
                // Any change reloads the whole column, since its rows are grouped under headers
                // and don't match the model's rows one to one.
                const auto again = [this] { folderController_->reload(); };
                connect(folderChanges_.get(), &QAbstractItemModel::modelReset, this, again);
                connect(folderChanges_.get(), &QAbstractItemModel::rowsInserted, this, again);
                connect(folderChanges_.get(), &QAbstractItemModel::rowsRemoved, this, again);
                connect(folderChanges_.get(), &QAbstractItemModel::dataChanged, this, again);
                connect(folderChanges_.get(), &QAbstractItemModel::layoutChanged, this, again);
            }
        }
    }
}

// Hands what was announced to the controller concerned; other names on the bus are ignored. An
// entry missing from `info` arrives as an empty folder or contact.
void ContactsPage::posted(const QString& name, const QVariantMap& info) {
    if (name == QLatin1String(kSelectedContactFolderNotification)) {
        listController_->showFolder(info.value(QString::fromLatin1(kSelectedContactFolderKey)).value<WANFolder>());
    } else if (name == QLatin1String(kSelectedContactNotification)) {
        // Reached for a person chosen in the search drop-down, which resultChosen() posts under
        // this name.
        detailController_->setContact(info.value(QString::fromLatin1(kSelectedContactKey)).value<WANContact>());
    } else if (name == QLatin1String(kAddContactNotification)) {
        // A saved contact comes under the same key as a chosen one; the notification's name is
        // what tells them apart.
        listController_->contactSaved(info.value(QString::fromLatin1(kSelectedContactKey)).value<WANContact>());
    }
}

}  // namespace kvm
