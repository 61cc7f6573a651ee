/*
 * Rebuilds the bar from its action lists and style, then places the widgets by hand instead of
 * through a Qt layout. `setupButtons` makes the buttons and records them in `placed_`, and
 * `layoutButtons` walks that list, then and at each resize. A click, or Return through the event
 * filter, ends in `buttonPressed`, which opens the menu for the "more" action and hands other
 * actions to the delegate; a menu choice goes there through `menuItemPressed`. Button pictures and
 * tips come from virtual methods asked while a button is made, so a change in them shows only
 * after another `setupButtons`.
 */
#include "UI/Components/Common/kvm_action_buttons.h"

#include <QKeyEvent>

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include "Infrastructure/Category/nsstring_wanex.h"

namespace {

const QColor kSeparator = QColor::fromRgbF(0.8667f, 0.8667f, 0.8667f);
constexpr int kIconSide = 16;

QIcon namedIcon(const char* name) {
    const QImage image = kvm::string::namedImage(QString::fromLatin1(name));
    if (image.isNull()) return QIcon();
    // Fitted into 32 x 32 for an icon shown at 16, which leaves enough pixels for a screen with a
    // device pixel ratio of 2.
    return QIcon(QPixmap::fromImage(image.scaled(2 * kIconSide, 2 * kIconSide, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation)));
}

// The "more" button's two pictures, made once. The icon engine files each
// picture it hands out in the process's pixmap cache under that picture's
// own key: pictures made afresh for every bar set up (one per mail shown)
// each left an entry there that nothing would ask for again, some 4 KiB a
// mail until the cache's limit of megabytes.
const QIcon& moreIcon(bool pressed) {
    // Made at the first call rather than at program start, since a QPixmap needs the application
    // object to exist.
    static const QIcon normal = namedIcon("function_more_normal");
    static const QIcon down = namedIcon("function_more_press");
    return pressed ? down : normal;
}

}  // namespace

// Builds no buttons: the picture and title methods are virtual, and a call from this constructor
// would not reach a subclass's versions.
KVMActionButtons::KVMActionButtons(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void KVMActionButtons::updateWithVisibleActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) {
    visibleActions = visible;
    invisibleActions = invisible;
    setupButtons();
    // The size hint depends on the number of buttons, so a parent layout has to ask for it again.
    updateGeometry();
}

void KVMActionButtons::setStyle(int64_t style) {
    style_ = style;
    setupButtons();
}

QSize KVMActionButtons::buttonSize() const { return style_ == 0 ? QSize(16, 16) : QSize(40, 24); }
int KVMActionButtons::gap() const { return style_ == 0 ? 12 : 0; }

void KVMActionButtons::setupButtons() {
    if (visibleActions.isEmpty() && invisibleActions.isEmpty()) return;
    // Direct children only: a button's own children go with it. Deleting at once, not later, keeps
    // `buttonWithAction` from finding a button of the previous build.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    placed_.clear();
    QWidget* anchor = nullptr;
    if (!invisibleActions.isEmpty()) anchor = insertButtonWithAction(kMoreAction, nullptr);
    // Last to first, because widgets are placed from the right edge inwards. Visible actions 1, 2,
    // 3 with a hidden one are made as "more", 3, 2, 1 and so read 1, 2, 3, "more" from left to
    // right.
    for (qsizetype i = visibleActions.size() - 1; i >= 0; --i) anchor = insertButtonWithAction(visibleActions[i], anchor);
    layoutButtons();
    update();
}

bool KVMActionButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter) && button->isEnabled()) {
            // `click` emits the same signal as the mouse, so the key takes the usual way to
            // `buttonPressed`. Returning true then stops the key from reaching the button or its
            // parents.
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Makes the button, appends it to `placed_` and returns the leftmost widget it added: the
// separator in style 1, else the button.
QWidget* KVMActionButtons::insertButtonWithAction(int64_t action, QWidget*) {
    auto* button = new Button(this);
    button->setAutoRaise(true);
    // Reached by Tab, named after its tip: the buttons show pictures only.
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(toolTipForAction(action));
    button->setAccessibleName(button->toolTip().isEmpty() ? titleForAction(action) : button->toolTip());
    button->installEventFilter(this);
    // The key by which `buttonWithAction` finds the button again.
    button->setProperty("action", QVariant::fromValue<qlonglong>(action));
    QIcon icon = imageForAction(action);
    button->pressedIcon = highlightedImageForAction(action);
    if (disableActions.contains(action)) {
        const QIcon disabled = disableImageForAction(action);
        // Without a disabled picture the style derives a dimmed one from the normal picture.
        if (!disabled.isNull()) {
            // The disabled picture is shown as it is, not dimmed.
            for (const QSize& size : disabled.availableSizes()) icon.addPixmap(disabled.pixmap(size), QIcon::Disabled);
        }
        button->setEnabled(false);
    }
    button->setIcon(icon);
    button->setIconSize(QSize(kIconSide, kIconSide));
    button->setFixedSize(buttonSize());
    connect(button, &QToolButton::clicked, this, [this, action] { buttonPressed(action); });
    button->show();
    placed_.append(button);
    if (style_ == 1) {
        auto* separator = new QWidget(this);
        separator->setAutoFillBackground(true);
        QPalette p = separator->palette();
        p.setColor(QPalette::Window, kSeparator);
        separator->setPalette(p);
        separator->setFixedSize(1, 24);
        // Tells `layoutButtons` to place this widget without a gap and at the top.
        separator->setProperty("separator", true);
        separator->show();
        placed_.append(separator);
        return separator;
    }
    return button;
}

void KVMActionButtons::Button::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Only the option's copy of the icon is swapped, so the button's own icon returns at the next
    // paint after release.
    if (isDown() && isEnabled() && !pressedIcon.isNull()) option.icon = pressedIcon;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void KVMActionButtons::layoutButtons() {
    // Right to left: each view's right edge at its right neighbour's left
    // edge (or the bar's right edge) less the style's gap.
    int right = width();
    // In style 0 a bar 100 wide puts its first button at 100 - 12 - 16 = 72 and the next at 44. In
    // style 1 the first button is at 60, its separator at 59 and the next button at 19.
    for (const QPointer<QWidget>& view : placed_) {
        if (!view) continue;
        const bool separator = view->property("separator").toBool();
        const int x = right - (separator ? 0 : gap()) - view->width();
        const int y = separator ? 0 : (height() - view->height()) / 2;
        view->move(x, y);
        right = x;
    }
}

QAbstractButton* KVMActionButtons::buttonWithAction(int64_t action) const {
    for (QToolButton* button : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (button->property("action").toLongLong() == action) return button;
    }
    return nullptr;
}

// Counts from the lists, not from the widgets: three visible and two hidden actions give 4, as the
// hidden ones share one button.
int KVMActionButtons::numberOfButtons() const {
    return static_cast<int>(visibleActions.size()) + (invisibleActions.isEmpty() ? 0 : 1);
}

QSize KVMActionButtons::sizeHint() const {
    const int n = numberOfButtons();
    // One 16-pixel space more than there are buttons: three ask for 48 + 64 = 112.
    if (style_ == 0) return QSize(16 * n + 16 * (n + 1), 16);
    return QSize(40 * n + (n - 1), 24);
}

QMenu* KVMActionButtons::moreMenu() {
    auto* menu = new QMenu(this);
    for (int64_t action : invisibleActions) {
        QAction* item = menu->addAction(titleForAction(action));
        item->setData(QVariant::fromValue<qlonglong>(action));
        connect(item, &QAction::triggered, this, [this, action] { menuItemPressed(action); });
    }
    return menu;
}

void KVMActionButtons::showMoreMenuActions() {
    QMenu* menu = moreMenu();
    // `popup` returns at once, so the menu has to outlive this call and delete itself when closed.
    // It is set here and not in `moreMenu`, whose other callers own what they get.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAbstractButton* more = buttonWithAction(kMoreAction);
    menu->popup(more ? more->mapToGlobal(QPoint(0, more->height())) : mapToGlobal(QPoint(0, 0)));
}

void KVMActionButtons::buttonPressed(int64_t action) {
    if (action == kMoreAction) {
        showMoreMenuActions();
        return;
    }
    // The lock keeps the delegate alive during the call; once it is gone, presses do nothing.
    if (auto d = delegate.lock()) d->actionButtonsPerformAction(*this, action);
}

void KVMActionButtons::menuItemPressed(int64_t action) {
    if (auto d = delegate.lock()) d->actionButtonsPerformAction(*this, action);
}

// An override has to pass `kMoreAction` on to this version, or supply a picture for it, or the
// "more" button has none.
QIcon KVMActionButtons::imageForAction(int64_t action) {
    return action == kMoreAction ? moreIcon(false) : QIcon();
}
QIcon KVMActionButtons::highlightedImageForAction(int64_t action) {
    return action == kMoreAction ? moreIcon(true) : QIcon();
}
QIcon KVMActionButtons::disableImageForAction(int64_t) { return QIcon(); }
QString KVMActionButtons::titleForAction(int64_t) { return QStringLiteral("XX"); }
QString KVMActionButtons::toolTipForAction(int64_t action) { return titleForAction(action); }

void KVMActionButtons::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Positions are counted from the right edge, so a new width moves all the buttons.
    layoutButtons();
}

void KVMActionButtons::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (style_ != 1) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kSeparator, 1));
    // A 1-pixel pen is centred on its path; the half-pixel inset keeps the whole line inside the
    // widget and on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}
