// The application's window looks. `KVMBaseWindow` shows an optional
// centred title of its own at the top (elided at the tail, the whole title
// as its tool tip, 80 pixels kept free at each side) and zooms when the
// middle of its top strip is double-clicked; `KVMBorderlessKeyWindow` is a
// frameless window with corners rounded 8 that casts a shadow, can still
// take the keyboard and is moved by dragging its background. GUI thread.
//
// The frame, its title bar and its close, minimise and maximise buttons
// belong to the desktop's window manager here: the window neither hides
// the system title nor moves those buttons, and has no title-bar accessory
// to install.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class KVMShadowPlate;

class KVMBaseWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTitleTop = 16;
    static constexpr int kTitleSideRoom = 80;
    static constexpr int kStripHeight = 38;
    static constexpr int kStripEndRoom = 100;

    explicit KVMBaseWindow(QWidget* parent = nullptr);

    // A null title changes nothing; an empty one shows an empty label.
    void setWindowTitle(const QString& title);
    QLabel* windowTitleTextField() const { return titleLabel_; }
    void setDoubleClickTitlebarToZoom(bool on) { doubleClickTitlebarToZoom_ = on; }
    bool doubleClickTitlebarToZoom() const { return doubleClickTitlebarToZoom_; }
    // The part of the top strip that zooms on a double click.
    QRect doubleClickTrackRect() const;
    void toggleMaximum();
    // With Alt held the full-screen command zooms instead.
    void toggleFullScreen(Qt::KeyboardModifiers modifiers);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutTitle();

    QPointer<QLabel> titleLabel_;
    QString fullTitle_;
    bool doubleClickTitlebarToZoom_ = false;
};

// Its body, in the palette's window colour, fills the contents rect; where
// the desktop composites, the margins around it hold its shadow.
class KVMBorderlessKeyWindow : public QWidget {
public:
    static constexpr int kCornerRadius = 8;
    explicit KVMBorderlessKeyWindow(QWidget* parent = nullptr);
    KVMShadowPlate* body() const { return body_; }

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    KVMShadowPlate* body_ = nullptr;
    QPoint dragOffset_;
};
