// Three presentation services: a dark tooltip window next to the pointer
// that closes itself once the window that opened it is gone; showing any
// content view in a popover anchored at a view or in a window of its own;
// and a progress overlay (spinner and text, or text alone) over a view.
// GUI thread; timed steps run on the interface clock.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <optional>

class KVMSpinnerView;
class WANBaseWindowController;

namespace kvm {
// Keeps detached windows alive until they close (each is deleted when it
// closes). The tooltips keep this list of their own: the shell's list of
// detached windows sits above the screens, which may not reach it.
void addDetachedWindow(QWidget* window);
int detachedWindowCount();
}  // namespace kvm

class KVMToolTipWindowController : public QWidget {
public:
    static constexpr qint64 kCheckMs = 5000;
    // Opens a tooltip for the text beside `mouse` (global), closing itself
    // once `trigger` (the window that asked) is gone or hidden.
    static KVMToolTipWindowController* showToolTip(const QString& text, QWidget* trigger, QPoint mouse);
    // Sizes the window to the text (text width + 20, height + 10), up and
    // right of the pointer, and restarts the 5-second check.
    void setToolTip(const QString& text, QPoint mouse);
    void dissmissWithAnimation(qint64 durationMs);
    QLabel* toolTipLabel() const { return label_; }
    QString toolTipString() const { return text_; }
    int pendingChecks() const { return pendingChecks_; }

private:
    explicit KVMToolTipWindowController(QWidget* trigger);
    void scheduleCheck();
    void autoCloseTimerHandler(quint64 generation);

    QPointer<QWidget> trigger_;
    QLabel* label_;
    QString text_;
    quint64 timerGeneration_ = 0;
    int pendingChecks_ = 0;
};

// A plain overlay that covers its view: a dimmed background when asked, a
// dark rounded box with a spinner (or not, in text mode) and a label.
class KVMProgressOverlay : public QWidget {
public:
    static constexpr qint64 kFadeMs = 300;
    explicit KVMProgressOverlay(QWidget* view);
    void setDimBackground(bool on);
    void setTextOnly(bool on);
    void setText(const QString& text);
    void setMargin(int margin);
    void setYOffset(int offset);
    void setRemoveFromSuperViewOnHide(bool on) { removeOnHide_ = on; }
    void showAnimated();
    void hideAnimated();
    void hideAfter(qint64 delayMs);
    QLabel* label() const { return label_; }
    KVMSpinnerView* spinner() const { return spinner_; }
    // Where the box is drawn inside the overlay.
    QRect boxRect() const;
    double opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutBox();
    QLabel* label_;
    KVMSpinnerView* spinner_;
    bool dim_ = false;
    bool textOnly_ = false;
    bool removeOnHide_ = false;
    int margin_ = 20;
    int yOffset_ = 0;
    double opacity_ = 0;
};

namespace kvm::popover {
// The frame a content window gets: its height capped at the available
// height less 160 and then centred vertically on the whole screen.
QRect cappedWindowFrame(const QRect& frame, const QRect& screen, const QRect& available);

// Shows `content` in a popover beside `rect` of `anchor` (its whole rect
// when empty), on the given edge; the popover is made once and reused
// while it presents. Content shown in a window is not moved.
void popoverWithPositioningView(QWidget* content, QWidget* anchor, QRect rect = {}, Qt::Edge edge = Qt::RightEdge);
// Shows `content` in a window of its own (a base window run by a base
// controller), optionally of the given size; its controller.
WANBaseWindowController* popover(QWidget* content, std::optional<QSize> size = std::nullopt);
// Shows the controller's window as what presents `content` (marked a
// popover); the window's close ends that, as a popover's does.
void popoverWindowController(QWidget* content, WANBaseWindowController* controller);
// Closes whatever presents `content`.
void close(QWidget* content);
// Has whatever presents `content` delete it once it closes, as
// Qt::WA_DeleteOnClose does for a window. Without it the content outlives
// its popover or window, for a caller that shows it again.
void setDeletesContentOnClose(QWidget* content);
bool isPopover(const QWidget* content);
bool isPopoverShowing(const QWidget* content);
// The window or popover presenting `content`; null when none.
QWidget* presenter(const QWidget* content);

// The content's progress overlay, made on first use (null without a view).
KVMProgressOverlay* HUD(QWidget* content);
void showHUD(QWidget* content, const QString& text, bool dimBackground);
void hideHUD(QWidget* content);
// A separate text notice 150 below the middle that hides after 3 s.
KVMProgressOverlay* displayToolTip(QWidget* content, const QString& text);
}  // namespace kvm::popover
