/*
 * Builds the window's widgets and makes the window the view of its own controller. The constructor
 * creates and lays out the widgets, then setupUI styles them and ties the button's click to the
 * controller's commit; the controller reaches back through the private View overrides. present()
 * keeps the caller's QPointer on the current window, and deletion on close clears that pointer.
 */
#include "Biz/Feedback/feedback_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/kvm_small_views.h"
#include "UI/Components/Common/kvm_view_categories.h"
#include "UI/Components/Common/wan_ui_util.h"

namespace biz {

namespace {

QString tableText(const char* key) { return kvm::localized(QString::fromLatin1(key)); }

QFont systemFont(int pixelSize) {
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

// The controller gets *this before the widget pointers are set, so its constructor may keep the
// reference but must not call the view: feedbackText() and phoneNumber() dereference those
// pointers.
FeedbackWindow::FeedbackWindow(FeedbackController::Upload upload, QWidget* parent)
    : QWidget(parent, Qt::Window), controller_(*this, std::move(upload)) {
    setWindowTitle(tableText("feedback.title"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(background);

    tipTextField_ = new QLabel(this);
    tipTextField_->setWordWrap(true);
    contentView_ = new KVTextView(this);
    contentView_->setAcceptRichText(false);
    textField_ = new QLineEdit(this);
    lineView_ = new QWidget(this);
    lineView_->setFixedHeight(1);
    commitButton_ = new KVMButton(this);
    commitButton_->setFixedHeight(36);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(tipTextField_);
    // The stretch of 1, against 0 for the others, gives the text view the height gained when the
    // window grows.
    layout->addWidget(contentView_, 1);
    layout->addWidget(textField_);
    layout->addWidget(lineView_);
    layout->addWidget(commitButton_);
    resize(480, 420);
    // Comes last because it dereferences the widgets created above.
    setupUI();
}

void FeedbackWindow::setupUI() {
    kvm::field::setWanStringValue(tipTextField_, tableText("feedback.tip"));
    QPalette tip = tipTextField_->palette();
    tip.setColor(QPalette::WindowText, QColor(60, 59, 79));
    tipTextField_->setPalette(tip);
    tipTextField_->setFont(kvm::font::lightSystemFontOfSize(14));

    // The style sheet selects by this name, so the border stays on the text view and does not
    // spread to its child widgets, such as scroll bars. The two must change together.
    contentView_->setObjectName(QStringLiteral("feedbackContent"));
    contentView_->setStyleSheet(QStringLiteral(
        "#feedbackContent { border: 1px solid rgb(227, 235, 232); border-radius: 4px; background: white; }"));
    contentView_->setFont(systemFont(14));
    contentView_->document()->setDocumentMargin(8);

    // A plain child QWidget paints no background of its own; without this the one-pixel line would
    // not show.
    lineView_->setAutoFillBackground(true);
    QPalette line = lineView_->palette();
    line.setColor(QPalette::Window, QColor(178, 181, 184));
    lineView_->setPalette(line);

    textField_->setObjectName(QStringLiteral("feedbackPhone"));
    textField_->setStyleSheet(QStringLiteral(
        "#feedbackPhone { border: 1px solid rgb(227, 235, 232); border-radius: 4px; background: white; "
        "padding: 4px; }"));
    textField_->setPlaceholderText(tableText("feedback.phone.placeholder"));
    textField_->setFont(systemFont(14));

    commitButton_->setText(tableText("feedback.commit"));
    commitButton_->textColor = Qt::white;
    commitButton_->highlightTextColor = Qt::white;
    commitButton_->setFont(systemFont(16));
    commitButton_->colors.background = QColor(58, 145, 252);
    commitButton_->colors.borderColor = QColor(58, 145, 252);
    // The system blue (0, 122, 255), as the login window's button has it,
    // whatever the desktop's theme highlights in.
    commitButton_->colors.highlightColor = QColor(0, 122, 255);
    commitButton_->colors.highlightBorderColor = commitButton_->colors.highlightColor;
    commitButton_->cornerRadius = 4;
    // Clicked fires on the left button's release only.
    connect(commitButton_, &QAbstractButton::clicked, this, [this] { controller_.commit(); });
}

// When a window is already visible, `upload` is dropped and that window goes on with the one it
// was made with.
FeedbackWindow* FeedbackWindow::present(QPointer<FeedbackWindow>& held, FeedbackController::Upload upload) {
    if (held && held->isVisible()) {
        held->raise();
        held->activateWindow();
        return held;
    }
    // With WA_DeleteOnClose, close() merely schedules the deletion, so `held` can still point to
    // the window here; deleting it at once also discards the scheduled deletion.
    if (held) {
        held->close();
        delete held.data();
    }
    held = new FeedbackWindow(std::move(upload));
    held->setAttribute(Qt::WA_DeleteOnClose);
    held->show();
    return held;
}

// The deletion is left to the event loop, so the controller, a member of this window, can close it
// from within commit() and still return into a live object.
void FeedbackWindow::performClose() { close(); }

QString FeedbackWindow::feedbackText() const { return contentView_->toPlainText(); }

QString FeedbackWindow::phoneNumber() const { return textField_->text(); }

void FeedbackWindow::showInvalidContentAlert() {
    // Refusing twice leaves one alert; deleting null is harmless when the last one has already
    // gone.
    delete alert_.data();
    alert_ = new QMessageBox(QMessageBox::Information, tableText("alert.commit.failed"),
                             tableText("alert.commit.failed"), QMessageBox::NoButton, this);
    alert_->setInformativeText(tableText("alert.feedback.content.invalid"));
    alert_->addButton(tableText("common.confirm"), QMessageBox::AcceptRole);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    // A sheet: modal to this window only, and it leaves the input as it is.
    alert_->setWindowModality(Qt::WindowModal);
    alert_->open();
}

}  // namespace biz
