// A row of icon buttons for the actions on the item at hand: the visible
// actions become buttons from right to left, the rest go into a "more"
// menu behind a button of its own (action 10000). A press or a menu choice
// tells the delegate the action. Screens subclass the bar for the pictures
// and titles of their actions.
//
// Styles: 0 small 16 x 16 icons 12 apart; 1 framed 40 x 24 buttons with a
// 1-pixel separator left of each and an outline; any other value framed
// buttons without separators. GUI thread.
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <memory>

class QAbstractButton;
class QMenu;
class KVMActionButtons;

class KVMActionButtonsDelegate {
public:
    virtual ~KVMActionButtonsDelegate() = default;
    virtual void actionButtonsPerformAction(KVMActionButtons& bar, int64_t action) = 0;
};

class KVMActionButtons : public QWidget {
    Q_OBJECT

public:
    static constexpr int64_t kMoreAction = 10000;

    // One action's button: its pressed picture shows while it is held down
    // (a plain tool button shows only pictures for the pointer over it).
    class Button final : public QToolButton {
    public:
        using QToolButton::QToolButton;
        QIcon pressedIcon;

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    explicit KVMActionButtons(QWidget* parent = nullptr);

    void updateWithVisibleActions(const QList<int64_t>& visible, const QList<int64_t>& invisible);
    void setStyle(int64_t style);
    int64_t style() const { return style_; }
    // Stored only; the buttons change at the next rebuild.
    QList<int64_t> visibleActions, invisibleActions, disableActions;
    // Held weakly.
    std::weak_ptr<KVMActionButtonsDelegate> delegate;

    void setupButtons();
    QAbstractButton* buttonWithAction(int64_t action) const;
    int numberOfButtons() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The "more" menu as it pops up (the caller owns it).
    QMenu* moreMenu();
    void showMoreMenuActions();
    void buttonPressed(int64_t action);
    void menuItemPressed(int64_t action);

protected:
    virtual QIcon imageForAction(int64_t action);
    virtual QIcon highlightedImageForAction(int64_t action);
    virtual QIcon disableImageForAction(int64_t action);
    virtual QString titleForAction(int64_t action);
    virtual QString toolTipForAction(int64_t action);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Return or Enter on a focused button presses it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* insertButtonWithAction(int64_t action, QWidget* rightView);
    void layoutButtons();
    QSize buttonSize() const;
    int gap() const;

    int64_t style_ = 0;
    // Right to left, each button followed by its separator in style 1.
    QList<QPointer<QWidget>> placed_;
};
