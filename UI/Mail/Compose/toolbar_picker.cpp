/*
 * Implements the table, alignment and link pickers of the toolbar. In the table picker a pointer
 * move only stores the position and asks for a repaint; the paint lets the grid work out the
 * squares and the selected size, and a release of the mouse then reports that size and closes the
 * popover. The alignment buttons all lead to one method that tells the delegate. In the link sheet
 * both buttons, and any other way of closing it, end in finished(), the one place where a link is
 * sent.
 */
#include "UI/Mail/Compose/toolbar_picker.h"

#include <QUrl>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace compose {

namespace {

void fillRounded(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(rect, 1, 1);
    painter.fillPath(path, colour);
}

}  // namespace

TableSelectView::TableSelectView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and the squares would
    // not follow a hovering pointer.
    setMouseTracking(true);
    setMinimumSize(220, 220);
}

void TableSelectView::mouseMoveEvent(QMouseEvent* event) {
    // The position must be stored before the repaint, since draw() derives both the lit squares
    // and the selected size from it.
    grid_.mouseMoved(event->position());
    update();
    QWidget::mouseMoveEvent(event);
}

void TableSelectView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& square : grid_.draw(size())) {
        // The inner square covers points 1 to 18 of the outer 20, so the darker colour beneath
        // shows as an edge of 1 point at the left and top and 2 at the right and bottom.
        const QRectF inner(square.rect.x() + 1, square.rect.y() + 1, 17, 17);
        fillRounded(painter, square.rect, square.lit ? QColor(189, 210, 253) : QColor(228, 228, 228));
        fillRounded(painter, inner, square.lit ? QColor(213, 228, 250) : QColor(246, 246, 246));
    }
}

TablePickerController::TablePickerController(QWidget* parent) : QWidget(parent) {
    QPalette light = palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, QColor(51, 51, 51));
    setPalette(light);
    // The white Window colour set above is painted only if the widget fills its own background.
    setAutoFillBackground(true);
    selectView_ = new TableSelectView(this);
    infoLabel_ = new QLabel(this);
    infoLabel_->setFont(KVMUIConfiguration::shared().r12Font());
    infoLabel_->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51);"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(infoLabel_);
    layout->addWidget(selectView_);
    // The grid widget has no click handling of its own; eventFilter() sees its events first and
    // turns a release into the choice.
    selectView_->installEventFilter(this);
    QPointer<TablePickerController> self(this);
    // Called only when the size changes, with the rows first: 3 rows and 4 columns read "3 X 4".
    selectView_->grid().selectionChangedBlock = [self](unsigned rows, unsigned columns) {
        // The label follows on the next turn: the grid reports while painting.
        QTimer::singleShot(0, self, [self, rows, columns] {
            if (self) self->infoLabel_->setText(QStringLiteral("%1 X %2").arg(rows).arg(columns));
        });
    };
}

// The kind of button is not checked, so releasing any of them over the grid makes the choice.
// Returning true keeps the release from going on to the grid widget.
bool TablePickerController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == selectView_ && event->type() == QEvent::MouseButtonRelease) {
        onComposeViewClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TablePickerController::onComposeViewClicked() {
    // The size is the one found by the last paint, which is the one the user sees lit, and is not
    // computed anew from the click's position.
    if (tableSelectedBlock) tableSelectedBlock(selectView_->grid().selectedRow(), selectView_->grid().selectedColumn());
    kvm::popover::close(this);
}

AlignmentPicker::AlignmentPicker(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // The numbers are the codes AlignmentSelectDelegate expects, the same ones onLeft(),
    // onCenter() and onRight() pass.
    const struct {
        const char* name;
        unsigned alignment;
    } buttons[] = {{"left", 0}, {"center", 1}, {"right", 2}};
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromLatin1(b.name));
        button->setAutoRaise(true);
        const unsigned alignment = b.alignment;
        connect(button, &QToolButton::clicked, this, [this, alignment] { choose(alignment); });
        layout->addWidget(button);
    }
}

void AlignmentPicker::choose(unsigned alignment) {
    if (delegate) delegate->onSelectAlignment(alignment);
}

MakeLinkController::MakeLinkController() = default;

// The sheet is a child of its window and may have been deleted with it. The QPointer is then null,
// and deleting null does nothing.
MakeLinkController::~MakeLinkController() { delete sheet_; }

void MakeLinkController::load(QWidget* window) {
    sheet_ = new QDialog(window);
    sheet_->setWindowModality(Qt::WindowModal);
    field_ = new QLineEdit(sheet_);
    field_->setPlaceholderText(QStringLiteral("https://"));
    ok_ = new QPushButton(kvm::localized(QStringLiteral("folder.common.ok")), sheet_);
    ok_->setDefault(true);
    // The field starts empty and textChanged comes only with the first edit, so the button has to
    // be disabled by hand here.
    ok_->setEnabled(false);
    auto* cancel = new QPushButton(kvm::localized(QStringLiteral("folder.common.cancel")), sheet_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(sheet_);
    layout->addWidget(field_);
    layout->addLayout(buttons);
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { ok_->setEnabled(!mailLink(text).isEmpty()); });
    connect(ok_, &QPushButton::clicked, this, &MakeLinkController::done);
    connect(cancel, &QPushButton::clicked, this, &MakeLinkController::cancel);
    connect(sheet_, &QDialog::finished, this, &MakeLinkController::finished);
}

void MakeLinkController::activateSheetInWindow(QWidget* window) {
    // The window counts only when a sheet is made: while one exists it opens on its first window,
    // whatever is passed. If it was destroyed with that window, sheet_ is null and a new sheet is
    // loaded.
    if (!sheet_) load(window);
    sheet_->open();
}

void MakeLinkController::done() {
    // Ending the dialog emits its finished signal, which runs finished(); the link is sent there
    // and not here.
    if (sheet_) sheet_->done(QDialog::Accepted);
}

void MakeLinkController::cancel() {
    if (sheet_) sheet_->done(QDialog::Rejected);
}

// The text needs an explicit scheme, so a bare host name gives an empty result, as does "mailto:"
// with nothing after it. An accepted text is returned as typed apart from the trimming, not in a
// form rewritten by QUrl.
QString MakeLinkController::mailLink(const QString& text) {
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || trimmed.contains(QLatin1Char(' '))) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return url.host().isEmpty() ? QString() : trimmed;
    }
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel")) {
        return url.path().isEmpty() ? QString() : trimmed;
    }
    return {};
}

void MakeLinkController::finished(int response) {
    // The text is checked again because done() is public and can be called while the OK button is
    // disabled.
    const QString link = field_ ? mailLink(field_->text()) : QString();
    if (response == QDialog::Accepted && delegate && !link.isEmpty()) delegate->onlinkMake(link);
    if (sheet_) sheet_->hide();
}

}  // namespace compose
