/*
 * Draws the tag panel and turns clicks into calls on TagChooserController, which holds the state.
 * The table lists a divider, the tags and, in edit mode, a last row with a name field. A changed
 * signal from the controller runs sync, which reloads the rows and then sets the table's height
 * and the commit area's visibility. When the number of rows changes the model is reset, which
 * drops the name field's widget, so the panel makes a new one and refills it from typed_.
 */
#include "UI/Mail/Session/tag_chooser_view.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "bridge/foundation/acd_item_model.h"

namespace mailsession {

namespace {
const QColor kTagText(51, 51, 51);
const QColor kDivider(240, 240, 240);
const QColor kLabelBackground(240, 240, 240);
const QColor kSeparatorLine(221, 221, 221);
const QColor kNameRowGlyph(102, 102, 102);
const QColor kHover(238, 238, 238);
const QColor kConfirm(61, 146, 253);

// The panel's vertical layout, which adds up to the sizes the controller
// asks for: 8 + table (5 + 28 per row shown) + 1 + 40 + 10, and 1 + 43 for
// the commit area.
constexpr int kTopMargin = 8;
constexpr int kBottomMargin = 10;
constexpr int kCreateHeight = 40;
constexpr int kCommitHeight = 43;
constexpr int kSideInset = 12;

QFont panelFont() { return KVMUIConfiguration::shared().r12Font(); }

QWidget* separatorLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget paints its palette's window colour only with this set; without it the line
    // would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, kSeparatorLine);
    line->setPalette(palette);
    return line;
}

QToolButton* glyphButton(const QString& glyph, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(22, 22);
    button->setIconSize(QSize(14, 14));
    button->setIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(glyph, 14, kNameRowGlyph)));
    // Keeps the keyboard focus in the name field when a glyph is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
}  // namespace

// Whatever the tag model reports ends in reload, which compares counts itself, so the kind of
// change need not be told apart. The two cached values are read here so that the first reload
// finds the rows already matching.
TagChooserRows::TagChooserRows(TagChooserController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {
    QAbstractItemModel* tags = controller_.tags();
    connect(tags, &QAbstractItemModel::modelReset, this, &TagChooserRows::reload);
    connect(tags, &QAbstractItemModel::layoutChanged, this, &TagChooserRows::reload);
    connect(tags, &QAbstractItemModel::rowsInserted, this, &TagChooserRows::reload);
    connect(tags, &QAbstractItemModel::rowsRemoved, this, &TagChooserRows::reload);
    connect(tags, &QAbstractItemModel::rowsMoved, this, &TagChooserRows::reload);
    connect(tags, &QAbstractItemModel::dataChanged, this, &TagChooserRows::reload);
    tagCount_ = controller_.tagCount();
    editing_ = controller_.isEditMode();
}

// Counts from the cached values, not from the controller. The controller may already have changed,
// and a view must not see a new row count before the model has announced it.
int TagChooserRows::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return dividerRows() + tagCount_ + (editing_ ? 1 : 0);
}

QVariant TagChooserRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || kindOf(index.row()) != Kind::Tag) return {};
    return displayName(controller_.tagAt(tagRowOf(index.row())));
}

// The divider is tested first and the name row is the last one. With a divider, 3 tags and edit
// mode on, row 0 is the divider, rows 1 to 3 are tags and row 4 is the name row.
TagChooserRows::Kind TagChooserRows::kindOf(int row) const {
    if (dividerRows() > 0 && row == 0) return Kind::Divider;
    if (editing_ && row == rowCount() - 1) return Kind::Name;
    return Kind::Tag;
}

// Brings the cached counts in line with the controller. A reset is kept for when the row count or
// the edit mode differs, because it throws away the name field's widget; ticking a tag while a
// name is being typed therefore leaves the field and its focus alone.
void TagChooserRows::reload() {
    const int tags = controller_.tagCount();
    const bool editing = controller_.isEditMode();
    if (tags == tagCount_ && editing == editing_) {
        // Only ticks or names changed: the rows stay, and are drawn again.
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    // The cached values change only between begin and end, as the model contract asks: views drop
    // their old indexes before they read the new count.
    beginResetModel();
    tagCount_ = tags;
    editing_ = editing;
    endResetModel();
}

void TagChooserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect row = option.rect;
    const TagChooserRows::Kind kind = rows_.kindOf(index.row());
    if (kind == TagChooserRows::Kind::Divider) {
        painter->fillRect(row, kDivider);
        return;
    }
    if (kind != TagChooserRows::Kind::Tag) return;  // the name row is a widget
    const WANTag tag = controller_.tagAt(rows_.tagRowOf(index.row()));
    if (tag.isNull()) return;
    painter->save();
    // QRect::center rounds down, so a 28-high row starting at 0 has its centre at 13. The box then
    // covers 7 to 20 and the swatch below 8 to 19, both exactly in the middle.
    const QRect box(row.left() + kSideInset, row.center().y() - 6, 14, 14);
    painter->drawImage(box, kvm::icon::imageWithIconName(controller_.isTicked(tag) ? QStringLiteral("checkbox_1")
                                                                                   : QStringLiteral("checkbox_0"),
                                                         14, Qt::black));
    // The colour may come with or without the leading #, so 3d92fd and #3d92fd paint the same
    // swatch. An empty or unreadable colour leaves the swatch out, but its space stays, which
    // keeps the names aligned.
    QString hex = tag.tagColor().trimmed();
    if (!hex.isEmpty() && !hex.startsWith(QLatin1Char('#'))) hex.prepend(QLatin1Char('#'));
    // QRect::right is the last pixel inside the rectangle, so adding 9 leaves a gap of 8. In a row
    // starting at 0 the box covers 12 to 25, the swatch 34 to 45, and the name starts at 54.
    const QRect swatch(box.right() + 9, row.center().y() - 5, 12, 12);
    const QColor colour = QColor::fromString(hex);
    if (colour.isValid()) painter->fillRect(swatch, colour);
    painter->setPen(kTagText);
    painter->setFont(panelFont());
    const QRect text(swatch.right() + 9, row.top(), row.right() - swatch.right() - 9 - kSideInset, row.height());
    // The name label draws its own background, one line high.
    const int line = painter->fontMetrics().height();
    painter->fillRect(QRect(text.left(), row.center().y() - line / 2, text.width(), line), kLabelBackground);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(displayName(tag), Qt::ElideRight, text.width()));
    painter->restore();
}

// The name row gets the same 28 as a tag row, which just fits its 22-high field with the margins
// of 3 above and below.
QSize TagChooserDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool divider = rows_.kindOf(index.row()) == TagChooserRows::Kind::Divider;
    return QSize(option.rect.width(), divider ? TagChooserRows::kDividerHeight : TagChooserController::kRowHeight);
}

TagPanelButton::TagPanelButton(const QString& title, Look look, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
    setText(title);
    setFont(panelFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// A filled button is at least 64 wide, so a short title still gives a usable target. The heights
// of plain buttons are overridden by the panel, which fixes them.
QSize TagPanelButton::sizeHint() const {
    const int width = fontMetrics().horizontalAdvance(text()) + 2 * kSideInset;
    return look_ == Look::Filled ? QSize(std::max(width, 64), 26) : QSize(width, 28);
}

void TagPanelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    if (look_ == Look::Filled) {
        // Being pressed wins over hovering, since the pointer is usually over the button in both
        // cases.
        QColor fill = isDown() ? kConfirm.darker(115) : hovered_ ? kConfirm.lighter(108) : kConfirm;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    if (hovered_ || isDown()) painter.fillRect(rect(), isDown() ? kHover.darker(105) : kHover);
    painter.setPen(kTagText);
    painter.drawText(rect().adjusted(kSideInset, 0, -kSideInset, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// The hover state is kept by hand because paintEvent draws the whole button itself; update asks
// for the repaint that shows it.
void TagPanelButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TagPanelButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Builds the parts from top to bottom, wires them to the controller and ends with sync, so that
// the panel matches a controller that already has ticks, tags or edit mode on. The controller is
// held by reference and must outlive the panel.
KVMMailTagSettingViewController::KVMMailTagSettingViewController(TagChooserController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kTopMargin, 0, kBottomMargin);
    layout->setSpacing(0);

    // The rows come before the delegate, which keeps a reference to them to tell the kinds of row
    // apart.
    rows_ = new TagChooserRows(controller_, this);
    table_ = new QListView(this);
    table_->setItemDelegate(new TagChooserDelegate(controller_, *rows_, table_));
    // The model is set before the panel connects its own modelReset handler further down. Slots
    // run in the order they were connected, so the view first clears its old row widgets and the
    // handler then puts in the new name row; the other way round the new widget would be cleared
    // too.
    table_->setModel(rows_);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setAutoFillBackground(false);
    table_->viewport()->setAutoFillBackground(false);
    layout->addWidget(table_);
    connect(table_, &QAbstractItemView::clicked, this, &KVMMailTagSettingViewController::onClickRow);
    // The clicked signal comes only for valid rows; the filter catches releases on the empty part
    // of the table.
    table_->viewport()->installEventFilter(this);

    layout->addWidget(separatorLine(this));
    create_ = new TagPanelButton(kvm::localized(QStringLiteral("mail.tag.create")), TagPanelButton::Look::Plain, this);
    create_->setFixedHeight(kCreateHeight);
    layout->addWidget(create_);

    separator2_ = separatorLine(this);
    layout->addWidget(separator2_);
    commitArea_ = new QWidget(this);
    commitArea_->setFixedHeight(kCommitHeight);
    auto* commitLayout = new QHBoxLayout(commitArea_);
    commitLayout->setContentsMargins(0, 0, kSideInset, 0);
    commitLayout->setSpacing(0);
    removeAll_ = new TagPanelButton(kvm::localized(QStringLiteral("mail.tag.removeall")), TagPanelButton::Look::Plain,
                                    commitArea_);
    removeAll_->setFixedHeight(kCommitHeight);
    commit_ = new TagPanelButton(kvm::localized(QStringLiteral("common.confirm")), TagPanelButton::Look::Filled,
                                 commitArea_);
    commitLayout->addWidget(removeAll_);
    commitLayout->addStretch(1);
    commitLayout->addWidget(commit_, 0, Qt::AlignVCenter);
    layout->addWidget(commitArea_);
    // Takes up any spare height, so the parts stay together at the top while the panel is taller
    // than they need.
    layout->addStretch(1);

    connect(create_, &QAbstractButton::clicked, this, [this] {
        // This emits changed, which runs sync and resets the rows before the call returns. The
        // name row and its field therefore exist by the time they are looked up. If edit mode was
        // already on, nothing is rebuilt and the field just gets the focus.
        controller_.createTag();
        const int row = rows_->nameRow();
        if (row < 0) return;
        if (name_) name_->setFocus();
        table_->scrollTo(rows_->index(row));
    });
    connect(removeAll_, &QAbstractButton::clicked, this, [this] { controller_.removeAllTags(); });
    connect(commit_, &QAbstractButton::clicked, this, [this] { controller_.commit(); });
    connect(&controller_, &TagChooserController::changed, this, [this] { sync(); });
    connect(&controller_, &TagChooserController::scrollToTagRequested, this, [this](int tagRow) {
        // The tag may be gone by the time the delayed request arrives, so the row is checked
        // against the present count. It is a tag row and must be turned into a table row, which
        // also counts the divider.
        if (tagRow >= 0 && tagRow < controller_.tagCount()) table_->scrollTo(rows_->index(rows_->rowOfTag(tagRow)));
    });
    // A reload drops the name row's widget; it is made again for the new rows.
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] {
        const int row = rows_->nameRow();
        if (row >= 0) table_->setIndexWidget(rows_->index(row), makeNameRow());
        layoutParts();
    });
    setFixedWidth(TagChooserController::kWidth);
    // Covers a panel made while edit mode is already on, when no reset comes to make the name row.
    const int row = rows_->nameRow();
    if (row >= 0) table_->setIndexWidget(rows_->index(row), makeNameRow());
    sync();
}

// Makes the widget for the name row. It has no parent here because setIndexWidget hands it to the
// view, which deletes it when the rows are reset.
QWidget* KVMMailTagSettingViewController::makeNameRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kSideInset, 3, 6, 3);
    layout->setSpacing(2);
    auto* field = new QLineEdit(row);
    field->setFont(panelFont());
    field->setFixedHeight(22);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgb(221, 221, 221); border-radius: 3px;"
                                        " padding: 0 4px; background: transparent; color: rgb(51, 51, 51); }"
                                        "QLineEdit:focus { border-color: rgb(61, 146, 253); }"));
    // Restores what was typed before a reset, for example when a tag arrives from elsewhere while
    // the user is still typing.
    field->setText(typed_);
    auto* accept = glyphButton(QStringLiteral("accept"), row);
    auto* refuse = glyphButton(QStringLiteral("refuse"), row);
    layout->addWidget(field, 1);
    layout->addWidget(accept);
    layout->addWidget(refuse);
    // textEdited reports the user's changes only, so the setText and clear calls made by this code
    // do not come back through here.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { typed_ = text; });
    // Return goes through the accept button, so both ways of confirming share one handler.
    connect(field, &QLineEdit::returnPressed, accept, &QToolButton::click);
    connect(accept, &QToolButton::clicked, this, [this] {
        // The text is copied and both places are cleared before the controller is called. That
        // call ends edit mode and resets the rows, which removes this very row, and a later name
        // row must start empty.
        const QString text = name_ ? name_->text() : typed_;
        typed_.clear();
        if (name_) name_->clear();
        controller_.onCreateTag(text);
    });
    connect(refuse, &QToolButton::clicked, this, [this] {
        // Cleared before the cancel for the same reason: otherwise the refused name would be back
        // in the next name row.
        typed_.clear();
        if (name_) name_->clear();
        controller_.cancelCreateTag();
    });
    name_ = field;
    return row;
}

void KVMMailTagSettingViewController::onClickRow(const QModelIndex& index) {
    // Rows counted as the table shows them, the divider first; the number
    // of rows is the divider and the tags.
    qInfo("Tag Cell Selected rowid %d， number of rows %d", index.isValid() ? index.row() : -1,
          TagChooserController::tableRows(controller_.tagCount()));
    if (!index.isValid()) return;
    switch (rows_->kindOf(index.row())) {
        case TagChooserRows::Kind::Tag:
            // The controller numbers tags without the divider, so the table row is converted
            // first.
            controller_.clickTag(rows_->tagRowOf(index.row()));
            break;
        case TagChooserRows::Kind::Name:
            qInfo("Create Tag Triggered");
            if (name_) name_->setFocus();
            break;
        case TagChooserRows::Kind::Divider:
            break;  // holds no tag
    }
}

// The rows go first. A reload that resets them already runs layoutParts through the reset handler,
// but one that only redraws does not, so it is called here as well.
void KVMMailTagSettingViewController::sync() {
    rows_->reload();
    layoutParts();
}

// The second line and the commit area appear together and take 1 + 43 = 44, just what commitSize
// adds to firstSize. The table's height follows the count fixed at the first size: a panel sized
// for 3 tags keeps its table at 89 when a fourth arrives, and the table scrolls.
void KVMMailTagSettingViewController::layoutParts() {
    separator2_->setVisible(controller_.commitAreaShown());
    commitArea_->setVisible(controller_.commitAreaShown());
    table_->setFixedHeight(TagChooserController::tableHeight(controller_.sizedTagCount()));
}

bool KVMMailTagSettingViewController::eventFilter(QObject* watched, QEvent* event) {
    // A click beside the rows is a click on no row (row -1), which the item
    // view reports to nobody.
    if (watched == table_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is relative to the viewport, which is what indexAt expects.
        if (mouse->button() == Qt::LeftButton && !table_->indexAt(mouse->position().toPoint()).isValid()) {
            onClickRow(QModelIndex());
        }
    }
    // The event is passed on, not swallowed, so the table still handles its clicks as usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace mailsession
