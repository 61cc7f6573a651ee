/*
 * Shows a content widget in a frameless popup beside an anchor, in a window of its own or in
 * another controller's window, and also provides the self-closing tool tip and the progress
 * overlay. The link between a content and the window showing it lives in a dynamic property on the
 * content, which the functions in `kvm::popover` read to find, close or query the presenter. That
 * property holds a plain pointer, so each kind of presenter clears it on its way out: the popup
 * when it hides, the popover window after an accepted close, a foreign window through
 * `KVMPresenterWatch`. Fades and delays run through the helpers of the interface clock.
 */
#include "UI/Components/Common/kvm_popover.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "UI/Components/Common/kvm_base_window.h"
#include "UI/Components/Common/kvm_spinner_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/wan_base_window_controller.h"

namespace {

Q_LOGGING_CATEGORY(lcPopover, "quenrak.ui.popover")

constexpr char kPresenterProperty[] = "quenrak_popoverPresenter";
// Set when a content is first shown as a popover and not cleared when it closes; whether it is on
// screen now is told by the presenter property.
constexpr char kIsPopoverProperty[] = "quenrak_isPopover";
constexpr char kHudProperty[] = "quenrak_hud";
constexpr char kDeleteOnCloseProperty[] = "quenrak_popoverDeletesContent";
constexpr int kPopoverCapRoom = 160;
constexpr qint64 kNoticeShownMs = 3000;
constexpr int kNoticeMargin = 30;
constexpr int kNoticeYOffset = 150;
constexpr int kOverlayBoxPadding = 16;

// Holds guarded pointers without owning the windows; deleted ones are dropped on each access, so
// the size is the number still alive.
QList<QPointer<QWidget>>& detachedWindowList() {
    static QList<QPointer<QWidget>> windows;
    windows.removeAll(nullptr);
    return windows;
}

// Answers null when the property was never set or has been cleared.
QWidget* popoverPresenterOf(const QWidget* content) {
    return qobject_cast<QWidget*>(content->property(kPresenterProperty).value<QObject*>());
}

void setPopoverPresenter(QWidget* content, QWidget* presenter) {
    content->setProperty(kPresenterProperty, QVariant::fromValue<QObject*>(presenter));
}

// Gives the content back (unparented) when its presenter goes, so that the
// content outlives the window as a view controller's view does, unless it
// was handed over to be deleted then.
void releasePopoverContent(QWidget* presenter) {
    // The list is a copy, which matters because unparenting a child below changes the presenter's
    // own list of children.
    const QList<QWidget*> children = presenter->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Skips the presenter's other children. It also makes a second call harmless, since a
        // released content is no longer a child.
        if (popoverPresenterOf(child) != presenter) continue;
        // Hidden before it loses its parent, because a widget without one is a window of its own.
        child->hide();
        child->setParent(nullptr);
        setPopoverPresenter(child, nullptr);
        if (child->property(kDeleteOnCloseProperty).toBool()) child->deleteLater();
    }
}

// Ends the association of a content with a window of another controller
// once the window has closed (a refused close keeps it) or is gone.
class KVMPresenterWatch final : public QObject {
public:
    // The watch is a child of the window, so it dies with it, and the destructor then ends the
    // association if no close did.
    KVMPresenterWatch(QWidget* window, QWidget* content)
        : QObject(window), window_(window), shown_(window), content_(content) {
        window->installEventFilter(this);
    }
    ~KVMPresenterWatch() override { release(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            // A filter sees Close before the window has accepted or refused it. The zero timer
            // looks again once the event has been handled: a window still visible refused, and the
            // watch stays for the next attempt.
            QTimer::singleShot(0, this, [this] {
                if (window_ && !window_->isVisible()) {
                    release();
                    deleteLater();
                }
            });
        }
        return false;
    }

private:
    // Compared by address only: the window may be on its way out.
    void release() {
        // If the content has since been given to another presenter, the property names that one
        // and has to be left as it is.
        if (content_ && content_->property(kPresenterProperty).value<QObject*>() == shown_) {
            setPopoverPresenter(content_, nullptr);
        }
        // `release` runs again from the destructor after a close; with the content forgotten, the
        // second run does nothing.
        content_ = nullptr;
    }
    QPointer<QWidget> window_;
    const QObject* const shown_;
    QPointer<QWidget> content_;
};

void hostPopoverContent(QWidget* host, QWidget* content) {
    // A host that already has a layout keeps it, since a widget cannot take a second one.
    auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(host);
    layout->addWidget(content);
    // Changing the parent hides a widget, so the content has to be shown again explicitly.
    content->show();
}

// A popover closes when the user works in the window it points into (a
// press there outside it, or that window going away) or presses Escape in
// it; a press in another window, of this program or another, leaves it
// open. So it is a frameless window kept above its anchor's window, not a
// pop-up, which would take the pointer and the keyboard while it shows and
// close at any press outside it.
class KVMPopoverPopup final : public QWidget {
public:
    KVMPopoverPopup() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_DeleteOnClose);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        setAutoFillBackground(true);
    }
    ~KVMPopoverPopup() override { qApp->removeEventFilter(this); }

    void showOver(QWidget* anchor) {
        QWidget* window = anchor->window();
        // The same popup can be shown again over an anchor in a different window; the former
        // window is then no longer watched.
        if (window != anchorWindow_) {
            if (anchorWindow_) anchorWindow_->removeEventFilter(this);
            anchorWindow_ = window;
            window->installEventFilter(this);
        }
        // Asking for the id forces the native window to exist, without which `windowHandle` could
        // be null here. The transient parent is set before showing so that the popup is stacked
        // over the anchor's window from the start.
        winId();
        if (QWindow* handle = windowHandle()) handle->setTransientParent(window->windowHandle());
        show();
        raise();
        // Its controls take the keyboard, as they would in a pop-up.
        activateWindow();
        // Presses go to the widget under the pointer and not to its window, so watching them takes
        // a filter on the whole application. Installing it again on a repeated show does not add a
        // second one.
        qApp->installEventFilter(this);
    }

protected:
    void hideEvent(QHideEvent* event) override {
        qApp->removeEventFilter(this);
        // A close hides the popup before WA_DeleteOnClose deletes it, so the content is unparented
        // here in time and is not destroyed as the popup's child.
        releasePopoverContent(this);  // the popover closed: the association goes
        QWidget::hideEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == anchorWindow_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
            // Native window objects pass through the application filter too, hence the
            // `isWidgetType` test before the cast. Comparing `window()` means a press in a dialog
            // opened from the anchor's window does not close the popover.
            close();
        } else if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && anchorWindow_ &&
                   static_cast<QWidget*>(watched)->window() == anchorWindow_) {
            close();
        }
        // Nothing is swallowed: a press on a button of the anchor's window closes the popover and
        // still presses the button.
        return false;
    }

private:
    QPointer<QWidget> anchorWindow_;
};

// The base class decides first whether the window may close. A refused close leaves the content
// and its association alone; an accepted one releases the content before the window is deleted.
class KVMPopoverWindow final : public KVMBaseWindow {
protected:
    void closeEvent(QCloseEvent* event) override {
        KVMBaseWindow::closeEvent(event);
        if (!event->isAccepted()) return;
        releasePopoverContent(this);
        deleteLater();
    }
};

}  // namespace

namespace kvm {

// The window must be one that may be deleted when it closes, as this sets that attribute; the list
// itself does not keep it alive.
void addDetachedWindow(QWidget* window) {
    if (!window) return;
    window->setAttribute(Qt::WA_DeleteOnClose);
    detachedWindowList().append(window);
}

int detachedWindowCount() { return int(detachedWindowList().size()); }

}  // namespace kvm

// The tip has no parent, so it is not deleted with its trigger; the repeated check in
// `autoCloseTimerHandler` is what closes it. The window itself is translucent and the label fills
// the dark background.
KVMToolTipWindowController::KVMToolTipWindowController(QWidget* trigger)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), trigger_(trigger) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(KVMUIConfiguration::shared().r14Font());
    label_->setAlignment(Qt::AlignCenter);
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Window, QColor::fromRgbF(0, 0, 0, 0.8));
    label_->setPalette(p);
    label_->setAutoFillBackground(true);
}

KVMToolTipWindowController* KVMToolTipWindowController::showToolTip(const QString& text, QWidget* trigger,
                                                                    QPoint mouse) {
    qCDebug(lcPopover) << "creating new window";
    auto* tip = new KVMToolTipWindowController(trigger);
    kvm::addDetachedWindow(tip);
    tip->setToolTip(text, mouse);
    tip->show();
    return tip;
}

void KVMToolTipWindowController::setToolTip(const QString& text, QPoint mouse) {
    text_ = text;
    const QFontMetrics metrics(label_->font());
    // A tip of several lines (an address and a notice about it) is as tall
    // as its lines and as wide as the longest, so none of it is cut off.
    const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    // Two lines in a font 17 high, the longer 120 wide, give 140 by 44. With the pointer at (300,
    // 200) the tip's top left is (310, 146), so its bottom edge ends 10 above the pointer. An
    // empty text still counts as one line.
    const QSize size(widest + 20, metrics.height() * static_cast<int>(lines.size()) + 10);
    // Up and to the right of the pointer.
    setGeometry(QRect(QPoint(mouse.x() + 10, mouse.y() - 10 - size.height()), size));
    label_->setGeometry(rect());
    label_->setText(lines.join(QLatin1Char('\n')));
    ++timerGeneration_;  // the earlier check is replaced
    scheduleCheck();
}

// A check carries the generation it was made under, which ties it to the `setToolTip` call that
// started its chain. The pending count includes outdated checks until they run.
void KVMToolTipWindowController::scheduleCheck() {
    const quint64 generation = timerGeneration_;
    ++pendingChecks_;
    kvm::uiClock().schedule(kCheckMs, this, [this, generation] {
        --pendingChecks_;
        autoCloseTimerHandler(generation);
    });
}

void KVMToolTipWindowController::autoCloseTimerHandler(quint64 generation) {
    // An outdated check ends without scheduling another, so after `setToolTip` moves from
    // generation 1 to 2 a single chain goes on.
    if (generation != timerGeneration_) return;
    if (!trigger_ || !trigger_->isVisible()) {
        ++timerGeneration_;
        close();
        return;
    }
    scheduleCheck();
}

// Ends in `close`, which also deletes a tip made by `showToolTip`, because that registers it as a
// detached window.
void KVMToolTipWindowController::dissmissWithAnimation(qint64 durationMs) {
    QPointer<KVMToolTipWindowController> self(this);
    kvm::fadeValue(this, windowOpacity(), 0, durationMs, kvm::easeOutCurve(),
                   [self](double v) {
                       if (self) self->setWindowOpacity(v);
                   },
                   [self] {
                       if (self) self->close();
                   });
}

KVMProgressOverlay::KVMProgressOverlay(QWidget* view) : QWidget(view) {
    setAttribute(Qt::WA_TranslucentBackground);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(KVMUIConfiguration::shared().r14Font());
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(p);
    spinner_ = new KVMSpinnerView(this);
    spinner_->resize(28, 28);
    view->installEventFilter(this);
    setGeometry(view->rect());
    hide();
}

void KVMProgressOverlay::setDimBackground(bool on) {
    dim_ = on;
    update();
}

void KVMProgressOverlay::setTextOnly(bool on) {
    textOnly_ = on;
    spinner_->setVisible(!on);
    layoutBox();
}

void KVMProgressOverlay::setText(const QString& text) {
    label_->setText(text);
    layoutBox();
}

void KVMProgressOverlay::setMargin(int margin) {
    margin_ = margin;
    layoutBox();
}

void KVMProgressOverlay::setYOffset(int offset) {
    yOffset_ = offset;
    layoutBox();
}

// Works out the box from the text, the spinner and the overlay's size. In a view of 400 by 300
// with a margin of 30, text may wrap at 400 - 60 - 32 = 308. A text of 120 by 17 with a spinner of
// 28 gives a width of 120 + 32 = 152 and a height of 17 + 28 + 8 + 32 = 85, placed at (124, 107)
// before the y offset, which moves it down when positive.
QRect KVMProgressOverlay::boxRect() const {
    const QFontMetrics metrics(label_->font());
    // The floor of 60 keeps a wrapping width above zero in a very narrow view; the box may then
    // reach past the margins.
    const int room = std::max(60, width() - 2 * margin_ - 2 * kOverlayBoxPadding);
    const QRect textBounds = label_->text().isEmpty()
                                 ? QRect()
                                 : metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, label_->text());
    const int spinnerRoom = textOnly_ ? 0 : spinner_->height() + (textBounds.isEmpty() ? 0 : 8);
    const int w = std::max(textBounds.width(), textOnly_ ? 0 : spinner_->width()) + 2 * kOverlayBoxPadding;
    const int h = textBounds.height() + spinnerRoom + 2 * kOverlayBoxPadding;
    return QRect((width() - w) / 2, (height() - h) / 2 + yOffset_, w, h);
}

void KVMProgressOverlay::layoutBox() {
    const QRect box = boxRect();
    int top = box.y() + kOverlayBoxPadding;
    if (!textOnly_) {
        // `QRect::center` rounds down for an even width: a box at 124 with width 152 gives 199,
        // and the added 1 puts the middle of the spinner at 200, the true centre.
        spinner_->move(box.center().x() - spinner_->width() / 2 + 1, top);
        top += spinner_->height() + 8;
    }
    // For a box at y 107 and 85 high, the spinner sits at 123 and the label at 123 + 28 + 8 = 159,
    // which leaves it 107 + 85 - 16 - 159 = 17, the height of the text.
    const int labelTop = textOnly_ ? box.y() + kOverlayBoxPadding : top;
    label_->setGeometry(box.x() + kOverlayBoxPadding, labelTop, box.width() - 2 * kOverlayBoxPadding,
                        box.y() + box.height() - kOverlayBoxPadding - labelTop);
    update();
}

bool KVMProgressOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The overlay is not in a layout, so it follows its parent's size from here, and the text may
    // wrap differently at the new width.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutBox();
    }
    return QWidget::eventFilter(watched, event);
}

void KVMProgressOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(opacity_);
    p.setRenderHint(QPainter::Antialiasing);
    if (dim_) p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.3));
    QPainterPath box;
    // Computed by the same function that `layoutBox` uses, so the painted box and the widgets
    // inside it agree.
    box.addRoundedRect(QRectF(boxRect()), 6, 6);
    p.fillPath(box, QColor::fromRgbF(0, 0, 0, 0.8));
}

void KVMProgressOverlay::showAnimated() {
    layoutBox();
    show();
    raise();
    if (!textOnly_) spinner_->startAnimation();
    QPointer<KVMProgressOverlay> self(this);
    kvm::fadeValue(this, opacity_, 1, kFadeMs, kvm::easeOutCurve(), [self](double v) {
        if (!self) return;
        self->opacity_ = v;
        self->update();
    });
}

void KVMProgressOverlay::hideAnimated() {
    QPointer<KVMProgressOverlay> self(this);
    kvm::fadeValue(
        this, opacity_, 0, kFadeMs, kvm::easeOutCurve(),
        [self](double v) {
            if (!self) return;
            self->opacity_ = v;
            self->update();
        },
        [self] {
            if (!self) return;
            // The spinner runs until the fade has ended, so it does not freeze while still
            // visible. Deletion comes last and applies to overlays told to remove themselves.
            self->spinner_->stopAnimation();
            self->hide();
            if (self->removeOnHide_) self->deleteLater();
        });
}

// The delay counts from this call and not from the end of a fade-in.
void KVMProgressOverlay::hideAfter(qint64 delayMs) {
    QPointer<KVMProgressOverlay> self(this);
    kvm::uiClock().schedule(delayMs, this, [self] {
        if (self) self->hideAnimated();
    });
}

namespace kvm::popover {

// Caps the height alone; width and left edge stay. With a screen 1080 high and 1040 available, the
// limit is 880: a frame 1000 high becomes 880 with its top at (1080 - 880) / 2 = 100, while one of
// 700 is left where it is.
QRect cappedWindowFrame(const QRect& frame, const QRect& screen, const QRect& available) {
    QRect out = frame;
    const int maxHeight = available.height() - kPopoverCapRoom;
    if (out.height() > maxHeight) {
        out.setHeight(maxHeight);
        out.moveTop(int((screen.height() - maxHeight) * 0.5));
    }
    return out;
}

// `rect` is in the anchor's coordinates, and an empty one stands for the whole anchor. A content
// already in a popup is moved with that popup to the new place.
void popoverWithPositioningView(QWidget* content, QWidget* anchor, QRect rect, Qt::Edge edge) {
    if (!content || !anchor) return;
    content->setProperty(kIsPopoverProperty, true);
    QWidget* current = popoverPresenterOf(content);
    // `KVMPopoverPopup` has no Q_OBJECT, so `qobject_cast` cannot tell it from another widget.
    if (current && !dynamic_cast<KVMPopoverPopup*>(current)) return;  // shown in a window
    auto* popup = static_cast<KVMPopoverPopup*>(current);
    if (!popup) {
        popup = new KVMPopoverPopup;
        hostPopoverContent(popup, content);
        setPopoverPresenter(content, popup);
    }
    const QRect at = rect.isEmpty() ? anchor->rect() : rect;
    const QRect global(anchor->mapToGlobal(at.topLeft()), at.size());
    // The origin depends on the popup's size, so the popup has to fit its content before it is
    // placed.
    popup->adjustSize();
    const QSize size = popup->size();
    QPoint origin;
    // `right()` and `bottom()` name the last pixel inside, hence the + 1. An anchor at (100, 100)
    // of 80 by 24 with a popup 200 wide on its bottom edge gives x = 139 - 100 = 39 and y = 123 +
    // 1 = 124, touching the anchor without covering it.
    switch (edge) {
        case Qt::LeftEdge: origin = QPoint(global.left() - size.width(), global.center().y() - size.height() / 2); break;
        case Qt::TopEdge: origin = QPoint(global.center().x() - size.width() / 2, global.top() - size.height()); break;
        case Qt::BottomEdge: origin = QPoint(global.center().x() - size.width() / 2, global.bottom() + 1); break;
        case Qt::RightEdge: origin = QPoint(global.right() + 1, global.center().y() - size.height() / 2); break;
    }
    popup->move(origin);
    popup->showOver(anchor);
}

WANBaseWindowController* popover(QWidget* content, std::optional<QSize> size) {
    if (!content) return nullptr;
    content->setProperty(kIsPopoverProperty, true);
    auto* window = new KVMPopoverWindow;
    auto* controller = new WANBaseWindowController(window);
    hostPopoverContent(window, content);
    setPopoverPresenter(content, window);
    if (!content->windowTitle().isEmpty()) window->setWindowTitle(content->windowTitle());
    controller->windowDidLoad();
    QRect frame = window->geometry();
    // Only the size is replaced; the position is the one the window has after `windowDidLoad`.
    // Without a given size, the content's hint is used, raised to at least 200 by 100.
    frame.setSize(size ? *size : content->sizeHint().expandedTo(QSize(200, 100)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame = cappedWindowFrame(frame, screen->geometry(), screen->availableGeometry());
    window->setGeometry(frame);
    window->show();
    return controller;
}

// Records the association without moving the content into the window. The watch belongs to the
// window, so no pointer to it is kept here.
void popoverWindowController(QWidget* content, WANBaseWindowController* controller) {
    if (!content || !controller || !controller->window()) return;
    QWidget* window = controller->window();
    setPopoverPresenter(content, window);
    content->setProperty(kIsPopoverProperty, true);
    new KVMPresenterWatch(window, content);
    window->show();
}

void close(QWidget* content) {
    if (!content) return;
    // This is a request: a window that refuses to close keeps its content and the association.
    if (QWidget* current = popoverPresenterOf(content)) current->close();
}

// The mark is read in `releasePopoverContent`, so it works for popups and for windows made by
// `popover`; a content shown through `popoverWindowController` is not deleted by it.
void setDeletesContentOnClose(QWidget* content) {
    if (content) content->setProperty(kDeleteOnCloseProperty, true);
}

bool isPopover(const QWidget* content) { return content && content->property(kIsPopoverProperty).toBool(); }

bool isPopoverShowing(const QWidget* content) { return isPopover(content) && popoverPresenterOf(content) != nullptr; }

QWidget* presenter(const QWidget* content) { return content ? popoverPresenterOf(content) : nullptr; }

// Makes the overlay on first use and answers the same one afterwards. The property holds a plain
// pointer, so this overlay must not be set to remove itself on hiding, or the next call would find
// a deleted object.
KVMProgressOverlay* HUD(QWidget* content) {
    if (!content) return nullptr;
    if (auto* hud = qobject_cast<QWidget*>(content->property(kHudProperty).value<QObject*>()))
        return static_cast<KVMProgressOverlay*>(hud);
    auto* hud = new KVMProgressOverlay(content);
    content->setProperty(kHudProperty, QVariant::fromValue<QObject*>(hud));
    return hud;
}

void showHUD(QWidget* content, const QString& text, bool dimBackground) {
    if (KVMProgressOverlay* hud = HUD(content)) {
        hud->setDimBackground(dimBackground);
        hud->setText(text);
        hud->showAnimated();
    }
}

void hideHUD(QWidget* content) {
    if (KVMProgressOverlay* hud = HUD(content)) hud->hideAnimated();
}

KVMProgressOverlay* displayToolTip(QWidget* content, const QString& text) {
    if (!content) return nullptr;
    // A fresh overlay per notice, kept out of the HUD property, so that it can delete itself and
    // leave a running HUD undisturbed.
    auto* notice = new KVMProgressOverlay(content);
    notice->setTextOnly(true);
    notice->setText(text);
    notice->setMargin(kNoticeMargin);
    notice->setYOffset(kNoticeYOffset);
    notice->setRemoveFromSuperViewOnHide(true);
    notice->showAnimated();
    notice->hideAfter(kNoticeShownMs);
    return notice;
}

}  // namespace kvm::popover
