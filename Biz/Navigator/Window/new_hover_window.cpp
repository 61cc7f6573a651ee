/*
 * Builds a fixed-size panel of three stacked buttons and turns pointer events on it into calls on
 * the `NewHover` it holds by reference, which must therefore outlive the window. Entering and
 * leaving go to `windowEntered`, where the close timing is decided, and clicks go to
 * `actionClicked`. Moves go to `pointerMoved`, which asks `NewHover::buttonAt` for the button at
 * that height and puts the highlight bar behind it. Nothing here shows or closes the window
 * itself.
 */
#include "Biz/Navigator/Window/new_hover_window.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

#include "Biz/Navigator/navigator_pages.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_drop_shadow.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/kvm_view_kinds.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Common/qxcity_icon_font.h"

namespace biz {

namespace {

Q_LOGGING_CATEGORY(lcNewHover, "quenrak.navigator.hover")

constexpr int kWidth = 150;
constexpr int kButtonHeight = 36;
constexpr int kPadding = 6;

}  // namespace

NewHoverWindow::NewHoverWindow(NewHover& hover, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), hover_(hover) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Not opaque, with a clear background: the rounded panel's corners show
    // what lies below. A desktop that does not composite would show them
    // black, so there the window stays opaque.
    if (kvmTranslucentWindowsShow()) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
    auto* layout = new QVBoxLayout(this);
    // With no margins the content fills the window from its top-left corner, so a height in the
    // window equals a height in the content, where the buttons' geometry is measured.
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new KVMMouseTrackView(this);
    content_->setAttribute(Qt::WA_StyledBackground);
    content_->setObjectName(QStringLiteral("hoverContent"));
    // Selecting by object name keeps the background and the rounded corners on the panel itself;
    // the child widgets do not take them over.
    content_->setStyleSheet(QStringLiteral("#hoverContent { background: %1; border-radius: 4px; }")
                                .arg(KVMUIConfiguration::shared().navigatorViewBackgroundColor().name()));
    layout->addWidget(content_);
    highlight_ = new QWidget(content_);
    highlight_->setAttribute(Qt::WA_StyledBackground);
    highlight_->setStyleSheet(QStringLiteral("background: #333333;"));
    highlight_->hide();

    const struct {
        NewHover::Action action;
        const char* title;
        const char* icon;
    } actions[] = {{NewHover::NewMail, "mail.compose", "desktop_nav_mail"},
                   {NewHover::NewEvent, "calendar.compose", "calendar"},
                   {NewHover::NewContact, "contact.compose", "desktop_nav_contact"}};
    // The table's order must stay that of the `Action` enum: `button()` and `pointerMoved` index
    // `buttons_` by the action's number.
    for (int i = 0; i < 3; ++i) {
        auto* button = new KVMButton1(content_);
        button->titlePadding = QMarginsF(8, 6, 0, 8);
        button->imagePadding = QMarginsF(16, 3, 8, 3);
        button->setText(NavigatorPages::text(actions[i].title));
        button->setFont(KVMUIConfiguration::shared().r14Font());
        button->textColor = QColor(230, 230, 230);
        button->highlightTextColor = QColor(255, 255, 255);
        button->setImage(kvm::icon::imageWithIconName(QString::fromLatin1(actions[i].icon), 16, QColor(220, 220, 220)));
        kvm::frame::setWan_size(button, QSize(kWidth, kButtonHeight));
        // The buttons' tops come to 6, 42 and 78; with the padding below the last one the window
        // is 120 high.
        kvm::frame::setWan_top(button, kPadding + i * kButtonHeight);
        button->setFocusPolicy(Qt::NoFocus);
        const NewHover::Action action = actions[i].action;
        connect(button, &QAbstractButton::clicked, this, [this, action] { hover_.actionClicked(action); });
        buttons_[i] = button;
    }
    setFixedSize(kWidth, 2 * kPadding + 3 * kButtonHeight);

    content_->setTrackMovement(true);
    content_->mouseEnterBlock = [this](bool entered) {
        highlight_->setVisible(entered);
        hover_.windowEntered(entered);
    };
    content_->mouseMoveBlock = [this](QPoint inWindow) { pointerMoved(inWindow.y()); };
}

KVMButton1* NewHoverWindow::button(NewHover::Action action) const { return buttons_[int(action)]; }

void NewHoverWindow::pointerMoved(int y) {
    const auto range = [this](int i) {
        const QRect frame = buttons_[i]->geometry();
        // Top plus height, not `QRect::bottom()`, which is one less. The first button gives 6 to
        // 42.
        return NewHover::Range{frame.top(), frame.top() + frame.height()};
    };
    const std::optional<NewHover::Action> on = NewHover::buttonAt(y, range(0), range(1), range(2));
    // On a padding strip or on the exact border between two buttons the bar stays where it was
    // last.
    if (!on) return;
    // Every move over a button writes a line: at the debug level, so that
    // a pointer's path does not crowd the log's other lines.
    qCDebug(lcNewHover) << NewHover::pointerLine(*on);
    highlight_->setGeometry(0, range(int(*on)).top, width(), kButtonHeight);
    // The bar and the buttons are siblings, so it must be at the bottom of the stack or it would
    // cover the button's text.
    highlight_->lower();
}

}  // namespace biz
